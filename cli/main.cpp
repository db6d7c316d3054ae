// quillmere-cli: one conversion run without a window, for scripts, batches and
// benchmarks. It builds the same source file list and job as the window and calls the
// same run.

#include <CLI/CLI.hpp>

#include <chrono>
#include <clocale>
#include <ctime>
#include <exception>
#include <optional>
#include <stop_token>
#include <string>

#include "CancelOnSignals.h"
#include "ExitStatus.h"
#include "FolderOptions.h"
#include "JobOptions.h"
#include "LinkingModeOptions.h"
#include "MatcherCacheOption.h"
#include "PlanOptions.h"
#include "RunOutput.h"
#include "RunOutputOptions.h"
#include "ReviewOptions.h"
#include "TreeOptions.h"
#include "Usage.h"
#include "engine/BatchId.h"
#include "engine/ConversionJob.h"
#include "engine/ConversionRun.h"
#include "engine/review/ReviewRun.h"
#include "engine/RunChecks.h"
#include "engine/RunSummary.h"
#include "engine/SiteMap.h"

int main(int argc, char** argv) {
  // Names sort by the user's locale, as in the window.
  std::setlocale(LC_ALL, "");

  CLI::App app{"", "quillmere-cli"};
  UseFixedUsage(app);
  // CLI11 checks the options in the order they are declared here, so this order decides
  // which of several mistakes is reported.
  JobOptions jobOptions(app);
  const TreeOptions treeOptions(app);
  const LinkingModeOptions linkingMode(app);
  const MatcherCacheOption matcherCache(app);
  PlanOptions plan(app);
  const RunOutputOptions outputOptions(app);
  ReviewOptions review(app);
  const FolderOptions folders(app);
  app.set_version_flag("--version", std::string("quillmere-cli ") + QUILLMERE_VERSION);

  // Parse: a mistake on the command line converts nothing.
  quillmere::ConversionJob job;
  std::stop_token stop;
  RunOutput output(outputOptions);
  try {
    app.parse(argc, argv);
    jobOptions.Read(job);
    linkingMode.Apply(job.options, jobOptions.ListsGiven());
    treeOptions.Apply(job.options);
    plan.Read();
    outputOptions.Read();
    review.Read(job);
    jobOptions.UseFilter(review.Apply(job, jobOptions.Filter()));
    // The report names the keywords and URLs of the rows to link.
    if (review.Applying()) job = quillmere::ApplyingJob(review.Applied(), job);
    matcherCache.Apply(job);
    // A folder the run cannot use ends it here, before the report or any output is
    // written.
    const std::string refused = folders.Prepare(jobOptions.SourceFolder(), jobOptions.DestinationFolder(),
                                                outputOptions.DryRun() || review.Suggesting());
    if (!refused.empty()) return FolderRefusedExit(refused);
    // From here on, Ctrl-C asks the run to stop; no thread has started yet.
    stop = CancelOnSignals();
    output.Open(job);
  } catch (const CLI::Error& e) {
    return CommandLineExit(app, e);
  }

  // Build the job from the files it finds, and run it.
  quillmere::RunSummary summary;
  int exitCode = kExitDone;
  std::string doing;  // what the program was doing, for an error that does not say it
  try {
    jobOptions.ListFiles(job, doing);
    plan.Apply(job);
    // Pages linked to each other go by the names read from them (a plan brings its own),
    // which the report needs too; applied suggestions bring their links between pages
    // as rows.
    if (job.options.linkPages && job.options.mode == quillmere::LinkingMode::kClean && !job.site &&
        !review.Applying()) {
      doing = "reading the names of the pages in " + job.sourceFolder;
      job.site = quillmere::ReadSiteMap(job);
      doing.clear();
    }
    if (!plan.WritePlanInstead(job)) {
      // Mistakes a user would want to hear about; scripts rely on the run going on.
      for (const quillmere::RunFinding& finding :
           quillmere::CheckBeforeRun(job, jobOptions.Filter(), jobOptions.LeftInSubfolders(job))) {
        // The folders were checked before listing; one that changed since still stops.
        if (finding.Stops()) return FolderRefusedExit(finding.message);
        output.ShowWarning(finding.message);
      }
      if (review.Suggesting()) {
        // The file's first line names the seed and the batch, so both are fixed now.
        if (!job.seed) {
          job.seed = static_cast<std::uint32_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
        }
        if (job.batch.empty() && job.options.markLinks) job.batch = quillmere::MakeBatchId(std::time(nullptr), *job.seed);
        output.Suggested(quillmere::SuggestLinksToFile(job, jobOptions.Filter(), review.SuggestPath(), output,
                                                       output.Control(stop), summary));
      } else if (review.Applying()) {
        quillmere::ApplySuggestions(review.Applied(), job, output, output.Control(stop), summary);
      } else {
        quillmere::ConversionRun(job, output, output.Control(stop), summary);
      }
      output.RunEnded(summary);
      exitCode = RunEndedExit(summary);
    }
  } catch (const CLI::ValidationError& e) {
    // A plan that does not fit the run, found once the files are listed.
    return CommandLineExit(app, e);
  } catch (const std::exception& e) {
    output.ClearProgress();
    exitCode = RunFailedExit(e, doing, summary);
  }

  // Report what the run did, whichever way it ended.
  return output.Finish(job, summary) ? exitCode : ReportFailedExit(exitCode, outputOptions.ReportPath());
}
