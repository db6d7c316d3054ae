#pragma once
// The occurrences the clean linker considered in one page (CleanLinker::ConsiderAll)
// as suggestion rows: each with its stable id, line and column, keyword, URL, the
// visible text around it and the linker's decision.

#include <string>
#include <string_view>
#include <vector>

#include "engine/ConversionJob.h"
#include "engine/review/SuggestedRows.h"
#include "engine/review/Suggestion.h"
#include "engine/clean/CleanLinker.h"

namespace quillmere {

// Visible characters the context holds on either side of an occurrence: the text runs
// of the page with character references read, blanks and line ends as one space, tags
// left out (those that end a line or a block as a space), whole characters only.
inline constexpr std::size_t kContextCharacters = 30;

// The rows of what `linker` considered in its last Link(), the file `name` of `job`, in
// page order; `page` is the linker's Text() (the page, or its decoded text), which the
// lines, columns and contexts count in, while ids and offsets count in the file's bytes.
// The rows name the job's keyword and URL lists.
SuggestedRows PackedConsideredOccurrences(std::string_view page, std::string_view name, const CleanLinker& linker,
                                          const ConversionJob& job);
// The same rows, each a Suggestion of its own.
std::vector<Suggestion> ConsideredOccurrences(std::string_view page, std::string_view name, const CleanLinker& linker,
                                              const ConversionJob& job);

// The contexts of the rows in their order, found in the page's whole visible text (the
// rows' own are made from the text near the occurrences alone, to the same bytes).
std::vector<std::string> WholeTextContexts(std::string_view page, const CleanLinker& linker);

// The id of the occurrence of written form `form` at bytes [start, end) of the file
// `name`: "q" and 16 hexadecimal digits.
std::string SuggestionId(std::string_view name, std::size_t start, std::size_t end, std::string_view form);

}  // namespace quillmere
