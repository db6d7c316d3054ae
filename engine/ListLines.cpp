#include "engine/ListLines.h"

#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>

namespace quillmere {
namespace {

// UTF-16 text (without its mark) as UTF-8.
std::string FromUtf16(std::string_view bytes, bool bigEndian) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto hi = static_cast<unsigned char>(bytes[bigEndian ? i : i + 1]);
    const auto lo = static_cast<unsigned char>(bytes[bigEndian ? i + 1 : i]);
    units.push_back(static_cast<char16_t>(hi << 8 | lo));
  }
  if (bytes.size() % 2 != 0) units.push_back(u'\uFFFD');
  std::string out;
  std::size_t done = 0;
  // ICU converts at most INT32_MAX units a call; list files are far smaller, but a
  // huge one is still converted whole, piece by piece, never splitting a surrogate pair.
  while (done < units.size()) {
    std::size_t count = std::min<std::size_t>(units.size() - done, 1u << 28);
    if (done + count < units.size() && U16_IS_LEAD(units[done + count - 1])) --count;
    UErrorCode error = U_ZERO_ERROR;
    std::int32_t length = 0;
    const UChar* source = reinterpret_cast<const UChar*>(units.data() + done);
    u_strToUTF8WithSub(nullptr, 0, &length, source, static_cast<std::int32_t>(count), 0xFFFD, nullptr, &error);
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(length));
    error = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data() + at, length, &length, source, static_cast<std::int32_t>(count), 0xFFFD, nullptr,
                       &error);
    done += count;
  }
  return out;
}

// Where to cut a line of `length` bytes at the limit: not inside a UTF-8 character.
std::size_t CutAt(std::string_view line) {
  if (line.size() <= kListLineLimit) return line.size();
  std::size_t cut = kListLineLimit;
  for (int back = 0; back < 3 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80; ++back) --cut;
  // Only a lead byte before continuation bytes starts a character to keep whole.
  return static_cast<unsigned char>(line[cut]) >= 0xC0 ? cut : kListLineLimit;
}

}  // namespace

std::vector<std::string> ListLines(std::string_view text) {
  std::string converted;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") {
    text.remove_prefix(3);
  } else if (text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF") {
    converted = FromUtf16(text.substr(2), text[0] == '\xFE');
    text = converted;
  }
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t lf = text.find('\n', start);
    std::size_t end = lf == std::string_view::npos ? text.size() : lf;
    if (lf != std::string_view::npos && end > start && text[end - 1] == '\r') --end;
    const std::string_view line = text.substr(start, end - start);
    lines.emplace_back(line.substr(0, CutAt(line)));
    if (lf == std::string_view::npos) break;
    start = lf + 1;
  }
  return lines;
}

std::size_t FirstLineNotUtf8(const std::vector<std::string>& lines) {
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(line.data());
    const auto length = static_cast<std::int64_t>(line.size());
    for (std::int64_t i = 0; i < length;) {
      if (bytes[i] < 0x80) {
        ++i;
        continue;
      }
      // Lines are at most kListLineLimit bytes, well within ICU's 32-bit offsets.
      std::int32_t at = static_cast<std::int32_t>(i);
      UChar32 c;
      U8_NEXT(bytes, at, static_cast<std::int32_t>(length), c);
      if (c < 0) return n + 1;
      i = at;
    }
  }
  return 0;
}

}  // namespace quillmere
