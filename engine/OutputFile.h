#pragma once
// One output file that appears under its name only when it is complete.
//
// The bytes go to a hidden temporary file in the same folder; Commit() closes it and
// renames it over the name. Any failure, or destruction without Commit(), removes the
// temporary file and leaves whatever stood under the name (perhaps the very source
// file being converted) exactly as it was.

#include <string>
#include <string_view>

namespace quillmere {

class OutputFile {
 public:
  // Refuses an existing file at `path` that may not be written ("File access denied",
  // also for root when it has no write permission bit), then creates the temporary file.
  explicit OutputFile(std::string path);
  ~OutputFile();

  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Write(std::string_view bytes);

  // Closes the temporary file and moves it to the output name. A replaced file's
  // permission bits (and, where allowed, its owner) carry over to the new one.
  void Commit();

 private:
  void Discard() noexcept;

  std::string path_;
  std::string tempPath_;
  int fd_ = -1;
};

}  // namespace quillmere
