#pragma once
// Reads a page's text as a reader sees it, one character at a time: a UTF-8 character,
// the character a reference stands for, or a byte that is not UTF-8; and tells whether
// a place lies inside a character or a reference, which no link may cut. Inline: the
// linker asks at every occurrence it finds.

#include <cstddef>
#include <cstring>
#include <string_view>

#include "engine/base/Text.h"
#include "engine/base/Utf8.h"
#include "engine/clean/CharacterReference.h"
#include "engine/clean/WordCharacter.h"

namespace quillmere {

// One character of the page as a reader sees it (`c` holds the byte when it is not
// UTF-8).
struct VisibleCharacter {
  char32_t c;
  bool utf8;
};

// Bytes that are not UTF-8 belong to pages in other encodings; as before, a byte above
// 0x7F counts as part of a word there, so that no word is split in the middle of a letter.
inline bool IsWord(VisibleCharacter ch) { return ch.utf8 ? IsWordCharacter(ch.c) : ch.c >= 0x80 || IsWordCharacter(ch.c); }
inline bool IsMark(VisibleCharacter ch) { return ch.utf8 && IsCombiningMark(ch.c); }
inline bool WithoutSpaces(VisibleCharacter ch) { return ch.utf8 && IsWrittenWithoutSpaces(ch.c); }

// The "&" of a reference that could hold the byte before `at`, at or after `from`, or npos.
inline std::size_t AmpersandBefore(std::string_view page, std::size_t at, std::size_t from) {
  const std::size_t low = at - from > kLongestReference ? at - kLongestReference : from;
  // Most text has no "&" near an occurrence; one look settles it.
  if (at == low || ::memrchr(page.data() + low, '&', at - low) == nullptr) return std::string_view::npos;
  for (std::size_t i = at; i > low; --i) {
    const char c = page[i - 1];
    if (c == '&') return i - 1;
    if (!IsAsciiAlnum(c) && c != '#' && !(c == ';' && i == at)) break;
  }
  return std::string_view::npos;
}

// Whether `at` lies strictly inside a character reference of the text run
// [runStart, runEnd).
inline bool InsideReference(std::string_view page, std::size_t at, std::size_t runStart, std::size_t runEnd) {
  if (at <= runStart || at >= runEnd) return false;
  const std::size_t amp = AmpersandBefore(page, at, runStart);
  return amp != std::string_view::npos && ReadCharacterReference(page, amp, runEnd).end > at;
}

// Where the character that may hold page[at - 1] begins: the first of the bytes before
// `at` that is no continuation byte, at most four back.
inline std::size_t LeadBefore(std::string_view page, std::size_t at) {
  std::size_t lead = at - 1;
  while (lead > 0 && at - lead < 4 && (static_cast<unsigned char>(page[lead]) & 0xC0) == 0x80) --lead;
  return lead;
}

// Whether `at` lies strictly inside a UTF-8 character.
inline bool InsideUtf8(std::string_view page, std::size_t at) {
  if (at == 0 || at >= page.size() || (static_cast<unsigned char>(page[at]) & 0xC0) != 0x80) return false;
  const std::size_t lead = LeadBefore(page, at);
  const Utf8Character character = DecodeUtf8(page, lead, page.size());
  return character.length != 0 && lead + character.length > at;
}

// The character that starts at `at`, within the text run ending at `runEnd`.
inline VisibleCharacter CharacterAt(std::string_view page, std::size_t at, std::size_t runEnd) {
  const unsigned char b = static_cast<unsigned char>(page[at]);
  if (b == '&') {
    const CharacterReference reference = ReadCharacterReference(page, at, runEnd);
    if (reference.end != 0) return {reference.character, true};
  }
  if (b < 0x80) return {b, true};
  const Utf8Character character = DecodeUtf8(page, at, page.size());
  if (character.length == 0) return {b, false};
  return {character.c, true};
}

// The character that ends at `at` and starts at or after `from`, within the text run
// ending at `runEnd` (which holds an "&" only if `references`); a combining mark is taken
// with the character it belongs to, which is what the reader sees at that place. False
// when there is none.
inline bool CharacterBefore(std::string_view page, std::size_t at, std::size_t from, std::size_t runEnd,
                            bool references, VisibleCharacter& out) {
  bool found = false;
  for (int marks = 0; at > from && marks < 32; ++marks) {
    found = true;
    const unsigned char b = static_cast<unsigned char>(page[at - 1]);
    std::size_t start = at - 1;
    if (references && (b == ';' || IsAsciiAlnum(static_cast<char>(b)))) {
      const std::size_t amp = AmpersandBefore(page, at, from);
      const CharacterReference reference =
          amp == std::string_view::npos ? CharacterReference{} : ReadCharacterReference(page, amp, runEnd);
      if (reference.end == at) {
        out = {reference.character, true};
        start = amp;
      } else {
        out = {b, true};
      }
    } else if (b < 0x80) {
      out = {b, true};
    } else {
      const std::size_t lead = LeadBefore(page, at);
      const Utf8Character character = DecodeUtf8(page, lead, at);
      if (character.length == 0 || lead + character.length != at || lead < from) {
        out = {b, false};
      } else {
        out = {character.c, true};
        start = lead;
      }
    }
    if (!IsMark(out)) return true;
    at = start;
  }
  return found;
}

}  // namespace quillmere
