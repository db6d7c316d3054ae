#include "sources/FileMask.h"

#include <algorithm>
#include <vector>

#include "engine/base/Text.h"

namespace quillmere {
namespace {

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Bytes of the character that starts at name[at]: a lead byte takes its continuation
// bytes along, so "?" stands for one letter of a UTF-8 name.
std::size_t CharacterLength(std::string_view name, std::size_t at) {
  std::size_t end = at + 1;
  if (static_cast<unsigned char>(name[at]) >= 0xC0) {
    while (end < name.size() && end - at < 4 && IsContinuationByte(name[end])) ++end;
  }
  return end - at;
}

}  // namespace

std::vector<std::string> SplitMasks(std::string_view filter) {
  std::vector<std::string> masks;
  std::size_t start = 0;
  while (true) {
    const std::size_t semicolon = filter.find(';', start);
    masks.emplace_back(filter.substr(start, semicolon - start));
    if (semicolon == std::string_view::npos) return masks;
    start = semicolon + 1;
  }
}

bool MatchesMask(std::string_view name, std::string_view mask) {
  if (mask.empty()) return false;
  // The name positions the mask read so far can end at, one mask byte at a time. A
  // greedy search that only backs up to the last "*" is not exact once "?" can take
  // several bytes, and names are short, so this costs mask length x name length at most.
  std::vector<bool> reach(name.size() + 1, false);
  std::vector<bool> next(name.size() + 1, false);
  reach[0] = true;
  for (const char m : mask) {
    std::fill(next.begin(), next.end(), false);
    if (m == '*') {
      // Any run of bytes: every position from the first one reached on.
      bool reached = false;
      for (std::size_t n = 0; n <= name.size(); ++n) next[n] = reached = reached || reach[n];
    } else {
      for (std::size_t n = 0; n < name.size(); ++n) {
        if (!reach[n]) continue;
        if (m == '?') {
          next[n + CharacterLength(name, n)] = true;
        } else if (LowerAscii(m) == LowerAscii(name[n])) {
          next[n + 1] = true;
        }
      }
    }
    reach.swap(next);
  }
  return reach[name.size()];
}

}  // namespace quillmere
