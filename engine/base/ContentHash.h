#pragma once
// The content hash a suggestion file keeps of each source file, so that a file changed
// since is known: SHA-256 of its bytes, as 64 lower-case hexadecimal digits.

#include <string>
#include <string_view>

namespace quillmere {

std::string ContentHash(std::string_view bytes);

// Whether `text` has the form of a content hash (64 lower-case hexadecimal digits).
bool IsContentHash(std::string_view text);

}  // namespace quillmere
