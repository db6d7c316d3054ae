#include "engine/clean/WordCharacter.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <cstdint>
#include <initializer_list>

namespace quillmere {

bool IsWordCharacter(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  const UChar32 u = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(u, UCHAR_ALPHABETIC)) return true;
  const std::int8_t type = u_charType(u);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK ||
         type == U_ENCLOSING_MARK || type == U_CONNECTOR_PUNCTUATION;
}

bool IsCombiningMark(char32_t c) {
  if (c < 0x300) return false;
  const std::int8_t type = u_charType(static_cast<UChar32>(c));
  return type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK || type == U_ENCLOSING_MARK;
}

bool IsWrittenWithoutSpaces(char32_t c) {
  if (c < 0x0E00) return false;  // below Thai: Latin, Greek, Cyrillic, Arabic, Indic, ...
  const UChar32 u = static_cast<UChar32>(c);
  for (const UScriptCode script : {USCRIPT_HAN, USCRIPT_HIRAGANA, USCRIPT_KATAKANA, USCRIPT_THAI, USCRIPT_LAO,
                                   USCRIPT_KHMER, USCRIPT_MYANMAR}) {
    if (uscript_hasScript(u, script)) return true;
  }
  return false;
}

}  // namespace quillmere
