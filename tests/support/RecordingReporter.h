#pragma once
// A RunReporter that keeps everything a run tells it, for a test to look at afterwards;
// a test may also set a hook to act at the moment of a call (to cancel, for instance).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "engine/ConversionRun.h"

namespace quillmere::support {

class RecordingReporter : public RunReporter {
 public:
  void ShowMessage(const std::string& message) override { messages.push_back(message); }
  void ShowWarning(const std::string& message) override { warnings.push_back(message); }
  void RunStarted(std::size_t files, std::uint64_t bytes) override {
    fileCount = files;
    totalBytes = bytes;
  }
  void FileStarted(std::size_t file, std::uint64_t) override {
    if (onFileStarted) onFileStarted(file);
  }
  void FileProgress(std::size_t file, std::uint64_t bytesRead) override {
    lastProgress[file] = bytesRead;
    if (onProgress) onProgress(file, bytesRead);
  }
  void FileFinished(const FileTally& file, std::span<const LinkRecord> fileLinks) override {
    finished.push_back(file.name);
    links[file.name].assign(fileLinks.begin(), fileLinks.end());
    if (onFileFinished) onFileFinished(file);
  }

  // Kept over every run the reporter hears; fileCount and totalBytes are the last run's.
  std::vector<std::string> messages;  // the end message of each run that finished
  std::vector<std::string> warnings;
  std::size_t fileCount = 0;  // as the last RunStarted said
  std::uint64_t totalBytes = 0;
  std::map<std::size_t, std::uint64_t> lastProgress;  // by file number: bytes read so far
  std::vector<std::string> finished;                  // names of the finished files, in order
  std::map<std::string, std::vector<LinkRecord>> links;  // by file name; empty without keepLinks

  // Called after the call is recorded, when set.
  std::function<void(std::size_t file)> onFileStarted;
  std::function<void(std::size_t file, std::uint64_t bytesRead)> onProgress;
  std::function<void(const FileTally& file)> onFileFinished;
};

}  // namespace quillmere::support
