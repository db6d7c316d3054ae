#pragma once
// A clean conversion with its links reviewed before anything is written. First the
// checks, as for any run (RunCheckBoxes.h); then the run finds every occurrence without
// writing, behind the progress dialog; then the "Review links" dialog (ReviewLinksDialog.h).
// "Write N links" writes exactly the rows ticked there, behind the progress dialog, and
// ends as a run does (WindowRun.h); Cancel writes nothing. Files changed between the two
// steps are left unconverted, and the end message names them.

#include <string>

#include "engine/ConversionJob.h"

class QWidget;

// Reviews and writes the clean run `job` for `window`, whose file list was made with
// `filter`; returns when the end box has been confirmed or the review cancelled.
void ReviewInWindow(QWidget* window, const quillmere::ConversionJob& job, const std::string& filter);
