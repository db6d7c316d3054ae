#pragma once
// Review before writing: the suggestions of a clean run, computed without writing
// anything (kept, or written into a suggestion file), and a run that writes exactly the
// rows a person kept marked "link".
//
//   LinkSuggestions s = SuggestLinks(job, reporter, control, summary);  // nothing written
//   ... change s.rows[i].link and s.rows[i].url, drop rows ...
//   ApplySuggestions(s, job, reporter, control, summary);               // writes DEST
//
// Applying unedited suggestions writes the bytes the run itself would have written with
// the same settings, seed and batch.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/ConversionJob.h"
#include "engine/ConversionRun.h"
#include "engine/RunSummary.h"
#include "engine/review/Suggestion.h"

namespace quillmere {

// Every occurrence that a clean run of `job` considers in each of its files, each with
// the run's decision and reason, and each file's content hash: a dry run of `job` (as
// ConversionRun with control.dryRun, whatever `control` says), told to `reporter` and
// stopped by `control.stop` as that run is. Each file's rows are also handed to
// control.suggest, if set, as the file finishes. The job's mode must be clean (an
// EInOutError with EINVAL otherwise). After a cancel or a failure, the rows of the
// files finished before it. Throws EInOutError as ConversionRun does.
LinkSuggestions SuggestLinks(const ConversionJob& job, RunReporter& reporter, const RunControl& control,
                             RunSummary& summary);

// What a suggestion file was given: its rows, and of them those marked link.
struct SuggestionCount {
  std::uint64_t rows = 0;
  std::uint64_t toLink = 0;
};

// The same run, its rows written as files finish into the suggestion file at `path`
// (SuggestionFile.h; CSV or JSON by the name), which keeps no row in memory. The file's
// settings are the job's, with `filter` (the file filter the files were listed with);
// its first line names the seed and the batch, so both are fixed beforehand: job.seed
// must be set (EINVAL otherwise), and a job that marks its links gives job.batch, or
// the file names no batch. The file appears only when the run finished: after a cancel
// or a failure, there is none. Returns the rows written (after a cancel, those of the
// files finished before it). Throws EInOutError as ConversionRun does, and when the
// file cannot be written.
SuggestionCount SuggestLinksToFile(const ConversionJob& job, const std::string& filter, const std::string& path,
                                   RunReporter& reporter, const RunControl& control, RunSummary& summary);

// Converts the job's files as a clean run would, but with exactly the rows of
// `suggestions` marked link, each to the URL it gives, and no other link; every other
// byte as the run would write it (line breaks, renamed addresses, which follow the
// suggestions' options). The job gives the folders, the files (listed anew; a file with
// no rows gets no link), the memory limit and the cache; the suggestions give the
// options and the batch (unless job.batch is set).
//
// A file whose content hash is not the one recorded (changed since, or gone) is left
// unconverted and listed in summary.refused, and the run goes on with the others. A row
// that does not fit its file (offsets outside it, bytes that are not the form found, a
// place where no link can go, links that overlap, a link without URL, a file the job
// does not have) ends the run with an EInOutError (EINVAL) naming the row, before that
// file is written. Otherwise as ConversionRun.
void ApplySuggestions(const LinkSuggestions& suggestions, const ConversionJob& job, RunReporter& reporter,
                      const RunControl& control, RunSummary& summary);

// The job ApplySuggestions converts for `job`: its folders, files and limits, with the
// suggestions' options, seed and batch (unless the job gives a batch), and as keyword
// and URL lists the distinct keywords and URLs of the rows marked link, in row order.
// The summary and the links a run of it reports (LinkRecord, KeywordTally) refer to
// these lists, so a caller that reports them builds its report from this job.
ConversionJob ApplyingJob(const LinkSuggestions& suggestions, const ConversionJob& job);

// What applying `suggestions` writes for the file `name` of `job`, given its bytes
// `page` (its content hash is not checked): for a preview. Throws EInOutError (EINVAL)
// naming the first row of that file that does not fit it.
std::string ApplySuggestionsToPage(const LinkSuggestions& suggestions, const ConversionJob& job,
                                   std::string_view name, std::string_view page);

// The first row marked link of the file `name` that cannot take its link in `page`, with
// the message ApplySuggestionsToPage would throw; unset when every row fits.
std::optional<SuggestionMisfit> FirstMisfittingRow(const LinkSuggestions& suggestions, const ConversionJob& job,
                                                   std::string_view name, std::string_view page);

}  // namespace quillmere
