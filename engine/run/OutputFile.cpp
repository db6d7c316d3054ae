#include "engine/run/OutputFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <string_view>

#include "engine/EInOutError.h"
#include "engine/base/FilePath.h"

namespace quillmere {
namespace {

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return path.substr(0, slash + 1);  // keeps the "/", so "/x" gives "/" and "a//x" "a//"
}

// ".quillmere-HOST-": what this host's temporary files begin with. The host name is
// kept to bytes that are safe in a file name and cannot be mistaken for the separator.
const std::string& HostPrefix() {
  static const std::string prefix = [] {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) name[0] = '\0';
    std::string host = name[0] != '\0' ? name : "localhost";
    for (char& c : host) {
      const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_';
      if (!safe) c = '_';
    }
    return ".quillmere-" + host + "-";
  }();
  return prefix;
}

// The process id in the rest "PID-N.tmp" of a temporary file's name, or 0 when the rest
// is not of that form.
pid_t PidOfTemporaryName(std::string_view rest) {
  constexpr std::string_view kSuffix = ".tmp";
  if (rest.size() <= kSuffix.size() || rest.substr(rest.size() - kSuffix.size()) != kSuffix) return 0;
  rest.remove_suffix(kSuffix.size());
  const std::size_t dash = rest.find('-');
  if (dash == std::string_view::npos) return 0;
  const std::string_view pid = rest.substr(0, dash);
  const std::string_view counter = rest.substr(dash + 1);
  const auto isNumber = [](std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (!isNumber(pid) || !isNumber(counter)) return 0;
  pid_t value = 0;
  const auto [stop, error] = std::from_chars(pid.data(), pid.data() + pid.size(), value);
  if (error != std::errc() || stop != pid.data() + pid.size()) return 0;
  return value;
}

// Creates a new, empty, hidden file in `folder` with a name no other file has.
// It starts with the permissions a new file gets (0666 less the umask).
int CreateTemporaryFile(const std::string& folder, std::string& tempPath) {
  static std::atomic<unsigned> counter{0};
  const std::string prefix = folder + (folder.back() == '/' ? "" : "/") + HostPrefix() +
                             std::to_string(::getpid()) + "-";
  while (true) {
    tempPath = prefix + std::to_string(counter.fetch_add(1)) + ".tmp";
    const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) return -1;
  }
}

}  // namespace

void RemoveStaleTemporaryFiles(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  const std::string& prefix = HostPrefix();
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) continue;
    const pid_t pid = PidOfTemporaryName(name.substr(prefix.size()));
    // Only a process that is certainly gone: EPERM means one that lives under another user.
    if (pid <= 0 || pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
    ::unlinkat(::dirfd(dir), entry->d_name, 0);
  }
  ::closedir(dir);
}

OutputFile::OutputFile(std::string path, Sink sink)
    : path_(std::move(path)),
      countOnly_(sink != Sink::kTemporaryFile),
      newFolder_(sink == Sink::kCountOnlyInNewFolder) {
  CheckPathLength(path_, "creating");

  // A rename would replace a read-only file without asking, so refuse it here as
  // opening it for writing would. A file without any write bit counts as read-only
  // even for root.
  struct stat st{};
  if (::lstat(path_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) RaiseInOutError(EACCES, path_, "creating");
    if (::faccessat(AT_FDCWD, path_.c_str(), W_OK, AT_EACCESS) != 0) RaiseInOutError(errno, path_, "creating");
  }

  if (countOnly_) {
    // What creating the temporary file would find out: the folder is there, is a
    // folder, and may be written. A folder the run would create is all three.
    if (!newFolder_ && ::faccessat(AT_FDCWD, FolderOf(path_).c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
      RaiseInOutError(errno, path_, "creating");
    }
    return;
  }
  fd_ = CreateTemporaryFile(FolderOf(path_), tempPath_);
  if (fd_ < 0) RaiseInOutError(errno, path_, "creating");
}

OutputFile::~OutputFile() { Discard(); }

void OutputFile::Discard() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
  tempPath_.clear();
}

void OutputFile::Write(std::string_view bytes) {
  written_ += bytes.size();
  if (countOnly_) return;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      Discard();
      RaiseInOutError(err, path_, "writing");
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void OutputFile::Commit() {
  if (countOnly_) {
    // The rename would fail on a folder standing under the name.
    struct stat existing{};
    if (::lstat(path_.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) RaiseInOutError(EISDIR, path_, "writing");
    return;
  }
  struct stat old{};
  if (::lstat(path_.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    // Best effort for the owner: only root may give a file away, and a file the user
    // could write but not own is kept in the user's name, as an editor would.
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
      [[maybe_unused]] const int ignored = ::fchown(fd_, old.st_uid, old.st_gid);
    }
    if (::fchmod(fd_, old.st_mode & 07777) != 0) {
      const int err = errno;
      Discard();
      RaiseInOutError(err, path_, "writing");
    }
  }
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 || ::rename(tempPath_.c_str(), path_.c_str()) != 0) {
    const int err = errno;
    Discard();
    RaiseInOutError(err, path_, "writing");
  }
  tempPath_.clear();
}

}  // namespace quillmere
