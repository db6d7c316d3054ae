#include "engine/clean/WordCharacter.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <atomic>
#include <cstdint>
#include <initializer_list>

namespace quillmere {
namespace {

bool IcuWordCharacter(UChar32 u) {
  if (u_hasBinaryProperty(u, UCHAR_ALPHABETIC)) return true;
  const std::int8_t type = u_charType(u);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK ||
         type == U_ENCLOSING_MARK || type == U_CONNECTOR_PUNCTUATION;
}

bool IcuCombiningMark(UChar32 u) {
  const std::int8_t type = u_charType(u);
  return type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK || type == U_ENCLOSING_MARK;
}

bool IcuWrittenWithoutSpaces(UChar32 u) {
  for (const UScriptCode script : {USCRIPT_HAN, USCRIPT_HIRAGANA, USCRIPT_KATAKANA, USCRIPT_THAI, USCRIPT_LAO,
                                   USCRIPT_KHMER, USCRIPT_MYANMAR}) {
    if (uscript_hasScript(u, script)) return true;
  }
  return false;
}

// The three answers for each character of the Basic Multilingual Plane, asked of ICU the
// first time a character is met (the linker asks them for both sides of every
// occurrence it weighs). Threads may fill a slot at once; they write the same value.
constexpr std::uint8_t kKnown = 1, kWord = 2, kMark = 4, kWithoutSpaces = 8;
std::atomic<std::uint8_t> bmp[0x10000];

std::uint8_t Answers(char32_t c) {
  if (c < 0x10000) {
    const std::uint8_t known = bmp[c].load(std::memory_order_relaxed);
    if (known != 0) return known;
  }
  const UChar32 u = static_cast<UChar32>(c);
  const std::uint8_t answers = kKnown | (IcuWordCharacter(u) ? kWord : 0) | (IcuCombiningMark(u) ? kMark : 0) |
                               (IcuWrittenWithoutSpaces(u) ? kWithoutSpaces : 0);
  if (c < 0x10000) bmp[c].store(answers, std::memory_order_relaxed);
  return answers;
}

}  // namespace

bool IsWordCharacter(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  return (Answers(c) & kWord) != 0;
}

bool IsCombiningMark(char32_t c) {
  if (c < 0x300) return false;
  return (Answers(c) & kMark) != 0;
}

bool IsWrittenWithoutSpaces(char32_t c) {
  if (c < 0x0E00) return false;  // below Thai: Latin, Greek, Cyrillic, Arabic, Indic, ...
  return (Answers(c) & kWithoutSpaces) != 0;
}

}  // namespace quillmere
