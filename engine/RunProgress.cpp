/*
 * Turns a run's start, progress and finish notices into a done fraction and an estimate of the
 * time left. A started file sits in active_ with its size and what was read of it, until finishing
 * moves its size to finishedBytes_. Fraction and SecondsLeft are worked out from these counts at
 * each call, so nothing derived can go stale.
 */
#include "engine/RunProgress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quillmere {

void RunProgress::RunStarted(std::size_t fileCount, std::uint64_t totalBytes) {
  *this = RunProgress{};
  fileCount_ = fileCount;
  totalBytes_ = totalBytes;
}

void RunProgress::FileStarted(std::size_t file, std::uint64_t bytes) { active_[file] = Active{bytes, 0}; }

void RunProgress::FileProgress(std::size_t file, std::uint64_t bytesRead) {
  const auto it = active_.find(file);
  if (it != active_.end()) it->second.read = bytesRead;
}

// A file counts as done even if it was never started, but then adds no bytes.
void RunProgress::FileFinished(std::size_t file) {
  const auto it = active_.find(file);
  if (it != active_.end()) {
    finishedBytes_ += it->second.size;
    active_.erase(it);
  }
  ++filesDone_;
}

std::uint64_t RunProgress::BytesDone() const {
  std::uint64_t done = finishedBytes_;
  // A file may have grown since it was measured; it counts no more than its size.
  for (const auto& [file, active] : active_) done += std::min(active.read, active.size);
  // Sizes given file by file can add up to more than the announced total.
  return std::min(done, totalBytes_);
}

std::optional<std::size_t> RunProgress::FileInHand() const {
  if (active_.empty()) return std::nullopt;
  // The map is ordered by file number, so its first key is the earliest file.
  return active_.begin()->first;
}

double RunProgress::Fraction() const {
  if (totalBytes_ > 0) return static_cast<double>(BytesDone()) / static_cast<double>(totalBytes_);
  if (fileCount_ > 0) return static_cast<double>(filesDone_) / static_cast<double>(fileCount_);
  return 0;
}

std::optional<double> RunProgress::SecondsLeft(double elapsedSeconds) const {
  const double fraction = Fraction();
  if (elapsedSeconds < 1 || fraction <= 0) return std::nullopt;
  // After 30 s at a quarter done: 30 * 0.75 / 0.25 = 90 s.
  return elapsedSeconds * (1 - fraction) / fraction;
}

std::string FormatDuration(double seconds) {
  const auto total = static_cast<long long>(std::ceil(std::max(seconds, 0.0)));
  char text[32];
  if (total >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", total / 60, total % 60);
  }
  return text;
}

}  // namespace quillmere
