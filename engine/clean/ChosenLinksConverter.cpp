/*
 * Writes pages whose links were picked beforehand, instead of searching them for keywords. The
 * converter groups the link rows by file and builds look-ups once; workers then share these
 * read-only and each link with a linker of their own. For a file, a worker reads the page,
 * compares its hash with the recorded one, passes the rows to the linker, counts the links and
 * writes the text. A row that does not fit travels up as an EINVAL error, so nothing of that page
 * is counted or written.
 */
#include "engine/clean/ChosenLinksConverter.h"

#include <algorithm>
#include <cerrno>
#include <new>

#include "engine/EInOutError.h"
#include "engine/base/ContentHash.h"
#include "engine/run/MemoryBudget.h"
#include "engine/clean/PageFile.h"

namespace quillmere {
namespace {

// The converter keeps the full job beside this copy, because counting still needs the keyword and
// URL positions that are cleared here.
ConversionJob WithoutKeywords(const ConversionJob& job) {
  ConversionJob bare = job;
  bare.keywords.clear();
  bare.urls.clear();
  bare.chosenLinks.reset();
  bare.site.reset();  // nor the site's names: links between pages are rows too
  return bare;
}

std::string Named(const Suggestion& row) {
  return "the suggestion " + row.id + " (" + row.file + ", line " + std::to_string(row.line) + ", column " +
         std::to_string(row.column) + ")";
}

}  // namespace

// The keys are views of the rows' own file names, so `suggestions` must outlive the map unchanged.
// A file without link rows gets no entry.
std::unordered_map<std::string_view, std::vector<std::size_t>> LinkRowsByFile(const LinkSuggestions& suggestions) {
  std::unordered_map<std::string_view, std::vector<std::size_t>> byFile;
  for (std::size_t i = 0; i < suggestions.rows.size(); ++i) {
    if (suggestions.rows[i].link) byFile[suggestions.rows[i].file].push_back(i);
  }
  // Rows may have been sorted any way in a spreadsheet.
  for (auto& [file, rows] : byFile) {
    // Rows with equal starts keep their order in the suggestions: starts 90, 10, 90 at positions
    // 0, 1, 2 give 1, 0, 2.
    std::stable_sort(rows.begin(), rows.end(), [&](std::size_t a, std::size_t b) {
      return suggestions.rows[a].start < suggestions.rows[b].start;
    });
  }
  return byFile;
}

std::optional<SuggestionMisfit> FitChosenLinks(const LinkSuggestions& suggestions, std::span<const std::size_t> rows,
                                               CleanLinker& linker, std::string_view page, std::string_view name,
                                               std::string_view outputName, std::size_t limit, std::string& out,
                                               Heartbeat* heart) {
  std::vector<CleanLinker::Chosen> chosen;
  chosen.reserve(rows.size());
  for (const std::size_t r : rows) {
    const Suggestion& row = suggestions.rows[r];
    chosen.push_back({row.start, row.end, row.url, row.found});
  }
  const std::optional<CleanLinker::Misfit> misfit = linker.LinkChosen(page, outputName, chosen, limit, out, heart);
  if (!misfit) return std::nullopt;
  // `chosen` was filled in the order of `rows`, so the misfit's index counts in both: with rows
  // {4, 9}, index 1 means suggestion row 9.
  const std::size_t row = rows[misfit->index];
  return SuggestionMisfit{row, Named(suggestions.rows[row]) + " does not fit " + std::string(name) + ": " + misfit->why};
}

void WriteChosenLinks(const LinkSuggestions& suggestions, std::span<const std::size_t> rows, CleanLinker& linker,
                      std::string_view page, std::string_view name, std::string_view outputName, std::size_t limit,
                      std::string& out, Heartbeat* heart) {
  if (auto misfit = FitChosenLinks(suggestions, rows, linker, page, name, outputName, limit, out, heart)) {
    throw EInOutError(EINVAL, std::move(misfit->message));
  }
}

class ChosenLinksConverter::ChosenLinksWorker : public ModeConverter::Worker {
 public:
  explicit ChosenLinksWorker(const ChosenLinksConverter& owner) : owner_(owner), linker_(owner.linker_) {}

  std::unique_ptr<OutputFile> Convert(std::size_t file, FileContext& context) override {
    const ConversionJob& job = owner_.job_;
    const std::string& name = job.fileNames[file];
    const PageFile read = ReadPageFile(job, file, owner_.fileLimit_);
    const std::string& page = read.bytes;
    const std::string& source = read.source;
    // Rows are offsets into the bytes they were made from; other bytes get no link at all.
    const auto hash = owner_.hashes_.find(name);
    // The recorded hash decides which kind is computed, so like is compared with like. A file with
    // no recorded hash skips the check. This comes before OpenOutput, so a refused file opens no
    // output.
    if (hash != owner_.hashes_.end() && ContentHash(page, ContentHashKindOf(hash->second)) != hash->second) {
      context.Refuse("changed since the suggestions were made");
      context.Read(page.size());
      return nullptr;
    }
    const auto found = owner_.rows_.find(name);
    const std::span<const std::size_t> rows =
        found == owner_.rows_.end() ? std::span<const std::size_t>() : std::span<const std::size_t>(found->second);
    auto output = context.OpenOutput(read.output);
    // The linker appends to this buffer, which lives as long as the worker; uncleared, it would
    // put the previous page before this one.
    text_.clear();
    FileContext::Span beat(context, 0, page.size());
    try {
      linker_.UseFormat(owner_.formats_.For(name));
      WriteChosenLinks(*job.chosenLinks, rows, linker_, page, name, read.outputName, owner_.fileLimit_, text_, &beat);
    } catch (const std::bad_alloc&) {
      throw EInOutError(ENOMEM, "Not enough memory to convert " + name, "converting", source);
    } catch (const EInOutError& error) {
      // Only EINVAL, the code of a misfit, is thrown again with the source added; other codes pass
      // on unchanged.
      if (error.ErrorCode() != EINVAL) throw;
      throw EInOutError(EINVAL, error.what(), "applying suggestions to", source);
    }
    Count(page, rows, context.Links());
    context.Read(page.size());
    context.Write(*output, text_);
    return output;
  }

 private:
  // Needs `rows` ascending by start, since the line scan only moves forward. A row whose keyword
  // is not in the job is left out of the count, though its link is in the output.
  void Count(std::string_view page, std::span<const std::size_t> rows, LinkCounter& counter) const {
    const LinkSuggestions& suggestions = *owner_.job_.chosenLinks;
    std::size_t lineStart = 0;
    if (counter.KeepsRecords()) counter.NextLine();
    for (const std::size_t r : rows) {
      const Suggestion& row = suggestions.rows[r];
      const auto keyword = owner_.keywordOf_.find(row.keyword);
      if (keyword == owner_.keywordOf_.end()) continue;
      counter.Add(keyword->second, 1);
      if (!counter.KeepsRecords()) continue;
      // Steps the counter over each newline before the row. In "a\nb\nc" a row at 4 passes the
      // newlines at 1 and 3, so it is on the third line, and the next row searches from 4.
      for (std::size_t at = page.find('\n', lineStart); at != std::string_view::npos && at < row.start;
           at = page.find('\n', at + 1)) {
        counter.NextLine();
        lineStart = at + 1;
      }
      const auto url = owner_.urlOf_.find(row.url);
      counter.Record(keyword->second, url == owner_.urlOf_.end() ? kNoUrl : url->second, page, row.start,
                     row.end - row.start);
    }
  }

  const ChosenLinksConverter& owner_;
  CleanLinker linker_;
  std::string text_;
};

// `bare_` must be initialised before `linker_`, which is built from it; the class declares them in
// that order. `job.chosenLinks` must be set, as it is dereferenced here.
ChosenLinksConverter::ChosenLinksConverter(const ConversionJob& job, const std::string& batch, PageFormats formats)
    : job_(job),
      bare_(WithoutKeywords(job)),
      linker_(bare_, batch),
      formats_(formats),
      // A page and its output are held at once, by each of two workers, with room to
      // spare for the page's map.
      fileLimit_(RunMemoryBudget(job) / 6),
      rows_(LinkRowsByFile(*job.chosenLinks)) {
  for (const SuggestedFile& file : job.chosenLinks->files) {
    if (!file.hash.empty()) hashes_.emplace(file.name, file.hash);
  }
  // emplace keeps the first entry, so a keyword listed at 0 and 2 counts under 0; the URLs below
  // work alike.
  for (std::uint32_t k = 0; k < job.keywords.size(); ++k) keywordOf_.emplace(job.keywords[k], k);
  for (std::uint32_t u = 0; u < job.urls.size(); ++u) urlOf_.emplace(job.urls[u], u);
}

// The worker holds a reference to this converter, which must therefore outlive it.
std::unique_ptr<ModeConverter::Worker> ChosenLinksConverter::NewWorker() const {
  return std::make_unique<ChosenLinksWorker>(*this);
}

}  // namespace quillmere
