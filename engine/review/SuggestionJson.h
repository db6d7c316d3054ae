#pragma once
// The suggestion file as JSON (SuggestionFile.h gives its layout): the pieces its
// writer puts together (the head with the settings, each row, each file's entry) and the
// whole file read back. JSON holds UTF-8 text: bytes of another encoding are written as
// U+FFFD.

#include <string>
#include <string_view>

#include "engine/review/Suggestion.h"

namespace quillmere {

// Everything before the first row: the format, the version, the settings and the
// opening of "rows".
std::string SuggestionJsonHead(const LinkSuggestions& settings);
// One row's object, on one line.
std::string SuggestionJsonRow(const Suggestion& row);
// One file's entry in "files": its name and its hash.
std::string SuggestionJsonFile(const SuggestedFile& file);

// The suggestions in JSON `text`. Throws EInOutError (EINVAL) naming the row (its place
// in "rows") or the setting that is wrong, and how. With `linksOnly`, the rows marked
// skip are checked and left out; their files are kept.
LinkSuggestions ParseSuggestionsJson(std::string_view text, bool linksOnly);

}  // namespace quillmere
