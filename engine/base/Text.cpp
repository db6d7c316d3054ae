/*
 * Searches, lowercases and cuts byte strings, and writes code points as UTF-8. The two cutting
 * functions adjust opposite ends of a range and look only at the bytes inside it.
 */
#include "engine/base/Text.h"

#include "engine/base/Utf8.h"

namespace quillmere {

std::size_t Pos(std::string_view pattern, std::string_view text, std::size_t start) {
  if (pattern.empty() || text.empty()) return 0;
  const std::size_t from = start < 1 ? 0 : start - 1;
  // Testing `from` first keeps the subtraction from wrapping below zero.
  if (from >= text.size() || pattern.size() > text.size() - from) return 0;
  const std::size_t found = text.find(pattern, from);
  return found == std::string_view::npos ? 0 : found + 1;
}

std::string LowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = LowerAscii(c);
  return lower;
}

namespace {

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::size_t WholeUtf8End(std::string_view text, std::size_t from, std::size_t end) {
  // The lead byte of the last character, at most three continuation bytes back.
  std::size_t lead = end;
  while (lead > from && end - lead < 4) {
    --lead;
    if (!IsContinuation(text[lead])) break;
  }
  // With no lead byte among the last four bytes the text is malformed there, and the end stays
  // put.
  if (lead == end || IsContinuation(text[lead])) return end;
  // For C3 A9 cut after C3, the announced length 2 passes `end`, so the cut moves back before C3.
  return lead + Utf8LeadLength(static_cast<unsigned char>(text[lead])) > end ? lead : end;
}

std::size_t WholeUtf8Start(std::string_view text, std::size_t start, std::size_t to) {
  while (start < to && IsContinuation(text[start])) ++start;
  return start;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // U+20AC takes this branch and becomes E2 82 AC. Surrogates are not filtered out here.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace quillmere
