#pragma once
// Paths of the files a run reads and writes: the folder, one "/", and the name.

#include <cstddef>
#include <string>
#include <string_view>

namespace quillmere {

// The longest path a run opens, in bytes; a longer one fails with ENAMETOOLONG.
inline constexpr std::size_t kMaxPathLength = 259;

// `folder` + "/" + `name`, with no other change: the root "/" gives "//name",
// which names the same file as "/name".
std::string JoinPath(std::string_view folder, std::string_view name);

// The process's current folder as the system reports it; throws EInOutError.
std::string CurrentFolder();

// Throws the EInOutError for ENAMETOOLONG when `path` is longer than kMaxPathLength;
// `action` says what was to be done with it (see EInOutError).
void CheckPathLength(const std::string& path, std::string_view action = {});

}  // namespace quillmere
