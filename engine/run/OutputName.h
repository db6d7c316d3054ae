#pragma once
// The name of a file's output in the destination folder.

#include <string>
#include <string_view>

#include "engine/ConversionOptions.h"

namespace quillmere {

// `name` unchanged, or, with convertToHtml, `name` cut before its first "." (if any)
// followed by ".html": "a.b.htm" -> "a.html", "readme" -> "readme.html". In a path
// ("docs.v2/a.b.htm") only the last part is cut: "docs.v2/a.html".
std::string OutputName(std::string_view name, bool convertToHtml);

// The name of a file's output in a run with `options`: as above, except that in the clean
// modes a Markdown file (see PageFormats) keeps its name.
std::string OutputName(std::string_view name, const ConversionOptions& options);

}  // namespace quillmere
