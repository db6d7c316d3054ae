#pragma once
// Review before writing and batches on the command line: --suggest FILE (a clean run's
// every considered occurrence, written to FILE instead of converting), --apply FILE
// (writes exactly the rows of FILE marked link, with FILE's settings) and --batch ID
// (the batch id a clean run stamps, or the one batch --unlink takes out).

#include <CLI/CLI.hpp>

#include <optional>
#include <string>

#include "engine/ConversionJob.h"
#include "engine/review/Suggestion.h"

class ReviewOptions {
 public:
  // Declares --suggest, --apply and --batch on `app`.
  explicit ReviewOptions(CLI::App& app);

  // After parsing, with the job's mode known: checks the combinations and reads the
  // suggestion file of --apply. Throws CLI::ValidationError for --suggest without clean
  // mode, --apply with settings of its own (they come from the file), --batch where no
  // batch is stamped or taken out, an id that cannot be one, and a suggestion file that
  // cannot be read or is not one.
  void Read(const quillmere::ConversionJob& job);

  bool Suggesting() const { return !suggestPath_.empty(); }
  bool Applying() const { return applied_.has_value(); }
  const std::string& SuggestPath() const { return suggestPath_; }
  // With --apply: the suggestions read.
  const quillmere::LinkSuggestions& Applied() const { return *applied_; }

  // Sets the job's batch (--batch), and with --apply the file's settings (options, seed
  // and batch unless --batch gives one). Returns the file filter to list the source
  // folder with: the file's with --apply, `filter` otherwise.
  std::string Apply(quillmere::ConversionJob& job, const std::string& filter) const;

 private:
  CLI::App& app_;
  std::string suggestPath_;
  std::string applyPath_;
  std::string batch_;
  std::optional<quillmere::LinkSuggestions> applied_;
};
