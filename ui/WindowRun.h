#pragma once
// A conversion started from the window. First the checks: when something looks wrong,
// one question box lists it all ("Convert anyway?", No by default). Then the run goes on
// a thread of its own while the window keeps painting and takes no input; a progress
// dialog comes up when it lasts longer than half a second. The end is a message box:
// "Operation Accomplished!" with details, "Conversion cancelled: i of N files
// converted.", or the error box, which says where it happened and which files were
// finished before.

#include <QString>
#include <QWidget>

#include <string>
#include <vector>

#include "engine/ConversionJob.h"
#include "engine/RunChecks.h"

// How long a run goes before its progress dialog appears.
inline constexpr int kProgressDialogDelayMs = 500;

// Runs `job` for `window`, whose file list was made with `filter`; returns when the end
// box has been confirmed, or at once when the user answers No.
void RunInWindow(QWidget* window, const quillmere::ConversionJob& job, const std::string& filter);

// The question box for `findings` (not empty): the text lists each finding and asks
// "Convert anyway?"; the advice says what could be done instead, when there is advice.
struct RunQuestion {
  QString text;
  QString advice;
};
RunQuestion QuestionFor(const std::vector<quillmere::RunFinding>& findings);
