#pragma once
// Whether a file is Markdown by its name: it ends in ".md" or ".markdown", in any ASCII
// case.

#include <string_view>

namespace quillmere {

bool IsMarkdownName(std::string_view name);

}  // namespace quillmere
