#pragma once
// The command line's sign of life during a run: one line on standard error, redrawn in
// place, "120 of 3121 files, 48.2 MB/s, 0:41 left", and cleared when the run ends or a
// message has to be printed.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/RunProgress.h"

class ProgressLine {
 public:
  explicit ProgressLine(std::FILE* out) : out_(out) {}
  ~ProgressLine() { Clear(); }

  // Feeds the run's progress; the line is redrawn at most ten times a second.
  void RunStarted(std::size_t fileCount, std::uint64_t totalBytes);
  void FileStarted(std::size_t file, std::uint64_t bytes);
  void FileProgress(std::size_t file, std::uint64_t bytesRead);
  void FileFinished(std::size_t file);

  // Takes the line away (before a message, and at the end).
  void Clear();
  // Draws it again now.
  void Redraw();

  // The text for the progress so far after `elapsed` seconds.
  static std::string Text(const quillmere::RunProgress& progress, double elapsed);

 private:
  void MaybeRedraw();

  std::FILE* out_;
  quillmere::RunProgress progress_;
  bool converting_ = false;  // a file has started
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point lastDrawn_{};
  std::size_t shown_ = 0;  // length of the text on the terminal now
};
