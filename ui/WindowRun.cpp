/*
 * Takes a job through checks, threaded run and end box; the choice of end box sits in ShowRunEnd,
 * so a run started elsewhere can finish the same way.
 */
#include "WindowRun.h"

#include "MessageBoxes.h"
#include "RunCheckBoxes.h"
#include "engine/ConversionRun.h"
#include "engine/RunReport.h"

void RunInWindow(QWidget* window, const quillmere::ConversionJob& job, const std::string& filter) {
  if (!ClearedToRun(job, filter)) return;
  const ThreadedRunEnd end =
      RunOnThread(window, job.fileNames,
                  [&job](quillmere::RunReporter& reporter, const quillmere::RunControl& control,
                         quillmere::RunSummary& summary) { quillmere::ConversionRun(job, reporter, control, summary); });
  // The details are built however the run ended, before ShowRunEnd looks at the end; a cancelled
  // run drops them.
  ShowRunEnd(end, QString::fromStdString(quillmere::RunDetailsText(job, end.summary)));
}

void ShowRunEnd(const ThreadedRunEnd& end, const QString& details) {
  // Failure is tested first, so it wins over a cancelled end.
  if (end.failure) {
    ShowFailure(end.failure, details);
    return;
  }
  if (end.summary.end == quillmere::RunSummary::End::kCancelled) {
    // With 3 entries in `files` and a `fileCount` of 10 this reads "3 of 10 files converted."
    ShowMessageBox(QStringLiteral("Conversion cancelled: %1 of %2 files converted.")
                       .arg(end.summary.files.size())
                       .arg(end.summary.fileCount));
    return;
  }
  ShowMessageBox(QString::fromStdString(end.message), details);
}
