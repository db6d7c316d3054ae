/*
 * Hands the CLI11 app to each option group and, after parsing, lets the groups fill one job in a
 * fixed order before the command is chosen. Preparing the folders draws on the same groups, so it
 * has to follow that reading.
 */
#include "CommandLine.h"

#include "engine/review/ReviewRun.h"

CommandLine::CommandLine(CLI::App& app)
    : jobOptions(app),
      treeOptions(app),
      linkingMode(app),
      matcherCache(app),
      plan(app),
      outputOptions(app),
      review(app),
      folders(app) {}

Command CommandLine::Read(quillmere::ConversionJob& job) {
  jobOptions.Read(job);
  linkingMode.Apply(job.options, jobOptions.ListsGiven());
  treeOptions.Apply(job.options);
  plan.Read();
  outputOptions.Read();
  review.Read(job);
  jobOptions.UseFilter(review.Apply(job, jobOptions.Filter()));
  // The report names the keywords and URLs of the rows to link.
  if (review.Applying()) job = quillmere::ApplyingJob(review.Applied(), job);
  // Applied after the job may have been replaced, so that it acts on the job that is returned.
  matcherCache.Apply(job);
  if (review.Applying()) return Command::kApply;
  if (review.Suggesting()) return Command::kSuggest;
  if (plan.Writing()) return Command::kWritePlan;
  return Command::kConvert;
}

std::string CommandLine::PrepareFolders() const {
  return folders.Prepare(jobOptions.SourceFolder(), jobOptions.DestinationFolder(),
                         outputOptions.DryRun() || review.Suggesting());
}
