#pragma once
// A conversion started from the window. First the checks (RunCheckBoxes.h). Then the run
// goes on a thread of its own behind the progress dialog (ThreadedRun.h). The end is a
// message box: "Operation Accomplished!" with details, "Conversion cancelled: i of N
// files converted.", or the error box, which says where it happened and which files
// were finished before.

#include <string>

#include "ThreadedRun.h"
#include "engine/ConversionJob.h"

// Runs `job` for `window`, whose file list was made with `filter`; returns when the end
// box has been confirmed, or at once when the checks keep it from starting.
void RunInWindow(QWidget* window, const quillmere::ConversionJob& job, const std::string& filter);

// The end box of a run of `job` (`details` from the job the run was given).
void ShowRunEnd(const ThreadedRunEnd& end, const QString& details);
