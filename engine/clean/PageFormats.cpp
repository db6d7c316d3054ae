/*
 * Chooses a file's format without opening it; testing the pointer first keeps a default-made
 * chooser from dereferencing null.
 */
#include "engine/clean/PageFormats.h"

#include "engine/base/MarkdownPage.h"
#include "engine/clean/HtmlPageFormat.h"

namespace quillmere {

const PageFormat& PageFormats::For(std::string_view name) const {
  if (markdown_ != nullptr && IsMarkdownPage(name, allMarkdown_)) return *markdown_;
  return HtmlPageFormat();
}

}  // namespace quillmere
