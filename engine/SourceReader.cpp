/*
 * Reads a whole file into one string, repeating reads that a signal interrupted and closing the
 * descriptor before a read error is raised.
 */
#include "engine/SourceReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "engine/EInOutError.h"
#include "engine/FilePath.h"

namespace quillmere {

std::string ReadSourceFile(const std::string& path) {
  CheckPathLength(path);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) RaiseInOutError(errno, path);

  std::string data;
  struct stat st{};
  // The size only reserves memory: the loop goes on until read returns 0, so a file that grows
  // meanwhile is still read to its end.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) data.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[1 << 16];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      data.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      const int err = errno;
      ::close(fd);
      RaiseInOutError(err, path);
    }
  }
  if (::close(fd) != 0) RaiseInOutError(errno, path);
  return data;
}

}  // namespace quillmere
