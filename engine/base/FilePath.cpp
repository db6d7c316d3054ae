/*
 * Joins path pieces, asks the system for the working folder and checks path lengths, with failures
 * going out through RaiseInOutError.
 */
#include "engine/base/FilePath.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/EInOutError.h"

namespace quillmere {

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string path;
  path.reserve(folder.size() + 1 + name.size());
  path.append(folder).append("/").append(name);
  return path;
}

std::string CurrentFolder() {
  std::string buffer(256, '\0');
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) RaiseInOutError(errno, ".");
    // ERANGE means the path and its NUL did not fit: 256 bytes become 512, then 1024, and so on.
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(std::strlen(buffer.c_str()));
  return buffer;
}

void CheckPathLength(const std::string& path, std::string_view action) {
  if (path.size() > kMaxPathLength) RaiseInOutError(ENAMETOOLONG, path, action);
}

}  // namespace quillmere
