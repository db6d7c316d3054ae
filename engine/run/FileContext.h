#pragma once
// What a mode's worker is given with each file: where its output goes, whom to tell how
// far it has read and what it linked, and whether the run has been cancelled. The run
// makes one per file, so a worker needs no knowledge of dry runs, progress or reports.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>

#include "engine/base/Heartbeat.h"
#include "engine/run/LinkCounter.h"
#include "engine/run/OutputFile.h"

namespace quillmere {

// Thrown by a worker's file when the run has been cancelled; the run catches it. Not an
// error, so it is not an exception of the standard library's kind either.
struct RunCancelled {};

class FileContext {
 public:
  // Hears how far each file has been read. Calls may come from several threads at once.
  class ProgressSink {
   public:
    virtual ~ProgressSink() = default;
    virtual void FileRead(std::size_t file, std::uint64_t bytesSoFar) = 0;
  };

  // `folderMissing`: a dry run's output folder is not there yet (the run would create it).
  FileContext(std::size_t file, std::stop_token stop, bool dryRun, LinkCounter& links, ProgressSink* progress,
              bool folderMissing = false)
      : file_(file),
        stop_(std::move(stop)),
        dryRun_(dryRun),
        folderMissing_(folderMissing),
        links_(links),
        progress_(progress) {}

  std::size_t File() const { return file_; }

  // The output for `path`: a temporary file moved there by Commit(), or in a dry run a
  // sink that counts the bytes and creates nothing. Throws EInOutError.
  std::unique_ptr<OutputFile> OpenOutput(std::string path) const {
    const OutputFile::Sink sink = !dryRun_        ? OutputFile::Sink::kTemporaryFile
                                  : folderMissing_ ? OutputFile::Sink::kCountOnlyInNewFolder
                                                   : OutputFile::Sink::kCountOnly;
    return std::make_unique<OutputFile>(std::move(path), sink);
  }

  // `bytes` more bytes of the source were converted: tells the progress sink, then
  // throws RunCancelled when the run has been cancelled. Called after each block.
  void Read(std::uint64_t bytes) {
    bytesRead_ += bytes;
    shown_ = std::max(shown_, bytesRead_);
    if (progress_) progress_->FileRead(file_, shown_);
    ThrowIfCancelled();
  }

  // The work on the source has come as far as `bytes` into it, inside a block not yet
  // converted (a line or a page of many megabytes): tells the progress sink when that is
  // further than it was told before, then throws RunCancelled when the run has been
  // cancelled. BytesRead() stays what was converted.
  void Reached(std::uint64_t bytes) {
    if (bytes > shown_) {
      shown_ = bytes;
      if (progress_) progress_->FileRead(file_, bytes);
    }
    ThrowIfCancelled();
  }

  // The heartbeat of the work on bytes [from, from + size) of the source: a share of it
  // is reported as that share of its bytes (Reached).
  class Span final : public Heartbeat {
   public:
    Span(FileContext& context, std::uint64_t from, std::uint64_t size) : context_(context), from_(from), size_(size) {}
    void Beat(double share) override {
      context_.Reached(from_ + static_cast<std::uint64_t>(share * static_cast<double>(size_)));
    }

   private:
    FileContext& context_;
    std::uint64_t from_;
    std::uint64_t size_;
  };

  // Writes `bytes` to `output` in slices, so that a cancel is heard between them even
  // when a single line or page makes hundreds of megabytes. Throws EInOutError or
  // RunCancelled.
  void Write(OutputFile& output, std::string_view bytes) const {
    constexpr std::size_t kSlice = std::size_t{1} << 20;
    while (bytes.size() > kSlice) {
      ThrowIfCancelled();
      output.Write(bytes.substr(0, kSlice));
      bytes.remove_prefix(kSlice);
    }
    output.Write(bytes);
  }

  // Throws RunCancelled when the run has been cancelled. Cheap: one atomic load.
  void ThrowIfCancelled() const {
    if (stop_.stop_requested()) throw RunCancelled{};
  }

  std::uint64_t BytesRead() const { return bytesRead_; }

  // The file's link counts; the mode's linker adds to them.
  LinkCounter& Links() { return links_; }

  // A mode that will not convert the file says why, and its worker returns no output:
  // the run leaves the file unconverted, lists it with the reason and goes on.
  void Refuse(std::string why) { refused_ = std::move(why); }
  const std::string& Refused() const { return refused_; }

 private:
  std::size_t file_;
  std::stop_token stop_;
  bool dryRun_;
  bool folderMissing_;
  LinkCounter& links_;
  ProgressSink* progress_;
  std::uint64_t bytesRead_ = 0;
  std::uint64_t shown_ = 0;  // the most the progress sink has been told
  std::string refused_;
};

}  // namespace quillmere
