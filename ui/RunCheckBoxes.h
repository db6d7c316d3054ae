#pragma once
// What the window shows for the checks before a run, and whether the run goes ahead.
// A source or destination that cannot be used gets the error box and no run; a missing
// destination is offered to be created; no file to convert is a message, not a question;
// everything else is one question box that lists it all ("Convert anyway?", No by
// default).

#include <QString>

#include <string>
#include <vector>

#include "engine/ConversionJob.h"
#include "engine/RunChecks.h"

// Runs the checks for `job`, whose file list was made with `filter`, shows their boxes
// and creates the destination when the user agrees. True when the run may start.
bool ClearedToRun(const quillmere::ConversionJob& job, const std::string& filter);

// The question box for `findings` (not empty): the text lists each finding and asks
// "Convert anyway?"; the advice says what could be done instead, when there is advice.
struct RunQuestion {
  QString text;
  QString advice;
};
RunQuestion QuestionFor(const std::vector<quillmere::RunFinding>& findings);
