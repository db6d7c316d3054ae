#pragma once
// The batch behind "Start Conversion": every file of the job, in order, read, linked and
// written to the destination folder; then the end message.

#include <string>

#include "engine/ConversionJob.h"

namespace quillmere {

// How a run tells its caller that it has finished. The window shows a message box and
// returns when the user confirms it; the command line prints the message.
class RunReporter {
 public:
  virtual ~RunReporter() = default;
  virtual void ShowMessage(const std::string& message) = 0;
  // Something the user should know that does not stop the run (such as keywords that
  // cannot be linked). Said at most once per run for each kind of finding.
  virtual void ShowWarning(const std::string& message) = 0;
};

inline constexpr const char* kRunFinishedMessage = "Operation Accomplished!";

// Converts every file of `job` and reports kRunFinishedMessage. The first failure (in
// list order) ends the run with an EInOutError: no later file's output is written,
// outputs finished before it stay, and the file in hand leaves nothing half-written
// under its output name. Independent files may be converted on several threads; the
// bytes are those of a run that takes them one by one.
void ConversionRun(const ConversionJob& job, RunReporter& reporter);

}  // namespace quillmere
