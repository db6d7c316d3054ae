/*
 * Sorts a job's files into those whose sniffed kind the job's mode converts and those it leaves
 * alone, and keeps a narrowed copy of the job only when some are left out.
 */
#include "engine/run/TextFiles.h"

#include "engine/base/FilePath.h"
#include "engine/run/FileKind.h"

namespace quillmere {

TextFiles::TextFiles(const ConversionJob& job) : job_(job) {
  std::vector<std::size_t> text;
  for (std::size_t i = 0; i < job.fileNames.size(); ++i) {
    FileSniff sniff = SniffFile(JoinPath(job.sourceFolder, job.fileNames[i]));
    if (Converts(sniff.kind, job.options.mode)) {
      text.push_back(i);
    } else {
      skipped_.push_back({i, job.fileNames[i], std::move(sniff.what)});
    }
  }
  // The common case, every file text, copies nothing (a job holds the whole keyword list).
  if (skipped_.empty()) return;
  ConversionJob narrowed = job;
  narrowed.fileNames.clear();
  narrowed.startStates.clear();
  for (const std::size_t i : text) {
    narrowed.fileNames.push_back(job.fileNames[i]);
    // Start states may be fewer than files. The indices ascend, so the states kept still match the
    // first names.
    if (i < job.startStates.size()) narrowed.startStates.push_back(job.startStates[i]);
  }
  narrowed_ = std::move(narrowed);
  positions_ = std::move(text);
}

}  // namespace quillmere
