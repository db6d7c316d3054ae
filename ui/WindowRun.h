#pragma once
// A conversion started from the window. First the checks (RunCheckBoxes.h). Then the run
// goes on a thread of its own while the window keeps painting and takes no input; a
// progress dialog comes up when it lasts longer than half a second, and closing the
// window cancels the run as the dialog's Cancel does. The end is a message box:
// "Operation Accomplished!" with details, "Conversion cancelled: i of N files
// converted.", or the error box, which says where it happened and which files were
// finished before.

#include <QString>
#include <QWidget>

#include <string>

#include "engine/ConversionJob.h"

// How long a run goes before its progress dialog appears.
inline constexpr int kProgressDialogDelayMs = 500;

// Runs `job` for `window`, whose file list was made with `filter`; returns when the end
// box has been confirmed, or at once when the checks keep it from starting.
void RunInWindow(QWidget* window, const quillmere::ConversionJob& job, const std::string& filter);
