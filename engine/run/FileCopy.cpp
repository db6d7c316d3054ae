/*
 * Copies a file through one reused 256 KiB block, passing on what each read returned before asking
 * for more.
 */
#include "engine/run/FileCopy.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "engine/EInOutError.h"
#include "engine/base/FilePath.h"

namespace quillmere {

std::uint64_t CopyFileInto(const std::string& source, OutputFile& output,
                           const std::function<void()>& betweenBlocks) {
  constexpr std::size_t kBlock = std::size_t{1} << 18;
  CheckPathLength(source, "reading");
  const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) RaiseInOutError(errno, source, "reading");
  // Closes the descriptor on every way out, including exceptions from the output or
  // `betweenBlocks`.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  std::vector<char> block(kBlock);
  std::uint64_t copied = 0;
  while (true) {
    const ssize_t n = ::read(fd, block.data(), block.size());
    if (n < 0) {
      // A signal interrupted the read before any byte arrived, so it is simply tried again.
      if (errno == EINTR) continue;
      RaiseInOutError(errno, source, "reading");
    }
    // Zero means the end of the file; an empty source returns 0 without calling `betweenBlocks`.
    if (n == 0) return copied;
    output.Write(std::string_view(block.data(), static_cast<std::size_t>(n)));
    copied += static_cast<std::uint64_t>(n);
    betweenBlocks();
  }
}

}  // namespace quillmere
