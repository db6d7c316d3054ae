#include "sources/SourceFileList.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "engine/EInOutError.h"
#include "engine/base/FilePath.h"
#include "engine/base/Text.h"
#include "sources/FileMask.h"
#include "sources/NameOrder.h"

namespace quillmere {
namespace {

constexpr std::size_t kLongFill = 101;  // a fill this long shows the busy pointer

// Makes `path` the current folder. A folder that is not there reads "File not found",
// whatever is missing on the way to it.
void EnterFolder(const std::string& path) {
  if (chdir(path.c_str()) == 0) return;
  const int err = errno;
  throw EInOutError(err, err == ENOENT ? "File not found" : InOutErrorMessage(err, path));
}

// Goes back to `folder` after a failed change; if even that is gone there is nowhere
// better to be, and the failure being reported already says what went wrong.
void ReturnTo(const std::string& folder) {
  [[maybe_unused]] const int ignored = chdir(folder.c_str());
}

// A plain file that the list may show: not hidden, not a folder, a device, a pipe or a
// socket. A link counts as what it points to; a dangling one is nothing.
bool IsListableFile(int folderFd, const dirent& entry) {
  if (entry.d_name[0] == '.') return false;
  if (entry.d_type == DT_REG) return true;
  if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
  struct stat info {};
  return fstatat(folderFd, entry.d_name, &info, 0) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

SourceFileList::SourceFileList() : folder_(CurrentFolder()) {}

const std::string& SourceFileList::Folder() const { return folder_; }
const std::string& SourceFileList::Mask() const { return mask_; }
const std::vector<std::string>& SourceFileList::Names() const { return names_; }
std::size_t SourceFileList::Count() const { return names_.size(); }
long SourceFileList::SelectedIndex() const { return selected_; }

void SourceFileList::FillOnFirstUse() {
  if (used_) return;
  used_ = true;
  // The operation that follows replaces these names at once, so a start folder that has
  // gone away since is no reason to fail it.
  if (chdir(folder_.c_str()) != 0) return;
  FillNames();
}

void SourceFileList::SetMask(const std::string& mask) {
  FillOnFirstUse();
  if (mask == mask_) return;
  mask_ = mask;
  FillNames();
}

void SourceFileList::ApplyFolderPath(const std::string& path) {
  FillOnFirstUse();
  if (path.empty()) return;
  if (selected_ >= 0 && path == JoinPath(folder_ == "/" ? "" : folder_, names_[selected_])) return;

  // Parent folder and final name. A bare name lies in the source folder; a path ending
  // in "/" (or "/" itself) names a folder and has no final name.
  const std::size_t slash = path.rfind('/');
  std::string parent;
  std::string name;
  if (slash == std::string::npos) {
    parent = folder_;
    name = path;
  } else {
    parent = slash == 0 ? "/" : path.substr(0, slash);
    name = path.substr(slash + 1);
  }

  // A failed step leaves the process in the source folder it was in.
  struct ReturnOnFailure {
    const std::string& folder;
    bool done = false;
    ~ReturnOnFailure() {
      if (!done) ReturnTo(folder);
    }
  } returnOnFailure{folder_};
  std::string chosenFile;
  EnterFolder(parent);
  struct stat info {};
  if (!name.empty() && stat(name.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
    chosenFile = name;
  } else if (!name.empty()) {
    EnterFolder(name);
  }
  returnOnFailure.done = true;

  // Folders on Linux differ by case, so the names are compared exactly.
  const std::string newFolder = CurrentFolder();
  if (newFolder != folder_) {
    folder_ = newFolder;
    FillNames();
  }

  if (chosenFile.empty()) return;
  auto found = std::find(names_.begin(), names_.end(), chosenFile);
  if (found == names_.end()) {
    // The filter misses the file: it becomes the filter, so the file is listed alone.
    mask_ = chosenFile;
    FillNames();
    found = std::find(names_.begin(), names_.end(), chosenFile);
  }
  if (found != names_.end()) selected_ = static_cast<long>(found - names_.begin());
}

void SourceFileList::FillNames() {
  EnterFolder(folder_);
  names_.clear();
  selected_ = -1;

  longFill_ = false;
  struct FillEnd {
    SourceFileList& list;
    ~FillEnd() {
      if (list.longFill_ && list.observer_) list.observer_->FillEnded();
    }
  } fillEnd{*this};

  // Names are gathered mask by mask, then ordered once: a stable sort keeps names that
  // compare equal side by side, in the order the masks found them.
  std::vector<std::string> found;
  bool full = false;
  try {
    for (const std::string& mask : SplitMasks(mask_)) FindMatches(mask, found);
  } catch (const std::bad_alloc&) {
    full = true;  // keep what was found so far
  }

  try {
    SortNames(found);
  } catch (const std::bad_alloc&) {
    throw EInOutError(ENOMEM, "Unable to insert a line");
  }
  names_ = std::move(found);
  if (full) throw EInOutError(ENOMEM, "Unable to insert a line");
}

void SourceFileList::FindMatches(const std::string& mask, std::vector<std::string>& found) {
  if (mask.empty()) return;
  // A folder that can be entered but not listed simply yields nothing.
  DIR* folder = opendir(".");
  if (folder == nullptr) return;
  struct Closer {
    DIR* dir;
    ~Closer() { closedir(dir); }
  } closer{folder};
  const int folderFd = dirfd(folder);
  while (const dirent* entry = readdir(folder)) {
    if (MatchesMask(entry->d_name, mask) && IsListableFile(folderFd, *entry)) {
      found.emplace_back(entry->d_name);
      if (found.size() == kLongFill && !longFill_) {
        longFill_ = true;
        if (observer_) observer_->LongFillStarted();
      }
    }
  }
}

}  // namespace quillmere
