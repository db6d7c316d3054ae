/*
 * Runs a clean conversion in two steps: a dry run that hands each file's rows to a sink, then a
 * run that links only the rows marked link. Both suggesting functions copy the caller's control,
 * force dryRun and put in their own sink, Collecting to keep rows in memory or Writing to stream
 * them into a file. Applying, to a whole run or to one previewed page, starts from the job
 * ApplyingJob builds. The preview bypasses ConversionRun and fits the rows to bytes the caller
 * passes.
 */
#include "engine/review/ReviewRun.h"

#include <cerrno>
#include <climits>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "engine/EInOutError.h"
#include "engine/clean/ChosenLinksConverter.h"
#include "engine/clean/CleanLinker.h"
#include "engine/clean/PageFormats.h"
#include "engine/markdown/MarkdownFormat.h"
#include "engine/review/SuggestionSink.h"
#include "engine/review/SuggestionWriter.h"
#include "engine/run/OutputName.h"

namespace quillmere {
namespace {

// Keeps each file's rows, and passes them on to the caller's sink, if it gave one.
class Collecting : public SuggestionSink {
 public:
  Collecting(SuggestionSink* inner, LinkSuggestions& into) : inner_(inner), into_(into) {}

  void Prepare(const SuggestedFile& suggested, SuggestedRows& rows) override {
    if (inner_) inner_->Prepare(suggested, rows);
  }
  void Add(const FileTally& file, const SuggestedFile& suggested, const SuggestedRows& rows) override {
    into_.files.push_back(suggested);
    rows.AppendTo(into_.rows);
    if (inner_) inner_->Add(file, suggested, rows);
  }

 private:
  SuggestionSink* inner_;
  // Refers to the result SuggestLinks is building, which must outlive the run.
  LinkSuggestions& into_;
};

// Writes each file's rows into a suggestion file as the run hands them over, and counts
// them.
class Writing : public SuggestionSink {
 public:
  explicit Writing(SuggestionWriter& writer) : writer_(writer) {}

  void Prepare(const SuggestedFile& suggested, SuggestedRows& rows) override { writer_.Prepare(suggested, rows); }
  void Add(const FileTally&, const SuggestedFile& suggested, const SuggestedRows& rows) override {
    writer_.AddFile(suggested, rows);
    count_.rows += rows.Size();
    // A row counts as a link when no reason stands against it: reasons kNone, another and kNone
    // add 1, 0 and 1. SuggestedRows::At sets link by the same test.
    for (const SuggestedRows::Row& row : rows.Rows()) count_.toLink += row.reason == SuggestionReason::kNone;
  }
  const SuggestionCount& Count() const { return count_; }

 private:
  SuggestionWriter& writer_;
  SuggestionCount count_;
};

}  // namespace

ConversionJob ApplyingJob(const LinkSuggestions& suggestions, const ConversionJob& job) {
  ConversionJob applied = job;
  applied.options = suggestions.options;
  // Set after the options are copied, since that copy would overwrite it.
  applied.options.mode = LinkingMode::kClean;
  if (applied.batch.empty()) applied.batch = suggestions.batch;
  applied.seed = suggestions.seed;
  applied.keywords.clear();
  applied.urls.clear();
  // Views into the suggestions' own strings, which outlive both sets. Keywords and URLs are
  // deduplicated separately, so the two lists do not run in parallel: linked rows a/x, b/x and a/y
  // give keywords a, b and URLs x, y.
  std::unordered_set<std::string_view> keywords, urls;
  for (const Suggestion& row : suggestions.rows) {
    if (!row.link) continue;
    if (keywords.insert(row.keyword).second) applied.keywords.push_back(row.keyword);
    if (urls.insert(row.url).second) applied.urls.push_back(row.url);
  }
  // Start states belong to the run they were worked out for. ApplySuggestions sets chosenLinks
  // after this call, because the reset here would drop it.
  applied.startStates.clear();
  applied.chosenLinks.reset();
  // Links between the pages are rows like any other: the site's names are not read again,
  // so nothing decides those links anew.
  applied.site.reset();
  return applied;
}

LinkSuggestions SuggestLinks(const ConversionJob& job, RunReporter& reporter, const RunControl& control,
                             RunSummary& summary) {
  if (job.options.mode != LinkingMode::kClean) {
    throw EInOutError(EINVAL, "Links are suggested in clean mode only");
  }
  LinkSuggestions suggestions;
  suggestions.options = job.options;
  Collecting collecting(control.suggest, suggestions);
  RunControl suggesting = control;
  suggesting.dryRun = true;
  suggesting.suggest = &collecting;
  ConversionRun(job, reporter, suggesting, summary);
  // Read only after the run, since the job may leave the seed or batch for the run to settle.
  suggestions.seed = summary.seed;
  suggestions.batch = summary.batch;
  return suggestions;
}

SuggestionCount SuggestLinksToFile(const ConversionJob& job, const std::string& filter, const std::string& path,
                                   RunReporter& reporter, const RunControl& control, RunSummary& summary) {
  if (job.options.mode != LinkingMode::kClean) {
    throw EInOutError(EINVAL, "Links are suggested in clean mode only");
  }
  if (!job.seed) throw EInOutError(EINVAL, "Links are suggested into a file with a seed chosen beforehand");
  LinkSuggestions settings;
  settings.options = job.options;
  settings.filter = filter;
  settings.seed = *job.seed;
  settings.batch = job.batch;
  // The writer takes the settings before the run starts, so nothing the run decides could still
  // reach them.
  SuggestionWriter writer(path, settings);
  Writing writing(writer);
  RunControl suggesting = control;
  suggesting.dryRun = true;
  suggesting.suggest = &writing;
  ConversionRun(job, reporter, suggesting, summary);
  // A cancelled run leaves no suggestion file: its rows would stop part way.
  if (summary.end == RunSummary::End::kFinished) writer.Finish();
  return writing.Count();
}

void ApplySuggestions(const LinkSuggestions& suggestions, const ConversionJob& job, RunReporter& reporter,
                      const RunControl& control, RunSummary& summary) {
  ConversionJob applied = ApplyingJob(suggestions, job);
  // Not owned: the suggestions outlive the run.
  applied.chosenLinks = std::shared_ptr<const LinkSuggestions>(std::shared_ptr<const LinkSuggestions>(), &suggestions);
  ConversionRun(applied, reporter, control, summary);
  // Files the suggestions were made for that the run does not have any more.
  const std::unordered_set<std::string_view> present(job.fileNames.begin(), job.fileNames.end());
  // A missing file with an entry and three link rows is still refused once.
  std::unordered_set<std::string_view> named;
  auto gone = [&](const std::string& name) {
    if (!present.contains(name) && named.insert(name).second) {
      // The index is one past the last file, 5 for a job of five, so it matches no file in the
      // list.
      summary.refused.push_back({job.fileNames.size(), name, "not in the source folder any more"});
    }
  };
  for (const SuggestedFile& file : suggestions.files) gone(file.name);
  // Rows are checked too, as one may name a file that has no entry in files.
  for (const Suggestion& row : suggestions.rows) {
    if (row.link) gone(row.file);
  }
}

namespace {

// The preview's page: `page` with the link rows of the file `name` written into `out`;
// the first row that does not fit, if one does not.
std::optional<SuggestionMisfit> PreviewPage(const LinkSuggestions& suggestions, const ConversionJob& job,
                                            std::string_view name, std::string_view page, std::string& out) {
  ConversionJob applied = ApplyingJob(suggestions, job);
  // The links come from the rows handed to FitChosenLinks, so the linker is built without keywords
  // or URLs.
  applied.keywords.clear();
  applied.urls.clear();
  CleanLinker linker(applied);
  linker.UseFormat(PageFormats(&MarkdownPageFormat(), applied.options.markdown).For(name));
  const auto byFile = LinkRowsByFile(suggestions);
  // Finds indexes into suggestions.rows. The span below points into byFile, which has to live
  // through the call.
  const auto rows = byFile.find(name);
  return FitChosenLinks(suggestions,
                        rows == byFile.end() ? std::span<const std::size_t>() : std::span<const std::size_t>(rows->second),
                        linker, page, name, OutputName(std::string(name), applied.options), SIZE_MAX, out);
}

}  // namespace

std::string ApplySuggestionsToPage(const LinkSuggestions& suggestions, const ConversionJob& job,
                                   std::string_view name, std::string_view page) {
  std::string out;
  if (auto misfit = PreviewPage(suggestions, job, name, page, out)) throw EInOutError(EINVAL, misfit->message);
  return out;
}

std::optional<SuggestionMisfit> FirstMisfittingRow(const LinkSuggestions& suggestions, const ConversionJob& job,
                                                   std::string_view name, std::string_view page) {
  // Filled and then dropped: sharing PreviewPage keeps this check and ApplySuggestionsToPage
  // agreed on the first misfit.
  std::string out;
  return PreviewPage(suggestions, job, name, page, out);
}

}  // namespace quillmere
