#include "engine/run/OutputName.h"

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

}  // namespace quillmere
