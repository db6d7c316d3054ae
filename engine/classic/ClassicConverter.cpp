#include "engine/classic/ClassicConverter.h"

#include <cerrno>
#include <exception>
#include <mutex>
#include <new>

#include "engine/EInOutError.h"
#include "engine/classic/CountingLinkEvents.h"
#include "engine/classic/FileConverter.h"
#include "engine/base/FilePath.h"
#include "engine/base/Growth.h"
#include "engine/run/MemoryBudget.h"
#include "engine/run/OnThreads.h"
#include "engine/run/OutputName.h"
#include "engine/classic/SourceFile.h"

namespace quillmere {
namespace {

// Output is handed to the file in pieces of about this size.
constexpr std::size_t kFlushSize = 1 << 18;

// What a run holds besides the keyword list and the files in hand: the program and its
// libraries, the file list, thread stacks, the allocator's slack.
constexpr std::size_t kRunOverhead = std::size_t{16} << 20;

// The least room the files keep: an ordinary page, linked, fits in it.
constexpr std::size_t kLeastFileRoom = std::size_t{16} << 20;

// The job, once its keyword list is known to leave the files their least room.
const ConversionJob& WithListThatFits(const ConversionJob& job, std::size_t budget) {
  KeywordIndex::CheckFits(job.keywords, RoomLeft(budget, kRunOverhead + kLeastFileRoom));
  return job;
}

// The draws a file's conversion makes, found by reading it without searching keywords.
std::uint64_t CountDraws(const ConversionJob& job, const std::string& name, FileConverter& converter,
                         std::size_t room) {
  SourceFile source(JoinPath(job.sourceFolder, name));
  converter.BeginFile();
  std::uint64_t segments = 0;
  std::string_view chunk;
  while (true) {
    source.SetMemoryRoom(RoomLeft(room, converter.HeldBytes()));
    if (!source.NextChunk(chunk)) break;
    converter.SetMemoryRoom(RoomLeft(room, source.HeldBytes()));
    segments += converter.CountDrawingSegments(chunk);
  }
  source.Close();
  return segments * job.keywords.size();
}

// The linker's events, counted in the file's context, which also says when the run has
// been cancelled.
class ContextEvents final : public CountingLinkEvents {
 public:
  explicit ContextEvents(FileContext& context) : CountingLinkEvents(context.Links()), context_(context) {}
  void BeforeKeyword() override { context_.ThrowIfCancelled(); }

 private:
  const FileContext& context_;
};

}  // namespace

class ClassicConverter::ClassicWorker : public ModeConverter::Worker {
 public:
  ClassicWorker(const ClassicConverter& owner)
      : owner_(owner),
        linker_(owner.linker_),
        converter_(linker_),
        random_(owner.seed_),
        room_(owner.WorkerRoom(owner.workers_)) {}

  std::unique_ptr<OutputFile> Convert(std::size_t file, FileContext& context) override {
    const ConversionJob& job = owner_.job_;
    const std::string& name = job.fileNames[file];
    if (!owner_.startStates_.empty()) random_.SetState(owner_.startStates_[file]);
    // The file's links are counted, and a cancel is heard, through the context.
    ContextEvents events(context);
    const struct Attach {
      FileConverter& converter;
      ~Attach() {
        converter.SetEvents(nullptr);
        converter.SetHeartbeat(nullptr);
      }
    } attach{converter_};
    converter_.SetEvents(&events);
    try {
      // The source is opened (and its first block read) before the output is created, so
      // a source that cannot be read never touches the destination. The output replaces
      // its name only after the whole source has been read and closed, so a file can be
      // converted onto itself.
      SourceFile source(JoinPath(job.sourceFolder, name));
      auto output = context.OpenOutput(JoinPath(job.destinationFolder, OutputName(name, job.options.convertToHtml)));
      converter_.BeginFile();
      std::string text;
      // Written out line by line once it is large enough: a chunk whose lines grow many
      // times in linking would otherwise be held, and grown into fresh memory, whole.
      const auto drain = [&](std::string& pending) {
        if (pending.size() < kFlushSize) return;
        context.Write(*output, pending);
        pending.clear();
      };
      std::string_view chunk;
      // Reading a chunk converts nothing yet, but a line of many megabytes is read in
      // hundreds of blocks: a stop is heard between them.
      FileContext::Span reading(context, 0, 0);
      source.SetHeartbeat(&reading);
      // The line being read, what the scan found in it, its rewrites and its output are
      // held together, so each grows only into the room the others leave.
      while (true) {
        source.SetMemoryRoom(RoomLeft(room_, converter_.HeldBytes() + text.capacity()));
        if (!source.NextChunk(chunk)) break;
        converter_.SetMemoryRoom(RoomLeft(room_, source.HeldBytes()));
        // A chunk may be one line of many megabytes: the converter beats inside it, so
        // that the progress follows and a cancel is heard before the chunk is done.
        FileContext::Span beat(context, context.BytesRead(), chunk.size());
        converter_.SetHeartbeat(&beat);
        converter_.ConvertLines(chunk, random_, text, drain);
        converter_.SetHeartbeat(nullptr);
        context.Read(chunk.size());
        // Storage a huge line made large is given back; what is left is under kFlushSize.
        if (text.capacity() > 4 * kFlushSize) std::string(text).swap(text);
      }
      source.Close();
      context.Write(*output, text);
      return output;
    } catch (const std::bad_alloc&) {
      // Keywords that occur inside the links of earlier keywords are linked there too, so
      // a line can grow without bound; the growth checks end it here before it passes the
      // budget (or the allocator gives up first). The temporary output is gone already.
      throw EInOutError(ENOMEM, "Not enough memory to convert " + name, "converting",
                        JoinPath(job.sourceFolder, name));
    }
  }

 private:
  const ClassicConverter& owner_;
  SegmentLinker linker_;  // own scratch space, shared compiled list
  FileConverter converter_;
  RandomGenerator random_;  // runs on from file to file until the files are prepared
  std::size_t room_;
};

ClassicConverter::ClassicConverter(const ConversionJob& job, std::uint32_t seed)
    : job_(job),
      seed_(seed),
      budget_(RunMemoryBudget(job)),
      linker_(WithListThatFits(job, budget_)),
      startStates_(job.startStates) {}

std::size_t ClassicConverter::WorkerRoom(unsigned threads) const {
  // The compiled list is shared; each worker has its own scratch space.
  const std::size_t shared = kRunOverhead + KeywordIndex::EstimatedBytes(job_.keywords);
  return RoomLeft(budget_, shared + threads * linker_.Index().CopyBytes()) / threads;
}

std::unique_ptr<ModeConverter::Worker> ClassicConverter::NewWorker() const {
  return std::make_unique<ClassicWorker>(*this);
}

std::vector<std::uint32_t> ClassicConverter::CountedStates(unsigned threads) const {
  const std::size_t count = job_.fileNames.size();
  std::vector<std::uint64_t> draws(count);
  std::mutex mutex;
  std::size_t next = 0;
  std::size_t firstFailure = count;
  std::exception_ptr failure;
  const std::size_t room = WorkerRoom(threads);
  OnThreads(threads, [&] {
    SegmentLinker own(linker_);
    FileConverter converter(own);
    while (true) {
      std::size_t i;
      {
        std::lock_guard lock(mutex);
        if (firstFailure < count || next == count) return;
        i = next++;
      }
      try {
        draws[i] = CountDraws(job_, job_.fileNames[i], converter, room);
      } catch (...) {
        // Files are handed out in order, so every file before this one is counted (or
        // fails) too: the first failure in list order is the one that counts.
        std::lock_guard lock(mutex);
        if (i < firstFailure) {
          firstFailure = i;
          failure = std::current_exception();
        }
      }
    }
  });
  if (failure) std::rethrow_exception(failure);
  std::vector<std::uint32_t> states(count);
  RandomGenerator random(seed_);
  for (std::size_t i = 0; i < count; ++i) {
    states[i] = random.State();
    random.Skip(draws[i]);
  }
  return states;
}

bool ClassicConverter::PrepareForAnyOrder(unsigned threads) {
  // States given with the job need no counting pass.
  if (startStates_.empty()) {
    try {
      startStates_ = CountedStates(threads);
    } catch (...) {
      return false;
    }
  }
  workers_ = threads;
  return true;
}

std::vector<std::uint32_t> ClassicConverter::StartStates(unsigned threads) {
  return job_.startStates.empty() ? CountedStates(threads) : job_.startStates;
}

}  // namespace quillmere
