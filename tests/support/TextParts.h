#pragma once
// Cutting text by 1-based positions and counts, the way the plain-rule linkers of the
// tests are written step by step. Only the tests' straightforward engines use it.

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace quillmere::support {

// The first `n` bytes of `text`: empty for n <= 0, the whole text for n >= its length.
inline std::string_view LeftPart(std::string_view text, long long n) {
  if (n <= 0) return {};
  return text.substr(0, std::min<std::size_t>(static_cast<std::size_t>(n), text.size()));
}

// The last `n` bytes of `text`: empty for n <= 0, the whole text for n >= its length.
inline std::string_view RightPart(std::string_view text, long long n) {
  if (n <= 0) return {};
  const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(n), text.size());
  return text.substr(text.size() - count);
}

// From the 1-based `start` (below 1 counts as 1, without shortening `count`), at most
// `count` bytes, stopping at the end of the text; empty past the end or for count <= 0.
inline std::string_view MidPart(std::string_view text, long long start, long long count) {
  if (start < 1) start = 1;
  if (count <= 0 || static_cast<unsigned long long>(start) > text.size()) return {};
  return text.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count));
}

}  // namespace quillmere::support
