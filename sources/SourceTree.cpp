#include "sources/SourceTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <new>

#include "engine/EInOutError.h"
#include "engine/base/FilePath.h"
#include "sources/FileMask.h"
#include "sources/NameOrder.h"
#include "sources/PathPattern.h"

namespace quillmere {
namespace {

enum class Kind { kFile, kFolder, kNothing };

// A plain file, a folder, or anything else (a device, a pipe, a socket, a dangling
// link, a link to a folder). A link to a file counts as the file, as in SourceFileList;
// a link to a folder is never followed, so a tree cannot loop.
Kind KindOf(int folderFd, const dirent& entry) {
  unsigned char type = entry.d_type;
  struct stat info {};
  if (type == DT_UNKNOWN) {
    if (fstatat(folderFd, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) return Kind::kNothing;
    type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : S_ISLNK(info.st_mode) ? DT_LNK : DT_UNKNOWN;
  }
  if (type == DT_REG) return Kind::kFile;
  if (type == DT_DIR) return Kind::kFolder;
  if (type != DT_LNK) return Kind::kNothing;
  return fstatat(folderFd, entry.d_name, &info, 0) == 0 && S_ISREG(info.st_mode) ? Kind::kFile : Kind::kNothing;
}

class Walker {
 public:
  Walker(const TreeRules& rules, SourceTree& tree) : rules_(rules), masks_(SplitMasks(rules.filter)), tree_(tree) {
    struct stat destination {};
    if (!rules.destinationFolder.empty() && stat(rules.destinationFolder.c_str(), &destination) == 0) {
      skipDevice_ = destination.st_dev;
      skipInode_ = destination.st_ino;
      skipSome_ = true;
    }
  }

  // Reads the folder at `path`, whose files are named `prefix` + name. Returns false
  // when it cannot be read.
  bool Walk(const std::string& path, const std::string& prefix, bool top) {
    DIR* folder = opendir(path.c_str());
    if (folder == nullptr) return false;
    struct Closer {
      DIR* dir;
      ~Closer() { closedir(dir); }
    } closer{folder};
    ++tree_.folders;
    const int folderFd = dirfd(folder);

    std::vector<std::string> files;
    std::vector<std::string> folders;
    while (const dirent* entry = readdir(folder)) {
      if (entry->d_name[0] == '.') continue;  // hidden, and "." and ".."
      const Kind kind = KindOf(folderFd, *entry);
      if (kind == Kind::kFile) {
        files.emplace_back(entry->d_name);
      } else if (kind == Kind::kFolder && (rules_.recursive || countOnly_) && Follows(folderFd, prefix, *entry)) {
        folders.emplace_back(entry->d_name);
      }
    }

    // Names gathered mask by mask, as SourceFileList does, so that the top folder lists
    // exactly as in the window; then the others and the sub-folders. One stable sort of
    // them all keeps each kind in the order it would have alone.
    enum class Role { kTaken, kOther, kFolder };
    std::vector<std::string> names;
    std::vector<Role> roles;
    std::vector<char> taken(files.size(), 0);
    for (const std::string& mask : masks_) {
      if (mask.empty()) continue;
      for (std::size_t i = 0; i < files.size(); ++i) {
        if (!MatchesMask(files[i], mask)) continue;
        taken[i] = 1;
        names.push_back(files[i]);
        roles.push_back(Role::kTaken);
      }
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (taken[i] || !wantOthers_) continue;
      names.push_back(files[i]);
      roles.push_back(Role::kOther);
    }
    for (std::string& name : folders) {
      names.push_back(std::move(name));
      roles.push_back(Role::kFolder);
    }
    for (const std::size_t i : NameOrder(names)) {
      switch (roles[i]) {
        case Role::kTaken:
          if (countOnly_ && top) break;
          if (countOnly_) {
            ++left_.files;
            countedHere_ = true;
          } else {
            tree_.files.push_back(prefix + names[i]);
          }
          break;
        case Role::kOther:
          tree_.others.push_back(prefix + names[i]);
          break;
        case Role::kFolder: {
          const bool outer = countedHere_;
          countedHere_ = false;
          const std::size_t place = left_.folders.size();
          Walk(JoinPath(path, names[i]), prefix + names[i] + "/", false);
          if (countedHere_) {
            left_.folders.insert(left_.folders.begin() + static_cast<std::ptrdiff_t>(place), prefix + names[i]);
          }
          countedHere_ = outer;
          break;
        }
      }
    }
    return true;
  }

  void CountOnly() {
    countOnly_ = true;
    wantOthers_ = false;
  }
  void WantOthers(bool want) { wantOthers_ = want; }
  const LeftInSubfolders& Left() const { return left_; }

 private:
  // Whether the sub-folder `entry` is read: not excluded, not the destination.
  bool Follows(int folderFd, const std::string& prefix, const dirent& entry) const {
    const std::string relative = prefix + entry.d_name;
    for (const std::string& pattern : rules_.excludes) {
      if (MatchesPathPattern(relative, pattern)) return false;
    }
    if (!skipSome_) return true;
    struct stat info {};
    if (fstatat(folderFd, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
    return info.st_dev != skipDevice_ || info.st_ino != skipInode_;
  }

  const TreeRules& rules_;
  const std::vector<std::string> masks_;
  SourceTree& tree_;
  bool skipSome_ = false;
  dev_t skipDevice_ = 0;
  ino_t skipInode_ = 0;
  bool wantOthers_ = false;
  bool countOnly_ = false;
  bool countedHere_ = false;  // the folder being read holds a file that is counted
  LeftInSubfolders left_;
};

}  // namespace

SourceTree ReadSourceTree(const std::string& folder, const TreeRules& rules) {
  SourceTree tree;
  try {
    Walker walker(rules, tree);
    walker.WantOthers(true);
    if (!walker.Walk(folder, "", true)) {
      const int err = errno;
      throw EInOutError(err, err == ENOENT ? "File not found" : InOutErrorMessage(err, folder));
    }
  } catch (const std::bad_alloc&) {
    throw EInOutError(ENOMEM, "Unable to insert a line");
  }
  return tree;
}

TreeRules TreeRulesOf(const ConversionJob& job, const std::string& filter) {
  TreeRules rules;
  rules.filter = filter;
  rules.recursive = job.options.recursive;
  rules.excludes = job.options.excludes;
  rules.destinationFolder = job.destinationFolder;
  return rules;
}

void ListJobFiles(ConversionJob& job, const std::string& filter) {
  SourceTree tree = ReadSourceTree(job.sourceFolder, TreeRulesOf(job, filter));
  job.fileNames = std::move(tree.files);
  job.otherFiles.clear();
  if (job.options.copyOthers) job.otherFiles = std::move(tree.others);
}

LeftInSubfolders CountLeftInSubfolders(const std::string& folder, const TreeRules& rules) {
  SourceTree unused;
  Walker walker(rules, unused);
  walker.CountOnly();
  walker.Walk(folder, "", true);
  return walker.Left();
}

}  // namespace quillmere
