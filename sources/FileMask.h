#pragma once
// The file filter: masks separated by ";", each with "*" (any run of bytes, also none)
// and "?" (one character) as its only wildcards.

#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// The masks of `filter`, cut at every ";" from left to right and kept exactly as typed
// (blanks and case included). "" gives one empty mask, ";" two.
std::vector<std::string> SplitMasks(std::string_view filter);

// Whether file name `name` matches `mask`. Letters A-Z and a-z match either case; every
// other byte, "[" and "\" included, matches only itself. "?" matches one character: one
// byte, or a whole UTF-8 sequence (a lead byte and the continuation bytes after it). An
// empty mask matches nothing.
bool MatchesMask(std::string_view name, std::string_view mask);

}  // namespace quillmere
