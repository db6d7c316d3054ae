#include "engine/base/Text.h"

namespace quillmere {

std::size_t Pos(std::string_view pattern, std::string_view text, std::size_t start) {
  if (pattern.empty() || text.empty()) return 0;
  const std::size_t from = start < 1 ? 0 : start - 1;
  if (from >= text.size() || pattern.size() > text.size() - from) return 0;
  const std::size_t found = text.find(pattern, from);
  return found == std::string_view::npos ? 0 : found + 1;
}

std::string LowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = LowerAscii(c);
  return lower;
}

}  // namespace quillmere
