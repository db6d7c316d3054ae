/*
 * Keeps one status line on a C stream up to date from the run's progress events. Each event goes
 * into progress_ first; RunStarted draws at once, the others only when the last drawing is at
 * least 100 ms old. shown_ is the length now on the terminal, from which Redraw and Clear know how
 * much to blank.
 */
#include "ProgressLine.h"

#include <cstdio>

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

}  // namespace

void ProgressLine::RunStarted(std::size_t fileCount, std::uint64_t totalBytes) {
  progress_.RunStarted(fileCount, totalBytes);
  converting_ = false;
  start_ = std::chrono::steady_clock::now();
  Redraw();
}

void ProgressLine::FileStarted(std::size_t file, std::uint64_t bytes) {
  // The rate counts from the first file: preparing the keyword list converts nothing.
  if (!converting_) {
    converting_ = true;
    start_ = std::chrono::steady_clock::now();
  }
  progress_.FileStarted(file, bytes);
  MaybeRedraw();
}

void ProgressLine::FileProgress(std::size_t file, std::uint64_t bytesRead) {
  progress_.FileProgress(file, bytesRead);
  MaybeRedraw();
}

void ProgressLine::FileFinished(std::size_t file) {
  progress_.FileFinished(file);
  MaybeRedraw();
}

std::string ProgressLine::Text(const quillmere::RunProgress& progress, double elapsed) {
  std::string text = std::to_string(progress.FilesDone()) + " of " + std::to_string(progress.FileCount()) + " files";
  // Redraw passes 0 until a file starts, so this also keeps the division from a zero time.
  // 24,100,000 bytes in 0.5 seconds read as 48.2 MB/s.
  if (elapsed >= 0.5) {
    char rate[32];
    std::snprintf(rate, sizeof rate, ", %.1f MB/s", static_cast<double>(progress.BytesDone()) / 1e6 / elapsed);
    text += rate;
  }
  if (const auto left = progress.SecondsLeft(elapsed)) text += ", " + quillmere::FormatDuration(*left) + " left";
  return text;
}

void ProgressLine::MaybeRedraw() {
  if (std::chrono::steady_clock::now() - lastDrawn_ >= kRedrawInterval) Redraw();
}

void ProgressLine::Redraw() {
  const auto now = std::chrono::steady_clock::now();
  lastDrawn_ = now;
  const std::string text = Text(progress_, converting_ ? std::chrono::duration<double>(now - start_).count() : 0);
  // Carriage return, the text, and blanks over what a longer line left.
  std::string line = "\r" + text;
  // With 40 characters shown and 37 to draw, three blanks cover the rest; the text is then written
  // again to leave the cursor right behind it.
  if (text.size() < shown_) line += std::string(shown_ - text.size(), ' ') + "\r" + text;
  std::fputs(line.c_str(), out_);
  std::fflush(out_);
  shown_ = text.size();
}

void ProgressLine::Clear() {
  if (shown_ == 0) return;
  std::fputs(("\r" + std::string(shown_, ' ') + "\r").c_str(), out_);
  std::fflush(out_);
  shown_ = 0;
}
