/*
 * Reads a file in blocks and hands it out in chunks that end at a line end, except perhaps the
 * last. The constructor opens the file and reads the first block; NextChunk then cuts views out of
 * buffer_, and ReadBlock drops the bytes handed out before it appends more. A chunk is therefore
 * valid only until the next call of NextChunk.
 */
#include "engine/SourceFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/EInOutError.h"
#include "engine/FilePath.h"

namespace quillmere {

SourceFile::SourceFile(const std::string& path) : path_(path) {
  CheckPathLength(path_);
  fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) RaiseInOutError(errno, path_);
  ReadBlock();
}

SourceFile::~SourceFile() {
  if (fd_ >= 0) ::close(fd_);
}

void SourceFile::Close() {
  const int fd = fd_;
  // Forgotten before the close, so that the destructor does not close the descriptor again when
  // this throws.
  fd_ = -1;
  if (fd >= 0 && ::close(fd) != 0) RaiseInOutError(errno, path_);
}

void SourceFile::ReadBlock() {
  // Drop what was handed out, then append one block.
  buffer_.erase(0, consumed_);
  consumed_ = 0;
  const std::size_t old = buffer_.size();
  buffer_.resize(old + kBlockSize);
  ssize_t n;
  do {
    n = ::read(fd_, buffer_.data() + old, kBlockSize);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    const int err = errno;
    buffer_.resize(old);
    RaiseInOutError(err, path_);
  }
  buffer_.resize(old + static_cast<std::size_t>(n));
  if (n == 0) atEnd_ = true;
  // Nothing after a 0x1A byte belongs to the input.
  const void* stop = std::memchr(buffer_.data() + old, 0x1a, static_cast<std::size_t>(n));
  if (stop != nullptr) {
    buffer_.resize(static_cast<std::size_t>(static_cast<const char*>(stop) - buffer_.data()));
    atEnd_ = true;
  }
}

bool SourceFile::NextChunk(std::string_view& chunk) {
  while (true) {
    const std::string_view pending = std::string_view(buffer_).substr(consumed_);
    if (atEnd_) {
      if (pending.empty()) return false;
      chunk = pending;
      consumed_ = buffer_.size();
      return true;
    }
    const std::size_t lastLf = pending.rfind('\n');
    // What follows the last LF stays pending, so no line is cut: of "ab\ncd" only "ab\n" goes out,
    // and "cd" waits for the next block.
    if (lastLf != std::string_view::npos && pending.size() >= kBlockSize / 2) {
      chunk = pending.substr(0, lastLf + 1);
      consumed_ += lastLf + 1;
      return true;
    }
    ReadBlock();  // too little for a chunk, or a line longer than what is buffered
  }
}

}  // namespace quillmere
