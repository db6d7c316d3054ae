#pragma once
// Where a run that suggests (RunControl::suggest) hands each file's considered
// occurrences: the collecting of SuggestLinks, a suggestion file being written, or a
// caller's own. The run calls it from its threads as told below, never after it returns.

#include "engine/RunSummary.h"
#include "engine/review/SuggestedRows.h"
#include "engine/review/Suggestion.h"

namespace quillmere {

class SuggestionSink {
 public:
  virtual ~SuggestionSink() = default;

  // On the thread that converted the file, as soon as it is converted: files converted
  // side by side call it at once and out of order, outside the lock that keeps the
  // reporter's calls apart. A sink may make here what it will keep of the rows
  // (SuggestionWriter::Prepare), so that the threads share that work. Does nothing
  // unless overridden.
  virtual void Prepare(const SuggestedFile& /*suggested*/, SuggestedRows& /*rows*/) {}

  // In list order, just before RunReporter::FileFinished and under the same lock (the
  // calls never overlap): every occurrence the run considered in the file, in page
  // order, and the file with its content hash.
  virtual void Add(const FileTally& file, const SuggestedFile& suggested, const SuggestedRows& rows) = 0;
};

}  // namespace quillmere
