/*
 * Splits linking into two steps, so that the links can be chosen in between. SuggestLinks makes a
 * dry run and gathers the proposed links as rows through a wrapped reporter; ApplySuggestions runs
 * again and hands those rows over as the links to write. ApplyingJob prepares the job for the
 * second step, taking options and seed from the suggestions and the files from the caller's job.
 * ApplySuggestionsToPage does the same for one page in memory, without a run.
 */
#include "engine/ReviewRun.h"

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
#include "engine/run/OutputName.h"

namespace quillmere {
namespace {

// Passes everything on to the caller's reporter and keeps each file's rows.
class Collecting : public RunReporter {
 public:
  // Keeps references only, so the reporter and the suggestions must both outlive this object.
  Collecting(RunReporter& inner, LinkSuggestions& into) : inner_(inner), into_(into) {}

  void ShowMessage(const std::string& message) override { inner_.ShowMessage(message); }
  void ShowWarning(const std::string& message) override { inner_.ShowWarning(message); }
  void RunStarted(std::size_t fileCount, std::uint64_t totalBytes) override { inner_.RunStarted(fileCount, totalBytes); }
  void FileStarted(std::size_t file, std::uint64_t bytes) override { inner_.FileStarted(file, bytes); }
  void FileProgress(std::size_t file, std::uint64_t bytesRead) override { inner_.FileProgress(file, bytesRead); }
  void FileFinished(const FileTally& file, std::span<const LinkRecord> links) override {
    inner_.FileFinished(file, links);
  }
  void PrepareSuggested(const SuggestedFile& suggested, SuggestedRows& rows) override {
    inner_.PrepareSuggested(suggested, rows);
  }
  // The file is recorded even when it has no rows, so that ApplySuggestions can still report it if
  // it is gone later.
  void FileSuggested(const FileTally& file, const SuggestedFile& suggested, const SuggestedRows& rows) override {
    into_.files.push_back(suggested);
    rows.AppendTo(into_.rows);
    inner_.FileSuggested(file, suggested, rows);
  }

 private:
  RunReporter& inner_;
  LinkSuggestions& into_;
};

}  // namespace

ConversionJob ApplyingJob(const LinkSuggestions& suggestions, const ConversionJob& job) {
  ConversionJob applied = job;
  applied.options = suggestions.options;
  applied.options.mode = LinkingMode::kClean;
  // A batch set in the caller's job wins over the one the suggestions were made with.
  if (applied.batch.empty()) applied.batch = suggestions.batch;
  applied.seed = suggestions.seed;
  applied.keywords.clear();
  applied.urls.clear();
  // The views refer to the text held by the rows, not to the copies in `applied`, which may move
  // as its lists grow.
  std::unordered_set<std::string_view> keywords, urls;
  for (const Suggestion& row : suggestions.rows) {
    // Only chosen rows feed the lists, each value once and in order of first use: rows (a, x), (b,
    // x) and (a, y) give the keywords a, b and the URLs x, y.
    if (!row.link) continue;
    if (keywords.insert(row.keyword).second) applied.keywords.push_back(row.keyword);
    if (urls.insert(row.url).second) applied.urls.push_back(row.url);
  }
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
  Collecting collecting(reporter, suggestions);
  // A copy, so the caller's control keeps its own settings.
  RunControl suggesting = control;
  suggesting.dryRun = true;
  suggesting.suggest = true;
  ConversionRun(job, collecting, suggesting, summary);
  // Read after the run, which fills in the summary; ApplyingJob carries both values into the
  // second step.
  suggestions.seed = summary.seed;
  suggestions.batch = summary.batch;
  return suggestions;
}

void ApplySuggestions(const LinkSuggestions& suggestions, const ConversionJob& job, RunReporter& reporter,
                      const RunControl& control, RunSummary& summary) {
  ConversionJob applied = ApplyingJob(suggestions, job);
  // Not owned: the suggestions outlive the run.
  applied.chosenLinks = std::shared_ptr<const LinkSuggestions>(std::shared_ptr<const LinkSuggestions>(), &suggestions);
  ConversionRun(applied, reporter, control, summary);
  // Files the suggestions were made for that the run does not have any more.
  const std::unordered_set<std::string_view> present(job.fileNames.begin(), job.fileNames.end());
  // A missing file may stand in the file list and in many rows, but is refused once.
  std::unordered_set<std::string_view> named;
  auto gone = [&](const std::string& name) {
    if (!present.contains(name) && named.insert(name).second) {
      // The file has no place in the job's list, so its index is one past the last.
      summary.refused.push_back({job.fileNames.size(), name, "not in the source folder any more"});
    }
  };
  for (const SuggestedFile& file : suggestions.files) gone(file.name);
  for (const Suggestion& row : suggestions.rows) {
    if (row.link) gone(row.file);
  }
}

std::string ApplySuggestionsToPage(const LinkSuggestions& suggestions, const ConversionJob& job,
                                   std::string_view name, std::string_view page) {
  ConversionJob applied = ApplyingJob(suggestions, job);
  // The links come from the rows, so the linker gets no lists of its own.
  applied.keywords.clear();
  applied.urls.clear();
  CleanLinker linker(applied);
  linker.UseFormat(PageFormats(&MarkdownPageFormat(), applied.options.markdown).For(name));
  // Must live until the page is written, since the span passed below points into it. A page
  // without rows gets an empty span.
  const auto byFile = LinkRowsByFile(suggestions);
  const auto rows = byFile.find(name);
  std::string out;
  WriteChosenLinks(suggestions,
                   rows == byFile.end() ? std::span<const std::size_t>() : std::span<const std::size_t>(rows->second),
                   linker, page, name, OutputName(std::string(name), applied.options), SIZE_MAX, out);
  return out;
}

}  // namespace quillmere
