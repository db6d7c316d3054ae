#include "engine/classic/SourceFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/EInOutError.h"
#include "engine/base/FilePath.h"
#include "engine/base/Growth.h"

namespace quillmere {

SourceFile::SourceFile(const std::string& path) : path_(path) {
  CheckPathLength(path_, "reading");
  fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) RaiseInOutError(errno, path_, "reading");
  ReadBlock();
}

SourceFile::~SourceFile() {
  if (fd_ >= 0) ::close(fd_);
}

void SourceFile::Close() {
  const int fd = fd_;
  fd_ = -1;
  if (fd >= 0 && ::close(fd) != 0) RaiseInOutError(errno, path_, "reading");
}

void SourceFile::ReadBlock() {
  // Drop what was handed out, then append one block.
  buffer_.erase(0, consumed_);
  searched_ -= consumed_;
  if (lastLf_ != std::string::npos) lastLf_ -= consumed_;
  consumed_ = 0;
  const std::size_t old = buffer_.size();
  if (buffer_.capacity() > 4 * (old + kBlockSize)) {
    // The room of a huge line handed out earlier is not kept for short ones.
    std::string smaller;
    smaller.reserve(old + kBlockSize);
    smaller.append(buffer_);
    buffer_.swap(smaller);
  }
  ReserveWithin(buffer_, old + kBlockSize, room_);
  buffer_.resize(old + kBlockSize);
  ssize_t n;
  do {
    n = ::read(fd_, buffer_.data() + old, kBlockSize);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    const int err = errno;
    buffer_.resize(old);
    RaiseInOutError(err, path_, "reading");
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
    if (atEnd_) {
      const std::string_view pending = std::string_view(buffer_).substr(consumed_);
      if (pending.empty()) return false;
      chunk = pending;
      consumed_ = buffer_.size();
      return true;
    }
    // Only the bytes read since the last look are searched, so a line far longer than a
    // block is still read in time proportional to its length.
    if (searched_ < buffer_.size()) {
      const void* lf = ::memrchr(buffer_.data() + searched_, '\n', buffer_.size() - searched_);
      if (lf != nullptr) lastLf_ = static_cast<std::size_t>(static_cast<const char*>(lf) - buffer_.data());
      searched_ = buffer_.size();
    }
    if (lastLf_ != std::string::npos && buffer_.size() - consumed_ >= kBlockSize / 2) {
      chunk = std::string_view(buffer_).substr(consumed_, lastLf_ + 1 - consumed_);
      consumed_ = lastLf_ + 1;
      lastLf_ = std::string::npos;  // the bytes after it were searched and hold no LF
      return true;
    }
    // Too little for a chunk, or a line longer than what is buffered. What was read is
    // not converted yet: the beat tells no progress, but a stop is heard.
    if (heart_ && buffer_.size() - consumed_ >= kBlockSize) heart_->Beat(0.0);
    ReadBlock();
  }
}

}  // namespace quillmere
