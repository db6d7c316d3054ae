#pragma once
// The lines of a keyword or URL list, read the way a multi-line text box reads them.

#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// Longest line kept, in bytes; the rest of a longer line is dropped.
inline constexpr std::size_t kListLineLimit = 4096;

// Cuts `text` into lines: a line ends at LF, and a CR right before that LF is not part of
// it. A final empty line is not counted (so a text ending in a line break has as many
// lines as line breaks, and an empty text none); empty lines elsewhere count. Each line
// is cut to its first kListLineLimit bytes; nothing is trimmed.
std::vector<std::string> ListLines(std::string_view text);

}  // namespace quillmere
