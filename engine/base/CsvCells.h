#pragma once
// CSV as the reports and the suggestion file write and read it (RFC 4180): a cell is
// quoted when it holds a comma, a quote, CR or LF, and its quotes are doubled. A cell
// that a spreadsheet would take for a formula, one that begins with "=", "+", "-",
// "@", a tab or a carriage return (after any "'"), gets one "'" before it; reading
// takes one away again, so every text reads back as it was written.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// Appends `text` to `row` as one cell (without the separator).
void AppendCsvCell(std::string& row, std::string_view text);
// The most bytes `text` takes as a cell.
constexpr std::size_t CsvCellRoom(std::size_t textSize) { return 2 * textSize + 3; }
// Writes `text` as one cell at `at`, which has CsvCellRoom(text.size()) bytes of room;
// returns the end of what it wrote. The same bytes as AppendCsvCell.
char* WriteCsvCell(char* at, std::string_view text);

// Writes `bytes` (cells made before, separators) at `at`; returns the end. A row is
// mostly short pieces, which are copied here in a few moves instead of a library call.
inline char* PutCsvBytes(char* at, std::string_view bytes) {
  const char* from = bytes.data();
  const std::size_t size = bytes.size();
  if (size >= 8 && size <= 16) {
    // Two eight-byte moves that overlap cover any length between.
    std::uint64_t head, tail;
    std::memcpy(&head, from, 8);
    std::memcpy(&tail, from + size - 8, 8);
    std::memcpy(at, &head, 8);
    std::memcpy(at + size - 8, &tail, 8);
  } else if (size >= 4 && size < 8) {
    std::uint32_t head, tail;
    std::memcpy(&head, from, 4);
    std::memcpy(&tail, from + size - 4, 4);
    std::memcpy(at, &head, 4);
    std::memcpy(at + size - 4, &tail, 4);
  } else if (size < 4) {
    for (std::size_t i = 0; i < size; ++i) at[i] = from[i];
  } else {
    std::memcpy(at, from, size);
  }
  return at + size;
}

// `cell` as it was before AppendCsvCell guarded it (the quoting already taken off).
std::string_view UnguardCsvCell(std::string_view cell);

// Reads CSV records one by one from `text`, with any line end (CR LF, LF or CR). A
// field separator other than "," may be given (some spreadsheets write ";").
class CsvReader {
 public:
  explicit CsvReader(std::string_view text, char separator = ',') : text_(text), separator_(separator) {}

  // The next record's cells, quoting taken off (the guard is left on: see
  // UnguardCsvCell), as views into the text or into the reader (valid until the next
  // call). False at the end of the text. Throws EInOutError (EINVAL) for a quoted cell
  // that does not end.
  bool Next(std::vector<std::string_view>& cells);
  // 1-based number of the record Next() returned last.
  std::size_t Record() const { return record_; }

 private:
  // Where the cell that goes on at `from` ends: its separator, the line end, or the end.
  std::size_t CellEnd(std::size_t from) const;
  // Reads the record at at_ into `cells` if none of its quoted cells doubles a quote or
  // has bytes after its closing quote, and its line end lies in whole blocks of sixteen
  // bytes from at_ (not among the text's last few bytes); false, with at_ unmoved and
  // `cells` to be cleared, otherwise.
  bool NextPlain(std::vector<std::string_view>& cells);
  static constexpr std::size_t kNoQuote = static_cast<std::size_t>(-1);

  std::string_view text_;
  char separator_;
  std::size_t at_ = 0;
  std::size_t record_ = 0;
  // A cell of the record being read: a view into the text, or (pooled) one of
  // unquoted_, the cells whose quotes had to be undoubled.
  struct Cell {
    std::size_t start;
    std::size_t length;
    std::size_t pooled;  // index into unquoted_, or npos
  };
  std::vector<Cell> found_;
  std::vector<std::string> unquoted_;
};

}  // namespace quillmere
