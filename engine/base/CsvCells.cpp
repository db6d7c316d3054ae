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

char* Put(char* at, std::string_view text) { return PutCsvBytes(at, text); }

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

std::size_t CsvReader::CellEnd(std::size_t from) const {
  const char* const text = text_.data();
  const std::size_t size = text_.size();
  const auto ends = [this](char c) { return c == separator_ || c == '\r' || c == '\n'; };
#if defined(__SSE2__)
  // Sixteen bytes at a time: a suggestion file holds millions of cells.
  const __m128i separator = _mm_set1_epi8(separator_), cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
  for (; size - from >= 16; from += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + from));
    const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(bytes, separator),
                                      _mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
    if (mask != 0) return from + static_cast<std::size_t>(__builtin_ctz(mask));
  }
#endif
  while (from < size && !ends(text[from])) ++from;
  return from;
}

bool CsvReader::NextPlain(std::vector<std::string_view>& cells) {
#if defined(__SSE2__)
  const char* const text = text_.data();
  const std::size_t size = text_.size();
  const __m128i separator = _mm_set1_epi8(separator_), cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'),
                quote = _mm_set1_epi8('"');
  std::size_t cell = at_;            // where the cell being read starts
  std::size_t closing = kNoQuote;    // its closing quote, if it is quoted
  bool inQuotes = false;
  // The bytes that matter (separators, line ends, quotes) are taken in order, sixteen
  // bytes at a time; everything between them is the cells' text.
  for (std::size_t block = at_; size - block >= 16; block += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + block));
    const auto mask = [&bytes](__m128i byte) {
      return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, byte)));
    };
    for (unsigned bits = mask(separator) | mask(cr) | mask(lf) | mask(quote); bits != 0; bits &= bits - 1) {
      const std::size_t at = block + static_cast<std::size_t>(__builtin_ctz(bits));
      const char c = text[at];
      if (inQuotes) {
        if (c != '"') continue;  // a separator or line end inside the quotes
        // The closing quote must be followed by the separator or the line end; a
        // doubled quote or bytes after it take the general way.
        if (at + 1 >= size || (text[at + 1] != separator_ && text[at + 1] != '\r' && text[at + 1] != '\n')) {
          return false;
        }
        inQuotes = false;
        closing = at;
        continue;
      }
      if (c == '"') {
        // Only at a cell's start does a quote open one; elsewhere it is text.
        if (at == cell) inQuotes = true;
        continue;
      }
      cells.push_back(closing == kNoQuote ? text_.substr(cell, at - cell) : text_.substr(cell + 1, closing - cell - 1));
      if (c == separator_) {
        cell = at + 1;
        closing = kNoQuote;
        continue;
      }
      at_ = at + (c == '\r' && at + 1 < size && text[at + 1] == '\n' ? 2 : 1);
      return true;
    }
  }
#endif
  // The text's last bytes, or no vector instructions: the general way.
  return false;
}

bool CsvReader::Next(std::vector<std::string_view>& cells) {
  cells.clear();
  if (at_ >= text_.size()) return false;
  ++record_;
  // Most records are read in one pass (NextPlain); the rest the general way below.
  if (NextPlain(cells)) return true;
  cells.clear();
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
    const std::size_t stop = CellEnd(at_);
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
