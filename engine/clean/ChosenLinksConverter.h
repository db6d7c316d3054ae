#pragma once
// The clean run with its links chosen beforehand (ConversionJob::chosenLinks, reviewed
// suggestions): each file read whole and written as the clean run writes it, but with
// exactly the rows marked link, each to its own URL. A file whose content hash is not
// the recorded one is refused; a row that does not fit its file ends the run, naming
// the row. Files are independent of each other.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/clean/CleanLinker.h"
#include "engine/clean/PageFormats.h"
#include "engine/run/ModeConverter.h"

namespace quillmere {

class ChosenLinksConverter : public ModeConverter {
 public:
  // Marks carry `batch` (empty: the job's). The job (and its chosen links) must outlive
  // the converter.
  // Each file is read in its format of `formats`.
  ChosenLinksConverter(const ConversionJob& job, const std::string& batch = {}, PageFormats formats = {});

  std::unique_ptr<Worker> NewWorker() const override;
  bool PrepareForAnyOrder(unsigned) override { return true; }

 private:
  class ChosenLinksWorker;

  const ConversionJob& job_;
  ConversionJob bare_;  // the job without keywords: the linker needs no index
  CleanLinker linker_;
  PageFormats formats_;
  std::size_t fileLimit_;  // largest file (and output) one worker may hold
  std::unordered_map<std::string_view, std::string_view> hashes_;        // file -> content hash
  std::unordered_map<std::string_view, std::vector<std::size_t>> rows_;  // file -> its link rows, by start
  std::unordered_map<std::string_view, std::uint32_t> keywordOf_;        // keyword -> job.keywords position
  std::unordered_map<std::string_view, std::uint32_t> urlOf_;            // URL -> job.urls position
};

// Appends `page`, the file `name` of the run, to `out` with the rows `rows` of
// `suggestions` (link rows of that file, in page order) as its links, by `linker`
// (made for the suggestions' options). Throws EInOutError (EINVAL) naming a row that
// does not fit, and std::bad_alloc as CleanLinker::Link.
void WriteChosenLinks(const LinkSuggestions& suggestions, std::span<const std::size_t> rows, CleanLinker& linker,
                      std::string_view page, std::string_view name, std::string_view outputName, std::size_t limit,
                      std::string& out, Heartbeat* heart = nullptr);
// The same, returning the first row that does not fit (with the message WriteChosenLinks
// throws) instead of throwing it; `out` then holds no whole page.
std::optional<SuggestionMisfit> FitChosenLinks(const LinkSuggestions& suggestions, std::span<const std::size_t> rows,
                                               CleanLinker& linker, std::string_view page, std::string_view name,
                                               std::string_view outputName, std::size_t limit, std::string& out,
                                               Heartbeat* heart = nullptr);

// The link rows of each file of `suggestions`, in page order.
std::unordered_map<std::string_view, std::vector<std::size_t>> LinkRowsByFile(const LinkSuggestions& suggestions);

}  // namespace quillmere
