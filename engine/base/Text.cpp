#include "engine/base/Text.h"

#include <algorithm>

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

std::string_view LeftPart(std::string_view text, long long n) {
  if (n <= 0) return {};
  return text.substr(0, std::min<std::size_t>(static_cast<std::size_t>(n), text.size()));
}

std::string_view RightPart(std::string_view text, long long n) {
  if (n <= 0) return {};
  const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(n), text.size());
  return text.substr(text.size() - count);
}

std::string_view MidPart(std::string_view text, long long start, long long count) {
  if (start < 1) start = 1;
  if (count <= 0 || static_cast<unsigned long long>(start) > text.size()) return {};
  return text.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count));
}

}  // namespace quillmere
