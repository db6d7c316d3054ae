#include "engine/clean/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "engine/EInOutError.h"
#include "engine/base/FilePath.h"

namespace quillmere {

std::string ReadWholeFile(const std::string& path, const std::string& name, std::size_t limit) {
  CheckPathLength(path);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) RaiseInOutError(errno, path, "reading");
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  constexpr std::size_t kBlock = 1 << 18;
  struct stat st {};
  std::string bytes;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    if (static_cast<std::size_t>(st.st_size) > limit) {
      throw EInOutError(ENOMEM, "Not enough memory to convert " + name, "reading", path);
    }
    // Room for one block more, so that the read that finds the end needs no new room.
    bytes.reserve(static_cast<std::size_t>(st.st_size) + kBlock);
  }
  while (true) {
    // The size can change while the file is read; the limit holds for what is read.
    const std::size_t old = bytes.size();
    if (old > limit) throw EInOutError(ENOMEM, "Not enough memory to convert " + name, "reading", path);
    bytes.resize(old + kBlock);
    ssize_t n;
    do {
      n = ::read(fd, bytes.data() + old, kBlock);
    } while (n < 0 && errno == EINTR);
    if (n < 0) RaiseInOutError(errno, path, "reading");
    bytes.resize(old + static_cast<std::size_t>(n));
    if (n == 0) break;
  }
  return bytes;
}

}  // namespace quillmere
