/*
 * Joins a folder and a name with "/", and refuses a path over the limit, shown as "I/O error N"
 * because ENAMETOOLONG has no wording of its own.
 */
#include "engine/FilePath.h"

#include <cerrno>

#include "engine/EInOutError.h"

namespace quillmere {

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string path;
  path.reserve(folder.size() + 1 + name.size());
  path.append(folder).append("/").append(name);
  return path;
}

void CheckPathLength(const std::string& path) {
  if (path.size() > kMaxPathLength) RaiseInOutError(ENAMETOOLONG, path);
}

}  // namespace quillmere
