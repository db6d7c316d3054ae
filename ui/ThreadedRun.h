#pragma once
// A piece of a run's work (a conversion, finding the links to review, writing reviewed
// links) on a thread of its own while the window keeps painting and takes no input. A
// progress dialog comes up when it lasts longer than half a second; its Cancel, and
// closing the window, stop the work through the run's stop token.

#include <QWidget>

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "engine/ConversionRun.h"
#include "engine/RunSummary.h"

// How long a run goes before its progress dialog appears.
inline constexpr int kProgressDialogDelayMs = 500;

// The work: told to `reporter` and stopped by `control` as ConversionRun is, filling
// `summary`.
using ThreadedWork =
    std::function<void(quillmere::RunReporter& reporter, const quillmere::RunControl& control,
                       quillmere::RunSummary& summary)>;

// What the work left behind.
struct ThreadedRunEnd {
  quillmere::RunSummary summary;
  std::exception_ptr failure;  // what it threw, if anything
  std::string message;         // what it said at its end (RunReporter::ShowMessage)
};

// Runs `work` for `window` over the files `fileNames` (the job's, named in the
// progress dialog) and returns when it has ended.
ThreadedRunEnd RunOnThread(QWidget* window, const std::vector<std::string>& fileNames, const ThreadedWork& work);

// The error box for a failure (the place it happened on its second line, `details`
// behind "Show Details...").
void ShowFailure(const std::exception_ptr& failure, const QString& details);
