#pragma once
// The name of a file's output in the destination folder.

#include <string>
#include <string_view>

namespace quillmere {

// `name` unchanged, or, with convertToHtml, `name` cut before its first "." (if any)
// followed by ".html": "a.b.htm" -> "a.html", "readme" -> "readme.html". In a path
// ("docs.v2/a.b.htm") only the last part is cut: "docs.v2/a.html".
std::string OutputName(std::string_view name, bool convertToHtml);

}  // namespace quillmere
