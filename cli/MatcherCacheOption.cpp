/*
 * Gives the job the default folder for compiled keyword lists; with --no-cache the job's folder
 * setting stays untouched.
 */
#include "MatcherCacheOption.h"

#include "engine/ConversionJob.h"

MatcherCacheOption::MatcherCacheOption(CLI::App& app) {
  app.add_flag("--no-cache", noCache_, "compile the keyword list anew");
}

void MatcherCacheOption::Apply(quillmere::ConversionJob& job) const {
  if (!noCache_) job.matcherCacheFolder = quillmere::DefaultMatcherCacheFolder();
}
