#include "sources/PathPattern.h"

#include <vector>

namespace quillmere {
namespace {

// Bytes of the character that starts at `at`, as the file filter takes them: a UTF-8
// lead byte with up to three continuation bytes, or one byte.
std::size_t CharacterLength(std::string_view text, std::size_t at) {
  std::size_t end = at + 1;
  if (static_cast<unsigned char>(text[at]) >= 0xC0) {
    while (end < text.size() && end - at < 4 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  }
  return end - at;
}

}  // namespace

bool MatchesPathPattern(std::string_view path, std::string_view pattern) {
  while (!pattern.empty() && pattern.front() == '/') pattern.remove_prefix(1);
  while (!pattern.empty() && pattern.back() == '/') pattern.remove_suffix(1);
  if (pattern.empty()) return false;

  // reachable[i]: the pattern read so far can match path[0, i). One row per pattern
  // position keeps the cost at pattern x path, with no backtracking.
  const std::size_t n = path.size();
  std::vector<char> reachable(n + 1, 0);
  reachable[0] = 1;
  std::size_t p = 0;
  while (p < pattern.size()) {
    std::vector<char> next(n + 1, 0);
    if (pattern.substr(p, 2) == "**") {
      // Any run, "/" included; "**/" may also stand for nothing at all.
      const bool slashAfter = pattern.substr(p + 2, 1) == "/";
      for (std::size_t i = 0, any = 0; i <= n; ++i) {
        any |= reachable[i];
        next[i] = static_cast<char>(any);
      }
      if (slashAfter) {
        // "**/" matches nothing, or any run that ends in "/".
        std::vector<char> after(n + 1, 0);
        for (std::size_t i = 0; i <= n; ++i) {
          if (reachable[i]) after[i] = 1;
          if (i > 0 && path[i - 1] == '/' && next[i - 1]) after[i] = 1;
        }
        next = std::move(after);
        p += 3;
      } else {
        p += 2;
      }
    } else if (pattern[p] == '*') {
      for (std::size_t i = 0, any = 0; i <= n; ++i) {
        if (i > 0 && path[i - 1] == '/') any = 0;
        any |= reachable[i];
        next[i] = static_cast<char>(any);
      }
      ++p;
    } else if (pattern[p] == '?') {
      for (std::size_t i = 0; i < n; ++i) {
        if (!reachable[i] || path[i] == '/') continue;
        next[i + CharacterLength(path, i)] = 1;
      }
      ++p;
    } else {
      for (std::size_t i = 0; i < n; ++i) {
        if (reachable[i] && path[i] == pattern[p]) next[i + 1] = 1;
      }
      ++p;
    }
    reachable = std::move(next);
  }
  return reachable[n] != 0;
}

}  // namespace quillmere
