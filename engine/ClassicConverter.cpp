#include "engine/ClassicConverter.h"

#include <cerrno>
#include <mutex>
#include <new>

#include "engine/EInOutError.h"
#include "engine/FileConverter.h"
#include "engine/FilePath.h"
#include "engine/OnThreads.h"
#include "engine/OutputName.h"
#include "engine/SourceFile.h"

namespace quillmere {
namespace {

// Output is handed to the file in pieces of about this size.
constexpr std::size_t kFlushSize = 1 << 18;

// The draws a file's conversion makes, found by reading it without searching keywords.
std::uint64_t CountDraws(const ConversionJob& job, const std::string& name, FileConverter& converter) {
  SourceFile source(JoinPath(job.sourceFolder, name));
  converter.BeginFile();
  std::uint64_t segments = 0;
  std::string_view chunk;
  while (source.NextChunk(chunk)) segments += converter.CountDrawingSegments(chunk);
  source.Close();
  return segments * job.keywords.size();
}

}  // namespace

class ClassicConverter::ClassicWorker : public ModeConverter::Worker {
 public:
  ClassicWorker(const ClassicConverter& owner)
      : owner_(owner), linker_(owner.linker_), converter_(linker_), random_(owner.seed_) {}

  std::unique_ptr<OutputFile> Convert(std::size_t file) override {
    const ConversionJob& job = owner_.job_;
    const std::string& name = job.fileNames[file];
    if (!owner_.startStates_.empty()) random_.SetState(owner_.startStates_[file]);
    // The source is opened (and its first block read) before the output is created, so a
    // source that cannot be read never touches the destination. The output replaces its
    // name only after the whole source has been read and closed, so a file can be
    // converted onto itself.
    SourceFile source(JoinPath(job.sourceFolder, name));
    auto output = std::make_unique<OutputFile>(
        JoinPath(job.destinationFolder, OutputName(name, job.options.convertToHtml)));
    converter_.BeginFile();
    std::string text;
    std::string_view chunk;
    try {
      while (source.NextChunk(chunk)) {
        converter_.ConvertLines(chunk, random_, text);
        if (text.size() >= kFlushSize) {
          output->Write(text);
          text.clear();
        }
      }
    } catch (const std::bad_alloc&) {
      // Keywords that occur inside the links of earlier keywords are linked there too, so
      // a line can grow without bound. The temporary output goes with `output`.
      throw EInOutError(ENOMEM, "Not enough memory to convert " + name);
    }
    source.Close();
    output->Write(text);
    return output;
  }

 private:
  const ClassicConverter& owner_;
  SegmentLinker linker_;  // own scratch space, shared compiled list
  FileConverter converter_;
  RandomGenerator random_;  // runs on from file to file until the files are prepared
};

ClassicConverter::ClassicConverter(const ConversionJob& job, std::uint32_t seed)
    : job_(job), seed_(seed), linker_(job) {}

std::unique_ptr<ModeConverter::Worker> ClassicConverter::NewWorker() const {
  return std::make_unique<ClassicWorker>(*this);
}

bool ClassicConverter::PrepareForAnyOrder(unsigned threads) {
  const std::size_t count = job_.fileNames.size();
  std::vector<std::uint64_t> draws(count);
  std::mutex mutex;
  std::size_t next = 0;
  bool failed = false;
  OnThreads(threads, [&] {
    SegmentLinker own(linker_);
    FileConverter converter(own);
    while (true) {
      std::size_t i;
      {
        std::lock_guard lock(mutex);
        if (failed || next == count) return;
        i = next++;
      }
      try {
        draws[i] = CountDraws(job_, job_.fileNames[i], converter);
      } catch (...) {
        std::lock_guard lock(mutex);
        failed = true;
      }
    }
  });
  if (failed) return false;
  std::vector<std::uint32_t> states(count);
  RandomGenerator random(seed_);
  for (std::size_t i = 0; i < count; ++i) {
    states[i] = random.State();
    random.Skip(draws[i]);
  }
  startStates_ = std::move(states);
  return true;
}

}  // namespace quillmere
