#pragma once
// How far a run has come, put together from the progress a RunReporter hears: files
// done, bytes done, the file in hand, and the time left at the rate so far. The window's
// dialog and the command line's progress line both show it.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace quillmere {

class RunProgress {
 public:
  void RunStarted(std::size_t fileCount, std::uint64_t totalBytes);
  void FileStarted(std::size_t file, std::uint64_t bytes);
  void FileProgress(std::size_t file, std::uint64_t bytesRead);
  void FileFinished(std::size_t file);

  std::size_t FileCount() const { return fileCount_; }
  std::size_t FilesDone() const { return filesDone_; }
  std::uint64_t TotalBytes() const { return totalBytes_; }
  // Finished files count with their size; files in hand with what was read of them.
  std::uint64_t BytesDone() const;
  // The earliest file started and not finished, if any.
  std::optional<std::size_t> FileInHand() const;
  // 0 to 1, by bytes (by files when there are no bytes at all).
  double Fraction() const;
  // At the rate so far; unset until a second has passed with something done.
  std::optional<double> SecondsLeft(double elapsedSeconds) const;

 private:
  struct Active {
    std::uint64_t size = 0;
    std::uint64_t read = 0;
  };
  std::size_t fileCount_ = 0;
  std::size_t filesDone_ = 0;
  std::uint64_t totalBytes_ = 0;
  std::uint64_t finishedBytes_ = 0;
  std::map<std::size_t, Active> active_;
};

// "0:07", "12:34", "1:02:03": whole seconds, rounded up so that the last second still
// shows as "0:01".
std::string FormatDuration(double seconds);

}  // namespace quillmere
