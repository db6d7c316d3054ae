/*
 * Maps each SuggestionReason to the text a suggestion file carries and back. Both directions scan
 * the same table, so a name written by one is found by the other.
 */
#include "engine/review/Suggestion.h"

#include <array>
#include <utility>

#include "engine/base/Text.h"

namespace quillmere {
namespace {

// A reason missing here would still compile: the array is padded with kNone and an empty name, so
// that reason would be written as an empty cell and read back as kNone.
constexpr std::array<std::pair<SuggestionReason, std::string_view>, kSuggestionReasons> kNames = {{
    {SuggestionReason::kNone, ""},
    {SuggestionReason::kKeywordLimit, "keyword limit"},
    {SuggestionReason::kUrlLimit, "URL limit"},
    {SuggestionReason::kFileLimit, "file limit"},
    {SuggestionReason::kExistingLink, "existing link"},
    {SuggestionReason::kSelfLink, "self-link"},
    {SuggestionReason::kSkippedElement, "skipped element"},
    {SuggestionReason::kOutsideBody, "outside body"},
    {SuggestionReason::kNotWholeWord, "not a whole word"},
    {SuggestionReason::kOverlap, "overlap"},
    {SuggestionReason::kAmbiguous, "ambiguous"},
    {SuggestionReason::kNoUrl, "no URL"},
    {SuggestionReason::kMarkup, "markup"},
    {SuggestionReason::kPageLimit, "page limit"},
}};

}  // namespace

std::string_view SuggestionReasonName(SuggestionReason reason) {
  for (const auto& [value, name] : kNames) {
    if (value == reason) return name;
  }
  return {};
}

std::optional<SuggestionReason> ParseSuggestionReason(std::string_view name) {
  // Mostly written as this program writes it, so that is looked for first.
  for (const auto& [value, known] : kNames) {
    if (SameBytes(known, name)) return value;
  }
  // Reached only by names in other letters, such as "Keyword Limit" typed by hand; an empty name
  // has already matched kNone above.
  for (const auto& [value, known] : kNames) {
    if (SameAsciiLetters(known, name)) return value;
  }
  return std::nullopt;
}

}  // namespace quillmere
