#pragma once
// Reads a source file in chunks of whole lines, so that memory follows the longest line
// rather than the file. The reading rules:
//   - A line ends at LF; a CR anywhere else is dropped (so CR LF ends a line too, and a
//     file with CR-only line ends reads as one line).
//   - A 0x1A byte ends the input; the text before it on its line is still a line.
//   - The last line counts without a line end; a line end at the very end adds no empty
//     line; an empty file has no lines.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/base/Heartbeat.h"

namespace quillmere {

class SourceFile {
 public:
  // Opens the file and reads its first block, so that a path that cannot be read (a
  // folder, say) fails here. Throws EInOutError.
  explicit SourceFile(const std::string& path);
  ~SourceFile();
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;

  // The next run of complete lines, each ending with LF except a last line without one,
  // and no 0x1A in it. Returns false at the end of the input. The view stays valid until
  // the next call. Throws EInOutError when reading fails, and std::bad_alloc when a line
  // needs more buffer than the memory room allows.
  bool NextChunk(std::string_view& chunk);

  // The most bytes of storage the buffer may take (old storage included while it
  // moves). Unlimited until set.
  void SetMemoryRoom(std::size_t bytes) { room_ = bytes; }
  std::size_t HeldBytes() const { return buffer_.capacity(); }

  // Who hears, between blocks, that a chunk is still being read (a line of many
  // megabytes takes hundreds of them), and may stop the reading by throwing. Null (the
  // default): nobody.
  void SetHeartbeat(Heartbeat* heart) { heart_ = heart; }

  // Closes the file, reporting a failure. Called by the destructor otherwise.
  void Close();

  static constexpr std::size_t kBlockSize = 1 << 18;

 private:
  void ReadBlock();

  std::string path_;
  int fd_ = -1;
  bool atEnd_ = false;     // no more bytes will be read
  std::string buffer_;     // bytes read and not yet handed out start at `consumed_`
  std::size_t consumed_ = 0;
  std::size_t searched_ = 0;             // bytes of buffer_ already searched for LF
  std::size_t lastLf_ = std::string::npos;  // the last LF found at or after consumed_
  std::size_t room_ = SIZE_MAX;
  Heartbeat* heart_ = nullptr;
};

// Calls `onLine(std::string_view)` for each line of `data`, cut by the rules above.
template <typename OnLine>
void ForEachLine(std::string_view data, OnLine&& onLine) {
  const std::size_t stop = data.find('\x1a');
  if (stop != std::string_view::npos) data = data.substr(0, stop);
  std::string withoutCr;
  while (!data.empty()) {
    const std::size_t lf = data.find('\n');
    std::string_view line = data.substr(0, lf);
    data = lf == std::string_view::npos ? std::string_view() : data.substr(lf + 1);
    if (line.find('\r') != std::string_view::npos) {
      withoutCr.clear();
      for (char c : line) {
        if (c != '\r') withoutCr += c;
      }
      line = withoutCr;
    }
    onLine(line);
  }
}

}  // namespace quillmere
