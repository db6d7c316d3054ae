#pragma once
// The two folders of a run, checked before the source folder is listed: a missing or
// unusable folder ends the program before anything is written, except a missing
// destination that --create-destination may create (with its parents).

#include <CLI/CLI.hpp>

#include <string>

class FolderOptions {
 public:
  // Declares --create-destination on `app`.
  explicit FolderOptions(CLI::App& app);

  // Checks `source` and `destination` (absolute) and, when it is missing and
  // --create-destination was given, creates the destination, unless `dryRun`, which
  // creates nothing. Returns "" when the run may go on, otherwise why it may not: one
  // line for the user.
  std::string Prepare(const std::string& source, const std::string& destination, bool dryRun) const;

 private:
  bool createDestination_ = false;
};
