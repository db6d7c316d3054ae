#pragma once
// The files of a job that a run converts: the text its mode reads (FileKind), in list
// order, as a job of their own, and the others with the reason each is left alone. A run converts
// the text job exactly as it would a job that listed only those files, so skipping a
// file changes no byte of the others.

#include <cstddef>
#include <optional>
#include <vector>

#include "engine/ConversionJob.h"
#include "engine/RunSummary.h"

namespace quillmere {

class TextFiles {
 public:
  // Reads the first block of every file of `job` (SniffFile); `job` must outlive this.
  explicit TextFiles(const ConversionJob& job);

  // The job with only the text files (and their start states, if the job has any): the
  // given job itself when every file is text.
  const ConversionJob& Job() const { return narrowed_ ? *narrowed_ : job_; }
  // The position in the given job of file `i` of Job().
  std::size_t Original(std::size_t i) const { return narrowed_ ? positions_[i] : i; }
  // The files left out, in list order.
  const std::vector<SkippedFile>& Skipped() const { return skipped_; }

 private:
  const ConversionJob& job_;
  std::optional<ConversionJob> narrowed_;
  std::vector<std::size_t> positions_;
  std::vector<SkippedFile> skipped_;
};

}  // namespace quillmere
