#pragma once
// What a run shows and writes besides the converted files: --dry-run (the totals instead
// of the files), --report FILE (what the run did, as JSON or CSV) and --progress (a
// progress line on standard error).

#include <CLI/CLI.hpp>

#include <string>

class RunOutputOptions {
 public:
  // Declares --dry-run, --report and --progress on `app`.
  explicit RunOutputOptions(CLI::App& app);

  // After parsing: throws CLI::ValidationError for --report without a file name.
  void Read() const;

  bool DryRun() const { return dryRun_; }
  // The report's file name: "" for none, "-" for standard output.
  const std::string& ReportPath() const { return reportPath_; }
  bool ShowProgress() const { return showProgress_; }

 private:
  bool dryRun_ = false;
  std::string reportPath_;
  bool showProgress_;
  CLI::Option* reportOption_;
};
