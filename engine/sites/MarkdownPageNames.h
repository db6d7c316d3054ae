#pragma once
// The names a Markdown page gives itself (see PageNames), read from its start: the
// front matter's `title`, its `aliases` and `keywords` (YAML or TOML, a list or one
// value), and the page's first "#" heading outside code.

#include <string_view>

#include "engine/sites/PageNames.h"

namespace quillmere {

PageNames ReadMarkdownPageNames(std::string_view pageStart);

}  // namespace quillmere
