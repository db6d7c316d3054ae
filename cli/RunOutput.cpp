/*
 * Decides at opening time which outputs are on, then lets the run's callbacks feed them. Open sets
 * report_ for a report of either format, links_ for CSV and progress_ for the progress line, and
 * the later methods test these instead of the options. Open therefore comes before Control, which
 * reads links_, and before the run. RunEnded prints the closing messages, and Finish completes the
 * report last.
 */
#include "RunOutput.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstring>
#include <iostream>

void RunOutput::Open(const quillmere::ConversionJob& job) {
  job_ = &job;
  const std::string& path = options_.ReportPath();
  if (ReportToStandardOutput()) {
    report_ = &std::cout;
  } else if (!path.empty()) {
    reportFile_.open(path, std::ios::binary | std::ios::trunc);
    if (!reportFile_) {
      // Copied at once, because building the message allocates memory and may change errno before
      // strerror reads it.
      const int err = errno;
      throw CLI::ValidationError("cannot write report file " + path + ": " + std::strerror(err));
    }
    report_ = &reportFile_;
  }
  // JSON is written whole by Finish from the summary, so links_ stays empty for it, and
  // FileFinished then writes no rows.
  if (report_ && !JsonReport()) links_.emplace(*report_, job);
  if (options_.ShowProgress()) progress_.emplace(stderr);
}

quillmere::RunControl RunOutput::Control(std::stop_token stop) const {
  quillmere::RunControl control;
  control.stop = stop;
  control.dryRun = options_.DryRun();
  control.keepLinks = links_.has_value();
  return control;
}

void RunOutput::ShowMessage(const std::string& message) {
  ClearProgress();
  Messages() << message << std::endl;
}

void RunOutput::ShowWarning(const std::string& message) {
  ClearProgress();
  std::cerr << "quillmere-cli: warning: " << message << std::endl;
}

void RunOutput::SiteKnown(const std::shared_ptr<const quillmere::SiteMap>& site) {
  if (links_) links_->UseSite(site);
}

void RunOutput::RunStarted(std::size_t fileCount, std::uint64_t totalBytes) {
  if (progress_) progress_->RunStarted(fileCount, totalBytes);
}

void RunOutput::FileStarted(std::size_t file, std::uint64_t bytes) {
  if (progress_) progress_->FileStarted(file, bytes);
}

void RunOutput::FileProgress(std::size_t file, std::uint64_t bytesRead) {
  if (progress_) progress_->FileProgress(file, bytesRead);
}

void RunOutput::FileFinished(const quillmere::FileTally& file, std::span<const quillmere::LinkRecord> links) {
  if (links_) {
    // Rows and the progress line may share a terminal.
    if (ReportToStandardOutput()) ClearProgress();
    links_->AddFile(file, links);
  }
  if (progress_) progress_->FileFinished(file.file);
}

void RunOutput::ClearProgress() {
  if (progress_) progress_->Clear();
}

void RunOutput::RunEnded(const quillmere::RunSummary& summary) {
  ClearProgress();
  // A cancelled run gets no totals or batch line, but the files it refused are still listed below.
  const bool ended = summary.end != quillmere::RunSummary::End::kCancelled;
  // Tested before the dry run, so a run with both --suggest and --dry-run tells its suggestions.
  if (suggested_) {
    if (ended) {
      Messages() << "Suggestions: " << suggested_->rows << (suggested_->rows == 1 ? " occurrence, " : " occurrences, ")
                 << suggested_->toLink
                 << " to link, in " << summary.files.size() << (summary.files.size() == 1 ? " file" : " files")
                 << "; nothing was written in the destination." << std::endl;
    }
  } else if (options_.DryRun() && ended) {
    Messages() << "Dry run: " << quillmere::RunTotalsText(summary) << "; nothing was written." << std::endl;
  } else if (ended && !summary.batch.empty() && job_ && job_->options.mode == quillmere::LinkingMode::kClean) {
    Messages() << "Batch: " << summary.batch << " (quillmere-cli --unlink --batch " << summary.batch
               << " takes its links out again)" << std::endl;
  }
  if (!summary.refused.empty()) {
    std::cerr << "quillmere-cli: " << summary.refused.size()
              << (summary.refused.size() == 1 ? " file was" : " files were") << " not converted:" << std::endl;
    for (const quillmere::SkippedFile& file : summary.refused) std::cerr << "  " << file.name << ": " << file.reason << std::endl;
  }
}

bool RunOutput::Finish(const quillmere::ConversionJob& job, const quillmere::RunSummary& summary) {
  if (!report_) return true;
  if (JsonReport()) quillmere::WriteJsonReport(*report_, job, summary);
  // A stream's failure state stays set, so this flush also reports a row that failed to write
  // earlier, such as on a full disk.
  return static_cast<bool>(report_->flush());
}

bool RunOutput::JsonReport() const {
  const std::string& path = options_.ReportPath();
  // The length test keeps size() - 5 from wrapping below zero: "-" has one character, so standard
  // output gets CSV. The comparison is case-sensitive, so "run.JSON" gets CSV too.
  return path.size() >= 5 && path.compare(path.size() - 5, 5, ".json") == 0;
}

std::ostream& RunOutput::Messages() const { return ReportToStandardOutput() ? std::cerr : std::cout; }
