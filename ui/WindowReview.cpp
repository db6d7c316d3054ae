/*
 * Finds links and writes them in two threaded passes that share one LinkSuggestions object: the
 * first pass fills it, the dialog is opened on it, and the second hands it to ApplySuggestions.
 * The order is therefore fixed. Refused checks, a failed or cancelled search, or a dialog not
 * accepted each return before the second pass starts.
 */
#include "WindowReview.h"

#include <QFile>
#include <QStringList>

#include "MessageBoxes.h"
#include "ReviewLinksDialog.h"
#include "RunCheckBoxes.h"
#include "ThreadedRun.h"
#include "WindowRun.h"
#include "engine/review/ReviewRun.h"
#include "engine/RunReport.h"

void ReviewInWindow(QWidget* window, const quillmere::ConversionJob& job, const std::string& filter) {
  if (!ClearedToRun(job, filter)) return;

  // Both lambdas hold this by reference, so it has to outlive both runs.
  quillmere::LinkSuggestions suggestions;
  const ThreadedRunEnd found = RunOnThread(
      window, job.fileNames,
      [&](quillmere::RunReporter& reporter, const quillmere::RunControl& control, quillmere::RunSummary& summary) {
        suggestions = quillmere::SuggestLinks(job, reporter, control, summary);
      });
  if (found.failure) {
    // Nothing was written, so there are no finished files to list.
    ShowFailure(found.failure, {});
    return;
  }
  if (found.summary.end == quillmere::RunSummary::End::kCancelled) {
    ShowMessageBox(QStringLiteral("Conversion cancelled while the links were found: no file written."));
    return;
  }

  {
    // The inner block destroys the dialog before the second run puts up its progress dialog.
    ReviewLinksDialog dialog(suggestions, job, window);
    if (dialog.exec() != QDialog::Accepted) return;
  }

  ThreadedRunEnd written = RunOnThread(
      window, job.fileNames,
      [&](quillmere::RunReporter& reporter, const quillmere::RunControl& control, quillmere::RunSummary& summary) {
        quillmere::ApplySuggestions(suggestions, job, reporter, control, summary);
      });
  // ShowRunEnd shows `message` only when the run neither failed nor was cancelled, so the names
  // are added just then; refused a.txt and b.txt end it with "unconverted: a.txt, b.txt."
  if (!written.failure && written.summary.end != quillmere::RunSummary::End::kCancelled &&
      !written.summary.refused.empty()) {
    QStringList names;
    for (const quillmere::SkippedFile& file : written.summary.refused) {
      names.append(QFile::decodeName(QByteArray::fromStdString(file.name)));
    }
    written.message += "\n\n" + QStringLiteral("Changed since the links were found, so left unconverted: %1.")
                                    .arg(names.join(QStringLiteral(", ")))
                                    .toStdString();
  }
  // The run's keyword and URL lists are those of the rows ticked; its tallies count in them.
  ShowRunEnd(written, QString::fromStdString(
                          quillmere::RunDetailsText(quillmere::ApplyingJob(suggestions, job), written.summary)));
}
