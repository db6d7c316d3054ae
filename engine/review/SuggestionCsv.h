#pragma once
// The suggestion file as CSV (SuggestionFile.h gives its layout): its head, its rows
// written from Suggestions or straight from a run's packed rows, and the whole file
// read back, as a spreadsheet may have left it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/review/SuggestedRows.h"
#include "engine/review/Suggestion.h"

namespace quillmere {

// The settings line, the empty line and the column names, each line ending in CR LF.
std::string SuggestionCsvHead(const LinkSuggestions& settings);

// Appends `row`, a row of the file whose hash is `hash`, as one CSV line.
void AppendSuggestionCsv(std::string& out, const Suggestion& row, std::string_view hash);

// A run's keyword and URL lines as CSV cells, made once for all its rows.
struct SuggestionCsvLines {
  std::span<const std::string> keywords, urls;  // the lines they were made of
  std::vector<std::string> keywordCells, urlCells;

  explicit SuggestionCsvLines(const SuggestedRows& rows);
  // Whether they are the lines of `rows`.
  bool Of(const SuggestedRows& rows) const;
};

// A file's rows in CSV, written straight into memory. What every row of the file shares
// is put together once: its file's cell, and per reason what follows the context (the
// decision, the reason, the file's hash).
class SuggestionCsvRows {
 public:
  // `lines`, if given, holds the cells of the rows' keyword and URL lines.
  SuggestionCsvRows(const SuggestedFile& file, const SuggestedRows& rows, const SuggestionCsvLines* lines);

  // The most bytes row `row` can take.
  std::size_t Room(const SuggestedRows::Row& row) const;
  // Writes row `row` at `at`, which has Room(row) bytes; returns where it ends.
  char* Write(const SuggestedRows::Row& row, char* at) const;

 private:
  const SuggestedRows& rows_;
  const SuggestionCsvLines* lines_;
  std::string fileCell_;
  std::array<std::string, kSuggestionReasons> tails_;
};

// The suggestions in CSV `text`. Throws EInOutError (EINVAL) naming the row (the
// spreadsheet's row number) or the setting that is wrong, and how. With `linksOnly`,
// the rows marked skip are checked and left out; their files are kept.
LinkSuggestions ParseSuggestionsCsv(std::string_view text, bool linksOnly);

}  // namespace quillmere
