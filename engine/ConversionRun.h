#pragma once
// The batch behind "Start Conversion": every file of the job, in order, read, linked and
// written to the destination folder; then the end message.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stop_token>
#include <string>

#include "engine/ConversionJob.h"
#include "engine/RunSummary.h"

namespace quillmere {

class SuggestionSink;  // engine/review/SuggestionSink.h

// How a run tells its caller that it has finished. The window shows a message box and
// returns when the user confirms it; the command line prints the message.
class RunReporter {
 public:
  virtual ~RunReporter() = default;
  virtual void ShowMessage(const std::string& message) = 0;
  // Something the user should know that does not stop the run (such as keywords that
  // cannot be linked). Said at most once per run for each kind of finding.
  virtual void ShowWarning(const std::string& message) = 0;

  // Once, before the first file, in a run that links its pages to each other: the
  // site's pages and the names it links them by, read from the pages or given by the job.
  virtual void SiteKnown(const std::shared_ptr<const SiteMap>& /*site*/) {}

  // Progress, for a bar and a time estimate; each does nothing unless overridden. The
  // calls never overlap, but they may come from threads other than the one that called
  // ConversionRun, so an override that touches a window must hand over to its thread.
  //
  // Once, before the keyword list is prepared: how many files will be converted (the
  // job's files less those skipped as not text) and their sizes.
  virtual void RunStarted(std::size_t /*fileCount*/, std::uint64_t /*totalBytes*/) {}
  // File number `file` of the job's list is being converted; `bytes` is its size. Files converted side by
  // side start out of order.
  virtual void FileStarted(std::size_t /*file*/, std::uint64_t /*bytes*/) {}
  // After each block of a file, and each megabyte or so of work inside a long line: bytes so far.
  virtual void FileProgress(std::size_t /*file*/, std::uint64_t /*bytesRead*/) {}
  // A file's output is complete under its name, in list order. `links` holds each link
  // when the run keeps them (RunControl::keepLinks), and is empty otherwise.
  virtual void FileFinished(const FileTally& /*file*/, std::span<const LinkRecord> /*links*/) {}
};

inline constexpr const char* kRunFinishedMessage = "Operation Accomplished!";

// What the caller decides about a run besides the job.
struct RunControl {
  // A stop ends the run at the next block, keyword or file, or within a megabyte of work in
  // a long line: finished outputs stay complete, the file in hand leaves nothing, later
  // files are untouched. A stopped run returns normally (RunSummary::End::kCancelled).
  std::stop_token stop;
  // Everything but writing: each output is counted instead of created, so nothing is
  // created in the destination; a destination that a real run could not write to still
  // fails as it would.
  bool dryRun = false;
  // Hand every link to RunReporter::FileFinished (costs memory per link of a file).
  bool keepLinks = false;
  // A clean run, when set: keep every occurrence considered, with its decision and
  // reason, and hand each file's to this sink (costs memory per occurrence of a file, and
  // a hash of each file). Not owned; it must outlive the run.
  SuggestionSink* suggest = nullptr;
};

// Converts every text file of `job` and reports kRunFinishedMessage. A file whose first
// block holds a NUL byte or starts like an image, archive, program, font or recording,
// or that is UTF-16 or UTF-32 text, is never converted in any mode: nothing is written
// for it, it is listed in RunSummary::skipped, and the others are converted exactly as
// in a job without it. The first failure (in
// list order) ends the run with an EInOutError: no later file's output is written,
// outputs finished before it stay, and the file in hand leaves nothing half-written
// under its output name. Independent files may be converted on several threads; the
// bytes are those of a run that takes them one by one.
//
// A tree run's outputs go to the same folders under the destination, created as the
// first file goes there (never the destination itself). The job's otherFiles are then
// copied unchanged, under the same rules, except one that a converted file's output
// stands for (said in a warning).
//
// `summary` is filled as files finish, so it is valid after a failure too.
void ConversionRun(const ConversionJob& job, RunReporter& reporter, const RunControl& control,
                   RunSummary& summary);

// The same, returning the summary.
RunSummary ConversionRun(const ConversionJob& job, RunReporter& reporter, const RunControl& control = {});

}  // namespace quillmere
