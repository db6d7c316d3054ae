#pragma once
// What the command line shows and writes while a run goes: the end message and the
// warnings, the progress line on standard error, and the report, its CSV rows written as
// files finish and its JSON when the run is over. A report on standard output sends the
// end message to standard error, out of its way.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <stop_token>
#include <string>

#include "ProgressLine.h"
#include "RunOutputOptions.h"
#include "engine/ConversionJob.h"
#include "engine/ConversionRun.h"
#include "engine/RunReport.h"
#include "engine/RunSummary.h"
#include "engine/review/ReviewRun.h"

class RunOutput : public quillmere::RunReporter {
 public:
  explicit RunOutput(const RunOutputOptions& options) : options_(options) {}

  // Before the run: opens the report file, emptying it, and starts the CSV rows of
  // `job`, which must outlive this. Throws CLI::ValidationError when the file cannot be
  // opened for writing.
  void Open(const quillmere::ConversionJob& job);

  // After a run that suggested links into a file (--suggest): what it wrote, which the
  // end of the run tells.
  void Suggested(const quillmere::SuggestionCount& count) { suggested_ = count; }

  // How the run is to go: stopped by `stop`, dry or not, keeping its links for the CSV
  // report.
  quillmere::RunControl Control(std::stop_token stop) const;

  void ShowMessage(const std::string& message) override;
  void ShowWarning(const std::string& message) override;
  void SiteKnown(const std::shared_ptr<const quillmere::SiteMap>& site) override;
  void RunStarted(std::size_t fileCount, std::uint64_t totalBytes) override;
  void FileStarted(std::size_t file, std::uint64_t bytes) override;
  void FileProgress(std::size_t file, std::uint64_t bytesRead) override;
  void FileFinished(const quillmere::FileTally& file, std::span<const quillmere::LinkRecord> links) override;

  // Takes the progress line away, before a message of the caller's.
  void ClearProgress();

  // Once the conversion has returned: takes the progress line away and, after a dry run
  // that went to its end, prints its totals; after suggestions, how many; after a clean
  // run that wrote marked links, its batch id; and the files a run refused.
  void RunEnded(const quillmere::RunSummary& summary);

  // Once the run is over, whichever way it ended: writes the JSON report and flushes the
  // report. Returns false when the report could not be written in full.
  bool Finish(const quillmere::ConversionJob& job, const quillmere::RunSummary& summary);

 private:
  bool ReportToStandardOutput() const { return options_.ReportPath() == "-"; }
  bool JsonReport() const;
  std::ostream& Messages() const;

  const RunOutputOptions& options_;
  std::ofstream reportFile_;
  std::ostream* report_ = nullptr;
  std::optional<quillmere::CsvLinkReport> links_;
  std::optional<ProgressLine> progress_;
  const quillmere::ConversionJob* job_ = nullptr;
  std::optional<quillmere::SuggestionCount> suggested_;
};
