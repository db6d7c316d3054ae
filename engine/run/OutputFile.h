#pragma once
// One output file that appears under its name only when it is complete.
//
// The bytes go to a hidden temporary file in the same folder; Commit() closes it and
// renames it over the name. Any failure, or destruction without Commit(), removes the
// temporary file and leaves whatever stood under the name (perhaps the very source
// file being converted) exactly as it was.
//
// A dry run's output only counts its bytes: it creates nothing, yet refuses what a real
// output would refuse up front (a missing or unwritable folder, a read-only file, a
// folder under the name), with the same messages.

#include <cstdint>
#include <string>
#include <string_view>

namespace quillmere {

// The temporary files are named ".quillmere-HOST-PID-N.tmp": this machine's host name
// (bytes other than letters, digits, "." and "_" become "_"), the process id and a
// counter. A process killed before it could remove its own leaves them behind.

// Removes from `folder` the temporary files of this host whose process is gone (the id
// names no live process here), never another host's files or those of a run still going.
// Best effort: what cannot be read or removed stays.
void RemoveStaleTemporaryFiles(const std::string& folder);

class OutputFile {
 public:
  enum class Sink {
    kTemporaryFile,  // the bytes go to a temporary file that Commit() moves to the name
    kCountOnly,      // the bytes are counted and dropped; nothing is created
    kCountOnlyInNewFolder,  // as kCountOnly, in a folder the run would create first
  };

  // Refuses an existing file at `path` that may not be written ("File access denied",
  // also for root when it has no write permission bit), then creates the temporary file.
  explicit OutputFile(std::string path, Sink sink = Sink::kTemporaryFile);
  ~OutputFile();

  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Write(std::string_view bytes);

  // Closes the temporary file and moves it to the output name. A replaced file's
  // permission bits (and, where allowed, its owner) carry over to the new one.
  void Commit();

  // The bytes given to Write() so far.
  std::uint64_t BytesWritten() const { return written_; }

 private:
  void Discard() noexcept;

  std::string path_;
  std::string tempPath_;
  int fd_ = -1;
  bool countOnly_ = false;
  bool newFolder_ = false;
  std::uint64_t written_ = 0;
};

}  // namespace quillmere
