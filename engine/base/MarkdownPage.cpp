/*
 * Decides whether a page is Markdown from the run's setting first, then from its name's ending.
 */
#include "engine/base/MarkdownPage.h"

#include "engine/base/Text.h"

namespace quillmere {
namespace {

bool EndsCaseless(std::string_view name, std::string_view end) {
  if (name.size() <= end.size()) return false;  // ".md" alone is a hidden file's name
  const std::string_view tail = name.substr(name.size() - end.size());
  for (std::size_t i = 0; i < end.size(); ++i) {
    if (LowerAscii(tail[i]) != end[i]) return false;
  }
  // A name must stand before the ending within the last path part: "docs/a.md" passes, "docs/.md"
  // does not.
  return name[name.size() - end.size() - 1] != '/';
}

}  // namespace

bool IsMarkdownPage(std::string_view name, bool allMarkdown) {
  return allMarkdown || EndsCaseless(name, ".md") || EndsCaseless(name, ".markdown");
}

}  // namespace quillmere
