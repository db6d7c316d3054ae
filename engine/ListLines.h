#pragma once
// The lines of a keyword or URL list, read the way a multi-line text box reads them.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// Longest line kept, in bytes; the rest of a longer line is dropped.
inline constexpr std::size_t kListLineLimit = 4096;

// Cuts `text` into lines: a line ends at LF, and a CR right before that LF is not part of
// it. A final empty line is not counted (so a text ending in a line break has as many
// lines as line breaks, and an empty text none); empty lines elsewhere count. Each line
// is cut to its first kListLineLimit bytes (fewer when that would split a UTF-8
// character); nothing is trimmed. A text that begins with a byte order mark is read in
// its encoding: UTF-8 without the mark, UTF-16 (either byte order) turned into UTF-8, a
// half character or unpaired surrogate becoming U+FFFD.
std::vector<std::string> ListLines(std::string_view text);

// The number (from 1) of the first of `lines` that is not well-formed UTF-8, or 0 when
// every one is.
std::size_t FirstLineNotUtf8(const std::vector<std::string>& lines);

}  // namespace quillmere
