#include "engine/run/OutputName.h"

#include "engine/base/MarkdownPage.h"

namespace quillmere {

std::string OutputName(std::string_view name, bool convertToHtml) {
  if (!convertToHtml) return std::string(name);
  // Only the file's own name changes; the folders of a tree run's path stay as they are.
  const std::size_t slash = name.rfind('/');
  const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  std::string output(name.substr(0, name.find('.', nameStart)));
  output += ".html";
  return output;
}

std::string OutputName(std::string_view name, const ConversionOptions& options) {
  // Renamed to .html, Markdown would be served as a page it is not; the classic mode
  // renames every file, as it always did.
  const bool markdown = options.mode != LinkingMode::kClassic && IsMarkdownPage(name, options.markdown);
  return OutputName(name, options.convertToHtml && !markdown);
}

}  // namespace quillmere
