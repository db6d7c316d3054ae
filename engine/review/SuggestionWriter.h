#pragma once
// A suggestion file written as a run makes its suggestions, file by file, keeping no
// row in memory (SuggestionFile.h gives the file's layout).

#include <memory>
#include <ostream>
#include <span>
#include <string>

#include "engine/review/SuggestedRows.h"
#include "engine/review/Suggestion.h"
#include "engine/review/SuggestionFormat.h"

namespace quillmere {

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
