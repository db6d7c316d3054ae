#include "engine/run/OutputName.h"

namespace quillmere {

std::string OutputName(std::string_view name, bool convertToHtml) {
  if (!convertToHtml) return std::string(name);
  std::string output(name.substr(0, name.find('.')));
  output += ".html";
  return output;
}

}  // namespace quillmere
