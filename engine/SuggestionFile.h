#pragma once
// The suggestion file: LinkSuggestions as CSV (a spreadsheet opens it, one row per
// occurrence) or JSON, chosen by the file name's extension, and read back after a
// person has edited it.
//
// CSV (RFC 4180, CR LF line ends, the bytes of the pages as they are):
//   quillmere-suggestions 2,seed=S,batch=ID,filter=MASKS,KEY=VALUE,...   (the settings)
//   (an empty line)
//   id,file,line,column,start,end,keyword,found,url,context,decision,reason,xxh128
//   one row per occurrence; decision is "link" or "skip"; xxh128 is its file's hash
//   (ContentHash.h). Version 1, still read, named the hash sha256 and kept SHA-256.
// A cell that begins with "=", "+", "-", "@", a tab or a carriage return is written
// with a "'" before it, so that a spreadsheet does not take it for a formula; reading
// takes that "'" away again. Rows may come in any order and be deleted; empty lines are
// skipped.
//
// JSON: {"format": "quillmere-suggestions", "version": 2, "settings": {...},
//        "files": [{"name", "xxh128"}], "rows": [{"id", "file", "line", "column",
//        "start", "end", "keyword", "found", "url", "context", "decision", "reason"}]}
// JSON holds UTF-8 text: bytes of another encoding are written as U+FFFD.

#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "engine/SuggestedRows.h"
#include "engine/Suggestion.h"

namespace quillmere {

enum class SuggestionFormat { kCsv, kJson };

// JSON when `path` ends in ".json" (any case), CSV otherwise.
SuggestionFormat SuggestionFormatOf(std::string_view path);

// The whole file's text.
std::string FormatSuggestions(const LinkSuggestions& suggestions, SuggestionFormat format);

// Writes the file at `path`, complete under that name or not there at all. Throws
// EInOutError.
void WriteSuggestions(const LinkSuggestions& suggestions, const std::string& path);

// The suggestions in `text`. Throws EInOutError (EINVAL) naming the row ("row 12", the
// spreadsheet's row number in CSV, the row's place in "rows" in JSON) or the setting
// that is wrong, and how. With `linksOnly`, the rows marked skip are checked and left
// out (all that applying needs, read faster); their files are kept.
LinkSuggestions ParseSuggestions(std::string_view text, SuggestionFormat format, bool linksOnly = false);

// Reads and parses the file at `path`. Throws EInOutError.
LinkSuggestions ReadSuggestions(const std::string& path, bool linksOnly = false);

// Writes suggestions as a run makes them, file by file, keeping no row in memory.
class SuggestionWriter {
 public:
  // Writes what comes before the rows; `settings` gives everything but files and rows.
  SuggestionWriter(std::ostream& out, SuggestionFormat format, const LinkSuggestions& settings);
  // The same into the file at `path` (format by its name), which appears under that name
  // only once Finish() has returned (see WriteSuggestions). Throws EInOutError.
  SuggestionWriter(const std::string& path, const LinkSuggestions& settings);
  ~SuggestionWriter();
  void AddFile(const SuggestedFile& file, std::span<const Suggestion> rows);
  // The same for a run's packed rows, with the same bytes as their Suggestions give;
  // the bytes Prepare made of them, if it did.
  void AddFile(const SuggestedFile& file, const SuggestedRows& rows);
  // Makes the bytes of `rows` ahead, on any thread, while files before them are still
  // being written (CSV, and not for a huge page's rows; AddFile writes the others). It
  // reads only the file's format, so threads may call it at once, beside the writer's
  // other calls.
  void Prepare(const SuggestedFile& file, SuggestedRows& rows) const;
  // Writes what comes after the rows; call once, after the last file. Throws
  // EInOutError when the file cannot be written.
  void Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quillmere
