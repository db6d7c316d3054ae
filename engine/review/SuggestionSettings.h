#pragma once
// The settings a suggestion file carries (what applying it writes besides the links
// follows them): as the "key=value" pairs of its first line, which its JSON form holds
// as an object, and read back one by one.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/review/Suggestion.h"

namespace quillmere {

// The settings of `s` (its options, filter, seed and batch) as "key=value" pairs, in
// the order written.
std::vector<std::pair<std::string, std::string>> SuggestionSettingPairs(const LinkSuggestions& s);

// Reads the setting `key` with `value` into `s`. Throws EInOutError (EINVAL) naming
// `where` ("row 1", "settings") for an unknown key or a value it cannot take.
void ReadSuggestionSetting(std::string_view key, std::string_view value, LinkSuggestions& s, const std::string& where);

// Suggestions before any setting is read: the clean mode's defaults.
LinkSuggestions EmptySuggestions();

}  // namespace quillmere
