#include "engine/clean/PageFormats.h"

#include "engine/base/MarkdownName.h"
#include "engine/clean/HtmlPageFormat.h"

namespace quillmere {

const PageFormat& PageFormats::For(std::string_view name) const {
  if (markdown_ != nullptr && (allMarkdown_ || IsMarkdownName(name))) return *markdown_;
  return HtmlPageFormat();
}

}  // namespace quillmere
