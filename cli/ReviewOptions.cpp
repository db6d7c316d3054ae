/*
 * Handles suggesting links in one run and applying the suggestion file in another, along with the
 * batch id. Read checks how the options go together and loads the file for --apply. It tests the
 * job's mode and marking, so these must be set before, and it must run before listing moves the
 * current folder. Apply then lays the loaded settings over the job and returns the filter to list
 * with, so it belongs before the listing.
 */
#include "ReviewOptions.h"

#include "engine/BatchId.h"
#include "engine/EInOutError.h"
#include "engine/review/SuggestionFile.h"
#include "engine/base/FilePath.h"

namespace {

// `path` taken from the folder the command started in (listing the source folder
// moves the current folder later).
std::string Absolute(const std::string& path) {
  // Read sends both paths through here even when neither option was given; an empty one stays
  // empty and is not turned into a path.
  if (path.empty() || path[0] == '/') return path;
  return quillmere::JoinPath(quillmere::CurrentFolder(), path);
}

bool Given(const CLI::App& app, const std::string& name) {
  const CLI::Option* option = app.get_option_no_throw(name);
  return option != nullptr && option->count() > 0;
}

}  // namespace

ReviewOptions::ReviewOptions(CLI::App& app) : app_(app) {
  app.add_option("--suggest", suggestPath_, "write every occurrence a clean run considers to FILE")->type_name("FILE");
  app.add_option("--apply", applyPath_, "write exactly the links FILE marks link")->type_name("FILE");
  app.add_option("--batch", batch_, "the batch id to stamp, or the one batch --unlink takes out")->type_name("ID");
}

void ReviewOptions::Read(const quillmere::ConversionJob& job) {
  const bool suggesting = Given(app_, "--suggest"), applying = Given(app_, "--apply");
  if (suggesting && suggestPath_.empty()) throw CLI::ValidationError("--suggest needs a file name");
  if (applying && applyPath_.empty()) throw CLI::ValidationError("--apply needs a file name");
  suggestPath_ = Absolute(suggestPath_);
  applyPath_ = Absolute(applyPath_);
  if (suggesting && applying) throw CLI::ValidationError("--suggest and --apply are two steps; give one of them");
  for (const char* other : {"--write-plan", "--plan"}) {
    if ((suggesting || applying) && Given(app_, other)) {
      throw CLI::ValidationError(std::string(suggesting ? "--suggest" : "--apply") + " takes no " + other);
    }
  }
  // Classic is the mode when no --mode is typed, so --suggest alone ends here as well.
  if (suggesting && job.options.mode != quillmere::LinkingMode::kClean) {
    throw CLI::ValidationError("--suggest needs --mode clean: only the clean mode decides occurrence by occurrence");
  }
  if (applying) {
    // The suggestions were made with settings that decide every byte besides the links.
    for (const char* setting : {"--keywords", "--urls", "--filter", "--html", "--new-window", "--hide-status",
                                "--body-only", "--line-breaks", "--seed", "--mode", "--unlink", "--recursive",
                                "--exclude", "--copy-others", "--whole-words", "--ignore-case", "--max-per-keyword",
                                "--max-per-url", "--max-per-file", "--pair-urls", "--skip-elements", "--nofollow",
                                "--no-mark", "--variants", "--plurals", "--link-pages", "--ambiguous",
                                "--min-name-length", "--stop-words", "--max-links-to-page"}) {
      // Given looks at the option, not its spelling: --no-html counts as a use of --html and -k as
      // a use of --keywords, so both are refused.
      if (Given(app_, setting)) {
        throw CLI::ValidationError(std::string("--apply takes its settings from ") + applyPath_ + "; it takes no " +
                                   setting);
      }
    }
  }
  if (Given(app_, "--batch")) {
    if (!quillmere::IsBatchId(batch_)) {
      throw CLI::ValidationError("--batch must be a batch id of letters, digits, \"-\", \"_\", \".\" and \":\" (at most 64), not \"" +
                                 batch_ + "\"");
    }
    // --apply has to be exempt: it refuses --mode, so the job still says classic here, and the
    // real mode arrives only with the file's options in Apply.
    if (!applying && job.options.mode == quillmere::LinkingMode::kClassic) {
      throw CLI::ValidationError("--batch needs --mode clean, --unlink or --apply: classic links carry no batch");
    }
    // Only clean runs are tested, since --unlink writes no links that could go unmarked.
    if (job.options.mode == quillmere::LinkingMode::kClean && !job.options.markLinks) {
      throw CLI::ValidationError("--batch and --no-mark: links without a mark carry no batch");
    }
  }
  if (applying) {
    try {
      // Loading the file here, before the run starts, makes an unusable one a usage error.
      applied_ = quillmere::ReadSuggestions(applyPath_, true);
    } catch (const quillmere::EInOutError& e) {
      throw CLI::ValidationError(std::string("cannot use the suggestion file: ") + e.what() +
                                 (e.Where().empty() ? "" : " (" + e.Where() + ")"));
    }
  }
}

std::string ReviewOptions::Apply(quillmere::ConversionJob& job, const std::string& filter) const {
  // Set before the early return because a clean or --unlink run without a suggestion file takes
  // --batch too.
  job.batch = batch_;
  if (!applied_) return filter;
  job.options = applied_->options;
  job.seed = applied_->seed;
  // A typed id wins over the file's: with "b1" in the file, --batch b2 gives "b2", and no --batch
  // gives "b1".
  if (job.batch.empty()) job.batch = applied_->batch;
  // A file that holds no filter leaves the caller's in force.
  return applied_->filter.empty() ? filter : applied_->filter;
}
