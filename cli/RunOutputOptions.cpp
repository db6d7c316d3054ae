/*
 * Binds the output switches to members that the parser fills.
 */
#include "RunOutputOptions.h"

#include <unistd.h>

// The terminal test gives only the default; --progress or --no-progress overwrites it during
// parsing.
RunOutputOptions::RunOutputOptions(CLI::App& app) : showProgress_(::isatty(STDERR_FILENO) == 1) {
  app.add_flag("--dry-run", dryRun_, "convert everything but write nothing");
  reportOption_ = app.add_option("--report", reportPath_, "write what the run did to FILE")->type_name("FILE");
  app.add_flag("--progress,!--no-progress", showProgress_, "progress line on standard error");
}

void RunOutputOptions::Read() const {
  // count() tells --report "" from no --report at all.
  if (reportPath_.empty() && reportOption_->count() > 0) throw CLI::ValidationError("--report needs a file name");
}
