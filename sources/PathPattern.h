#pragma once
// The patterns of --exclude: a path relative to the source folder, "/" between folders,
// where "*" matches any run of bytes within one folder name, "?" one character (a byte,
// or a whole UTF-8 sequence) within one, and "**" any run across folders; "**/" also
// matches no folder at all, so "**/drafts" names "drafts" at every depth. Every other
// byte matches only itself (folders on Linux differ by case). A leading or trailing "/"
// of the pattern is dropped.

#include <string_view>

namespace quillmere {

bool MatchesPathPattern(std::string_view path, std::string_view pattern);

}  // namespace quillmere
