#pragma once
// Reading a source file as lines of bytes.
//   - A line ends at LF; a CR anywhere else is dropped (so CR LF ends a line too,
//     and a file with CR-only line ends reads as one line).
//   - A 0x1A byte ends the input; the text before it on its line is still a line.
//   - The last line counts without a line end; a line end at the very end adds no
//     empty line; an empty file has no lines.

#include <string>
#include <string_view>

namespace quillmere {

// The whole content of the file at `path`. Throws EInOutError when it cannot be opened
// or read (a folder at `path` fails with EISDIR).
std::string ReadSourceFile(const std::string& path);

// Calls `onLine(std::string_view)` for each line of `data`, cut as described above.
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
