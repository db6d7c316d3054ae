#pragma once
// Byte-string helpers for the 8-bit text the engine works on.
// Positions and lengths count bytes from 1; a search that finds nothing yields 0.
// No character-set conversion happens anywhere: every byte is just a byte.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace quillmere {

// Leftmost exact (case-sensitive) match of `pattern` in `text` that starts at or after
// the 1-based position `start` (a start below 1 counts as 1). Yields 0 when the pattern
// or the text is empty, or when the pattern no longer fits before the end of the text.
std::size_t Pos(std::string_view pattern, std::string_view text, std::size_t start = 1);

// Copy of `text` with "A".."Z" mapped onto "a".."z" and every other byte unchanged,
// so a position found in the copy is the same position in `text`.
std::string LowerAscii(std::string_view text);

// Whether `c` is an ASCII letter or digit.
constexpr bool IsAsciiAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// What counts as blank differs with what is read; each meaning has its name, and a
// reader takes the one its format defines.
// A space or a tab: the blanks within a line of a list.
constexpr bool IsSpaceOrTab(char c) { return c == ' ' || c == '\t'; }
// A space, a tab, a CR or an LF: the blanks of a Markdown page's lines and the breaks
// between them.
constexpr bool IsSpaceTabOrLineEnd(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// HTML's ASCII whitespace: space, tab, LF, form feed and CR.
constexpr bool IsHtmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
// Any ASCII control byte (DEL too) or a space: what reads as no text at all.
constexpr bool IsControlOrSpace(char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; }

// `c` with "A".."Z" mapped onto "a".."z".
constexpr char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `a` and `b` are the same bytes: for short texts compared again and again (a
// row's cells), eight bytes at a time in place, without the call a library compare costs.
inline bool SameBytes(std::string_view a, std::string_view b) {
  const std::size_t size = a.size();
  if (size != b.size()) return false;
  if (size < 8) {
    for (std::size_t i = 0; i < size; ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }
  const auto word = [](const char* at) {
    std::uint64_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
  };
  for (std::size_t i = 0; i + 8 <= size; i += 8) {
    if (word(a.data() + i) != word(b.data() + i)) return false;
  }
  // The last eight bytes, some looked at again.
  return word(a.data() + size - 8) == word(b.data() + size - 8);
}

// Whether `a` and `b` are the same bytes once "A".."Z" are mapped onto "a".."z".
constexpr bool SameAsciiLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

// Appends code point `c` to `out` in UTF-8.
void AppendUtf8(std::string& out, char32_t c);

// The end of text[from, end) moved back, if need be, so that it does not end inside a
// UTF-8 character: a lead byte whose character does not fit before `end` is left out
// with the bytes after it. Never moves before `from`.
std::size_t WholeUtf8End(std::string_view text, std::size_t from, std::size_t end);

// The start of text[start, to) moved on, if need be, past bytes that continue a UTF-8
// character begun before `start`. Never moves past `to`.
std::size_t WholeUtf8Start(std::string_view text, std::size_t start, std::size_t to);

}  // namespace quillmere
