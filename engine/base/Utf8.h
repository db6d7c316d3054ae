#pragma once
// Reads UTF-8 one character at a time: the code point a well-formed sequence stands for,
// or how many bytes a sequence takes by its shape alone. Inline: both sit in the inner
// loops of a run over a page.

#include <cstddef>
#include <string_view>

namespace quillmere {

// A character read from UTF-8: its code point and how many bytes it takes; length 0
// when the bytes read are no character.
struct Utf8Character {
  char32_t c;
  std::size_t length;
};

// The well-formed UTF-8 character that starts at text[at] (at < to) and ends at or
// before `to`. None (length 0) at a continuation byte, at a lead byte C0, C1 or F5 and
// above, where a continuation byte is missing or `to` cuts the character short, and for
// an overlong form, a surrogate or a code point above U+10FFFF.
inline Utf8Character DecodeUtf8(std::string_view text, std::size_t at, std::size_t to) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return {lead, 1};
  std::size_t length;
  char32_t c;
  char32_t least;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, c = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, c = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, c = lead & 0x07, least = 0x10000;
  } else {
    return {0, 0};
  }
  if (to - at < length) return {0, 0};
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(at + k) & 0xC0) != 0x80) return {0, 0};
    c = (c << 6) | (byte(at + k) & 0x3F);
  }
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {0, 0};
  return {c, length};
}

// The bytes of the UTF-8 sequence that starts at text[at] (at < to), by its shape alone:
// 1 for ASCII; for a lead byte C2 to F4, the length it announces when as many
// continuation bytes follow before `to`; otherwise 0. Unlike DecodeUtf8 it does not
// ask what the sequence encodes, so an overlong form (E0 80 80), a surrogate (ED A0 80)
// or a code point above U+10FFFF (F4 90 80 80) is one sequence. Suggestion rows count
// their columns and cut their context by this rule; it is kept so that rows made before
// stay the rows made now.
inline std::size_t Utf8SequenceLength(std::string_view text, std::size_t at, std::size_t to) {
  const auto b = static_cast<unsigned char>(text[at]);
  const std::size_t length = b < 0x80                 ? 1
                             : b >= 0xC2 && b <= 0xDF ? 2
                             : b >= 0xE0 && b <= 0xEF ? 3
                             : b >= 0xF0 && b <= 0xF4 ? 4
                                                      : 0;
  if (length == 0 || at + length > to) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return 0;
  }
  return length;
}

// The length a lead byte announces, looking at nothing after it: 2 from C0, 3 from E0,
// 4 from F0; 1 for ASCII and for a continuation byte, which leads nothing.
constexpr std::size_t Utf8LeadLength(unsigned char lead) {
  return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

}  // namespace quillmere
