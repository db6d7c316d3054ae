// Copies every plain file of a folder into another through user space: each file read
// and written in blocks, one after the other. The floor for a program that reads and
// rewrites every byte (`cp -r` can hand the copy to the kernel instead).
//
//   copy_tree SOURCE_DIR DEST_DIR

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool CopyFile(const std::string& from, const std::string& to, std::vector<char>& buffer) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool ok = out >= 0;
  while (ok) {
    const ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    ok = WriteAll(out, buffer.data(), static_cast<std::size_t>(got));
  }
  ::close(in);
  if (out >= 0 && ::close(out) != 0) ok = false;
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: copy_tree SOURCE_DIR DEST_DIR\n");
    return 2;
  }
  const std::string source = argv[1], destination = argv[2];
  DIR* dir = ::opendir(source.c_str());
  if (dir == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::vector<char> buffer(std::size_t{1} << 18);  // the block the converter reads in
  int status = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    struct stat st {};
    if (::lstat((source + "/" + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (!CopyFile(source + "/" + name, destination + "/" + name, buffer)) {
      std::fprintf(stderr, "copy_tree: cannot copy %s: %s\n", name.c_str(), std::strerror(errno));
      status = 1;
    }
  }
  ::closedir(dir);
  return status;
}
