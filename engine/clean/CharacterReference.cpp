#include "engine/clean/CharacterReference.h"

#include <algorithm>
#include <iterator>

#include "engine/base/Text.h"

namespace quillmere {
namespace {

struct NamedReference {
  std::string_view name;  // without the "&", with the ";" where the table has one
  char32_t first;
  char32_t second;
};

constexpr NamedReference kNamed[] = {
#include "engine/clean/NamedReferences.inc"
};

constexpr std::size_t kLongestName = [] {
  std::size_t longest = 0;
  for (const NamedReference& reference : kNamed) longest = std::max(longest, reference.name.size());
  return longest;
}();

int DigitValue(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (!hex) return -1;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// What a parser makes of a numeric reference's value: the C1 controls that legacy pages
// meant as windows-1252, and U+FFFD for NUL, surrogates and values past Unicode.
char32_t NumericCharacter(unsigned long value) {
  static constexpr char32_t kWindows1252[32] = {
      0x20AC, 0x81, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x8D, 0x017D, 0x8F, 0x90, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D, 0x017E, 0x0178};
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0xFFFD;
  if (value >= 0x80 && value <= 0x9F) return kWindows1252[value - 0x80];
  return static_cast<char32_t>(value);
}

}  // namespace

CharacterReference ReadCharacterReference(std::string_view page, std::size_t at, std::size_t limit) {
  limit = std::min(limit, page.size());
  std::size_t i = at + 1;
  if (i >= limit) return {};
  if (page[i] == '#') {
    ++i;
    const bool hex = i < limit && (page[i] == 'x' || page[i] == 'X');
    if (hex) ++i;
    const std::size_t digits = i;
    unsigned long value = 0;
    for (int digit; i < limit && (digit = DigitValue(page[i], hex)) >= 0; ++i) {
      value = std::min(value * (hex ? 16 : 10) + static_cast<unsigned long>(digit), 0x110000UL);
    }
    // "&#" or "&#x" without a digit is no reference: the parser gives the text back.
    if (i == digits) return {};
    if (i < limit && page[i] == ';') ++i;
    return {i, NumericCharacter(value)};
  }
  // The longest name of the table that the text begins with; names are ASCII letters
  // and digits, some followed by ";".
  std::size_t run = i;
  while (run < limit && run - i < kLongestName && IsAsciiAlnum(page[run])) ++run;
  if (run < limit && page[run] == ';' && run - i < kLongestName) ++run;
  for (std::size_t end = run; end > i; --end) {
    const std::string_view name = page.substr(i, end - i);
    const auto found = std::lower_bound(std::begin(kNamed), std::end(kNamed), name,
                                        [](const NamedReference& r, std::string_view n) { return r.name < n; });
    if (found != std::end(kNamed) && found->name == name) return {end, found->first};
  }
  return {};
}

}  // namespace quillmere
