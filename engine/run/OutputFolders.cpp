#include "engine/run/OutputFolders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "engine/EInOutError.h"
#include "engine/base/FilePath.h"
#include "engine/run/OutputFile.h"

namespace quillmere {

OutputFolders::OutputFolders(std::string destination, bool dryRun)
    : destination_(std::move(destination)), dryRun_(dryRun) {}

bool OutputFolders::Prepare(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string_view::npos) return true;
  const std::string_view folder = name.substr(0, slash);
  std::lock_guard lock(mutex_);
  if (ready_.contains(folder)) return true;

  // Folder by folder from the destination down; "a/b" makes "a", then "a/b".
  std::string path = destination_;
  for (std::size_t start = 0; start <= folder.size();) {
    std::size_t end = folder.find('/', start);
    if (end == std::string_view::npos) end = folder.size();
    const std::string parent = path;
    path = JoinPath(path, folder.substr(start, end - start));
    start = end + 1;
    CheckPathLength(path, "creating");
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
      if (!S_ISDIR(info.st_mode)) RaiseInOutError(ENOTDIR, path, "creating");
      continue;
    }
    if (errno != ENOENT) RaiseInOutError(errno, path, "creating");
    if (dryRun_) {
      // What creating it would find out: the folder above is there and may be written.
      if (::faccessat(AT_FDCWD, parent.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        RaiseInOutError(errno, path, "creating");
      }
      return false;
    }
    if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) RaiseInOutError(errno, path, "creating");
  }
  // What a killed run left behind goes before this run writes here, as in the
  // destination itself.
  if (!dryRun_) RemoveStaleTemporaryFiles(path);
  ready_.emplace(folder);
  return true;
}

}  // namespace quillmere
