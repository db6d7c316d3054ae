#include "engine/ReviewRun.h"

#include <cerrno>

#include "engine/EInOutError.h"

namespace quillmere {

LinkSuggestions SuggestLinks(const ConversionJob&, RunReporter&, const RunControl&, RunSummary&) {
  throw EInOutError(ENOSYS, "Suggestions are not made yet");
}

void ApplySuggestions(const LinkSuggestions&, const ConversionJob&, RunReporter&, const RunControl&, RunSummary&) {
  throw EInOutError(ENOSYS, "Suggestions are not applied yet");
}

std::string ApplySuggestionsToPage(const LinkSuggestions&, const ConversionJob&, std::string_view, std::string_view) {
  throw EInOutError(ENOSYS, "Suggestions are not applied yet");
}

}  // namespace quillmere
