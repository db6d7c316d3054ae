#include "sources/FileMask.h"

#include "engine/Text.h"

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
  // Greedy match that backtracks only to the last "*": each later "*" makes earlier
  // choices final, so the cost stays within name length x mask length.
  std::size_t n = 0;
  std::size_t m = 0;
  std::size_t starMask = std::string_view::npos;  // mask position after the last "*"
  std::size_t starName = 0;                       // where that "*" stopped eating
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == '*') {
      starMask = ++m;
      starName = n;
    } else if (m < mask.size() && mask[m] == '?') {
      n += CharacterLength(name, n);
      ++m;
    } else if (m < mask.size() && LowerAscii(mask[m]) == LowerAscii(name[n])) {
      ++n;
      ++m;
    } else if (starMask != std::string_view::npos) {
      // Let the last "*" take one more byte and try again after it. (Stepping whole
      // characters would be no different for UTF-8 masks, but a byte step keeps this
      // greedy search exact for any bytes.)
      ++starName;
      n = starName;
      m = starMask;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

}  // namespace quillmere
