#include "engine/base/CsvCells.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/EInOutError.h"

namespace quillmere {
namespace {

bool IsFormulaStart(char c) { return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r'; }

// Whether `text` is "'" repeated `quotes` or more times and then a formula's first byte.
bool StartsLikeFormula(std::string_view text, std::size_t quotes) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == '\'') ++i;
  return i >= quotes && i < text.size() && IsFormulaStart(text[i]);
}

// Whether the word holds byte `byte` (exact: a byte equal to it is a zero byte of the
// exclusive or).
bool HasByte(std::uint64_t word, unsigned char byte) {
  const std::uint64_t x = word ^ (0x0101010101010101ULL * byte);
  return ((x - 0x0101010101010101ULL) & ~x & 0x8080808080808080ULL) != 0;
}

// Sixteen or eight bytes at a time: a suggestion file holds millions of cells, few of
// them quoted.
bool NeedsQuotes(std::string_view text) {
  const char* at = text.data();
  const char* end = at + text.size();
#if defined(__SSE2__)
  const __m128i comma = _mm_set1_epi8(','), quote = _mm_set1_epi8('"'), cr = _mm_set1_epi8('\r'),
                lf = _mm_set1_epi8('\n');
  for (; end - at >= 16; at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, comma), _mm_cmpeq_epi8(bytes, quote)),
                                      _mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)));
    if (_mm_movemask_epi8(hits) != 0) return true;
  }
#endif
  const auto quoted = [](std::uint64_t word) {
    return HasByte(word, ',') || HasByte(word, '"') || HasByte(word, '\r') || HasByte(word, '\n');
  };
  std::uint64_t word;
  for (; end - at >= 8; at += 8) {
    std::memcpy(&word, at, sizeof word);
    if (quoted(word)) return true;
  }
  if (at == end) return false;
  // The last few bytes: the eight that end the cell when it has them (some looked at
  // again), else the cell's bytes with zeros after them, which no quote needs.
  if (text.size() >= 8) {
    std::memcpy(&word, end - 8, sizeof word);
  } else {
    word = 0;
    std::memcpy(&word, at, static_cast<std::size_t>(end - at));
  }
  return quoted(word);
}

char* Put(char* at, std::string_view text) {
  std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

}  // namespace

char* WriteCsvCell(char* at, std::string_view text) {
  const bool guard = !text.empty() && StartsLikeFormula(text, 0);
  if (!NeedsQuotes(text)) {
    if (guard) *at++ = '\'';
    return Put(at, text);
  }
  *at++ = '"';
  if (guard) *at++ = '\'';
  for (std::size_t quote; (quote = text.find('"')) != std::string_view::npos; text.remove_prefix(quote + 1)) {
    at = Put(at, text.substr(0, quote + 1));
    *at++ = '"';
  }
  at = Put(at, text);
  *at++ = '"';
  return at;
}

void AppendCsvCell(std::string& row, std::string_view text) {
  const std::size_t size = row.size();
  row.resize(size + CsvCellRoom(text.size()));
  row.resize(static_cast<std::size_t>(WriteCsvCell(row.data() + size, text) - row.data()));
}

std::string_view UnguardCsvCell(std::string_view cell) {
  if (StartsLikeFormula(cell, 1)) cell.remove_prefix(1);
  return cell;
}

bool CsvReader::Next(std::vector<std::string_view>& cells) {
  cells.clear();
  if (at_ >= text_.size()) return false;
  ++record_;
  // A cell is a view into the text unless its quotes had to be undoubled (or bytes
  // follow its closing quote); those are put together in unquoted_, and their views made
  // once the record is read, when the pool no longer moves.
  std::vector<Cell>& found = found_;
  found.clear();
  std::size_t pooled = 0;
  auto pool = [&](Cell& cell) -> std::string& {
    if (cell.pooled == std::string::npos) {
      if (unquoted_.size() <= pooled) unquoted_.emplace_back();
      cell.pooled = pooled++;
      unquoted_[cell.pooled].assign(text_.substr(cell.start, cell.length));
    }
    return unquoted_[cell.pooled];
  };
  // Where the line that at_ is on ends (a quoted cell may hold line ends of its own).
  const char* const text = text_.data();
  auto lineEnd = [&](std::size_t from) {
    const void* lf = std::memchr(text + from, '\n', text_.size() - from);
    std::size_t end = lf == nullptr ? text_.size() : static_cast<std::size_t>(static_cast<const char*>(lf) - text);
    const void* cr = std::memchr(text + from, '\r', end - from);
    if (cr != nullptr) end = static_cast<std::size_t>(static_cast<const char*>(cr) - text);
    return end;
  };
  std::size_t line = lineEnd(at_);
  while (true) {
    Cell cell{at_, 0, std::string::npos};
    const bool quoted = at_ < text_.size() && text_[at_] == '"';
    if (quoted) {
      cell.start = ++at_;
      while (true) {
        const std::size_t quote = text_.find('"', at_);
        if (quote == std::string_view::npos) {
          throw EInOutError(EINVAL, "row " + std::to_string(record_) + ": a quoted cell does not end");
        }
        const bool doubled = quote + 1 < text_.size() && text_[quote + 1] == '"';
        if (cell.pooled != std::string::npos) {
          unquoted_[cell.pooled].append(text_.substr(at_, quote + doubled - at_));
        } else if (doubled) {
          cell.length = quote + 1 - cell.start;
          pool(cell);
        } else {
          cell.length = quote - cell.start;
        }
        at_ = quote + 1 + doubled;
        if (!doubled) break;
      }
    }
    // Unquoted bytes, or what follows a quoted part up to the separator or line end.
    if (quoted) line = lineEnd(at_);
    const void* separator = std::memchr(text + at_, separator_, line - at_);
    const std::size_t stop =
        separator == nullptr ? line : static_cast<std::size_t>(static_cast<const char*>(separator) - text);
    if (!quoted) {
      cell.length = stop - cell.start;
    } else if (stop > at_) {
      pool(cell).append(text_.substr(at_, stop - at_));
    }
    at_ = stop;
    found.push_back(cell);
    const bool more = at_ < text_.size() && text_[at_] == separator_;
    if (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '\r' && at_ < text_.size() && text_[at_] == '\n') ++at_;
    }
    if (!more) break;
  }
  for (const Cell& cell : found) {
    cells.push_back(cell.pooled != std::string::npos ? std::string_view(unquoted_[cell.pooled])
                                                     : text_.substr(cell.start, cell.length));
  }
  return true;
}

}  // namespace quillmere
