#pragma once
// Reads a file's bytes, all of them, as they are.

#include <string>

namespace quillmere {

// The content of the file at `path`. Throws EInOutError, with ENOMEM ("Not enough
// memory to convert NAME", NAME being `name`) when the file is larger than `limit` bytes.
std::string ReadWholeFile(const std::string& path, const std::string& name, std::size_t limit);

}  // namespace quillmere
