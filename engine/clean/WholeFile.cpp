#include "engine/clean/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
  // Each read takes what the file is expected to hold still, then one of a few
  // kilobytes finds the end. The room for a read is cleared before it, so it is kept to
  // that: clearing a whole block for a page of a few kilobytes cost more than reading it.
  constexpr std::size_t kProbe = 4096;
  struct stat st {};
  std::string bytes;
  std::size_t expected = 0;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    if (static_cast<std::size_t>(st.st_size) > limit) {
      throw EInOutError(ENOMEM, "Not enough memory to convert " + name, "reading", path);
    }
    expected = static_cast<std::size_t>(st.st_size);
    // Room for the read that finds the end, so that it moves nothing.
    bytes.reserve(expected + kProbe);
  }
  std::size_t step = kProbe;
  while (true) {
    // The size can change while the file is read; the limit holds for what is read.
    const std::size_t old = bytes.size();
    if (old > limit) throw EInOutError(ENOMEM, "Not enough memory to convert " + name, "reading", path);
    const std::size_t room = old < expected ? expected - old + 1 : step;
    if (old >= expected) step = std::min(step * 2, kBlock);  // a file that grows, or one of unknown size
    bytes.resize(old + room);
    ssize_t n;
    do {
      n = ::read(fd, bytes.data() + old, room);
    } while (n < 0 && errno == EINTR);
    if (n < 0) RaiseInOutError(errno, path, "reading");
    bytes.resize(old + static_cast<std::size_t>(n));
    if (n == 0) break;
  }
  return bytes;
}

}  // namespace quillmere
