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
};

inline constexpr const char* kRunFinishedMessage = "Operation Accomplished!";

// Converts every file of `job` and reports kRunFinishedMessage. The first failure ends
// the run with an EInOutError: later files are not touched, outputs finished before it
// stay, and the file in hand leaves nothing half-written under its output name.
void ConversionRun(const ConversionJob& job, RunReporter& reporter);

}  // namespace quillmere
