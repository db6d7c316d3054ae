#pragma once
// Which characters make up words, for the whole-word rule, in every script: letters,
// combining marks and digits by their Unicode properties, and "_". Scripts written
// without spaces between words (Han, Hiragana, Katakana, Thai, Lao, Khmer, Myanmar)
// are told apart, since a word there can begin and end at any of their characters.

namespace quillmere {

bool IsWordCharacter(char32_t c);

// A combining mark (general category M): it belongs to the character before it.
bool IsCombiningMark(char32_t c);

// A character of a script written without spaces (by its Script_Extensions, so that
// the prolonged sound mark and the iteration marks count as Japanese too).
bool IsWrittenWithoutSpaces(char32_t c);

}  // namespace quillmere
