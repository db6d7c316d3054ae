#include "engine/ConversionRun.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "engine/EInOutError.h"
#include "engine/FileConverter.h"
#include "engine/FilePath.h"
#include "engine/OutputFile.h"
#include "engine/OutputName.h"
#include "engine/SegmentLinker.h"
#include "engine/SourceFile.h"

namespace quillmere {
namespace {

// Output is handed to the file in pieces of about this size.
constexpr std::size_t kFlushSize = 1 << 18;

// Converts one file into a temporary output that is not yet under its name.
std::unique_ptr<OutputFile> ConvertToTemporary(const ConversionJob& job, const std::string& name,
                                               FileConverter& converter, RandomGenerator& random) {
  // The source is opened (and its first block read) before the output is created, so a
  // source that cannot be read never touches the destination. The output replaces its
  // name only after the whole source has been read and closed, so a file can be
  // converted onto itself.
  SourceFile source(JoinPath(job.sourceFolder, name));
  auto output = std::make_unique<OutputFile>(
      JoinPath(job.destinationFolder, OutputName(name, job.options.convertToHtml)));
  converter.BeginFile();
  std::string text;
  std::string_view chunk;
  try {
    while (source.NextChunk(chunk)) {
      converter.ConvertLines(chunk, random, text);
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

void RunInOrder(const ConversionJob& job, SegmentLinker& linker, std::uint32_t seed) {
  RandomGenerator random(seed);
  FileConverter converter(linker);
  for (const std::string& name : job.fileNames) ConvertToTemporary(job, name, converter, random)->Commit();
}

// Files may be converted side by side only when none can read what another writes:
// the destination is another folder than the source, and no source is a link (which
// could lead into the destination).
bool FilesAreIndependent(const ConversionJob& job) {
  struct stat source {}, destination {};
  if (stat(job.sourceFolder.c_str(), &source) != 0 || stat(job.destinationFolder.c_str(), &destination) != 0) {
    return false;
  }
  if (source.st_dev == destination.st_dev && source.st_ino == destination.st_ino) return false;
  for (const std::string& name : job.fileNames) {
    struct stat file {};
    if (name.find('/') != std::string::npos || lstat(JoinPath(job.sourceFolder, name).c_str(), &file) != 0 ||
        S_ISLNK(file.st_mode)) {
      return false;
    }
  }
  return true;
}

// Runs `work(linker)` on `threads` threads, each with its own copy of `linker`, and
// raises on the calling thread what a thread could not get going with (such as no
// memory for its copy); `work` handles the failures of the files themselves.
template <typename Work>
void OnThreads(unsigned threads, const SegmentLinker& linker, Work&& work) {
  std::mutex mutex;
  std::exception_ptr failure;
  {
    std::vector<std::thread> pool;
    // Threads already started are joined even when starting the next one fails.
    struct JoinAll {
      std::vector<std::thread>& pool;
      ~JoinAll() {
        for (std::thread& thread : pool) thread.join();
      }
    } joinAll{pool};
    for (unsigned t = 0; t < threads; ++t) {
      pool.emplace_back([&] {
        try {
          SegmentLinker own(linker);
          work(own);
        } catch (...) {
          std::lock_guard lock(mutex);
          if (!failure) failure = std::current_exception();
        }
      });
    }
  }
  if (failure) std::rethrow_exception(failure);
}

// Converts files on several threads with the same bytes as RunInOrder. A cheap first pass
// counts every file's draws, which gives each file its generator state up front. Outputs
// are published in list order; after a failure no later output is published, and the
// earliest failure is the one reported.
void RunSideBySide(const ConversionJob& job, const SegmentLinker& linker, std::uint32_t seed, unsigned threads) {
  const std::size_t count = job.fileNames.size();
  std::mutex mutex;
  std::condition_variable changed;

  // Pass 1. A file that cannot even be counted is left to the one-thread run, which
  // converts the files before it and then reports it in its place.
  std::vector<std::uint64_t> draws(count);
  std::size_t nextToCount = 0;
  bool countFailed = false;
  OnThreads(threads, linker, [&](SegmentLinker& own) {
    FileConverter converter(own);
    while (true) {
      std::size_t i;
      {
        std::lock_guard lock(mutex);
        if (countFailed || nextToCount == count) return;
        i = nextToCount++;
      }
      try {
        draws[i] = CountDraws(job, job.fileNames[i], converter);
      } catch (...) {
        std::lock_guard lock(mutex);
        countFailed = true;
      }
    }
  });
  if (countFailed) {
    SegmentLinker own(linker);
    RunInOrder(job, own, seed);
    return;
  }

  std::vector<std::uint32_t> startState(count);
  RandomGenerator random(seed);
  for (std::size_t i = 0; i < count; ++i) {
    startState[i] = random.State();
    random.Skip(draws[i]);
  }

  // Pass 2. A thread may run at most kAhead files ahead of the first unpublished one, so
  // that few temporary outputs are open at a time.
  constexpr std::size_t kAhead = 8;
  std::vector<std::unique_ptr<OutputFile>> finished(count);
  std::size_t nextToConvert = 0;
  std::size_t published = 0;
  std::size_t firstFailure = count;
  std::exception_ptr failure;
  auto fail = [&](std::size_t i, std::exception_ptr error) {
    if (i < firstFailure) {
      firstFailure = i;
      failure = error;
    }
  };
  OnThreads(threads, linker, [&](SegmentLinker& own) {
    FileConverter converter(own);
    while (true) {
      std::size_t i;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return nextToConvert >= firstFailure || nextToConvert < published + kAhead; });
        if (nextToConvert >= firstFailure) return;
        i = nextToConvert++;
      }
      RandomGenerator fileRandom(startState[i]);
      std::unique_ptr<OutputFile> output;
      std::exception_ptr error;
      try {
        output = ConvertToTemporary(job, job.fileNames[i], converter, fileRandom);
      } catch (...) {
        error = std::current_exception();
      }
      std::lock_guard lock(mutex);
      if (error) {
        fail(i, error);
      } else {
        finished[i] = std::move(output);
      }
      while (published < firstFailure && finished[published]) {
        try {
          finished[published]->Commit();
          ++published;
        } catch (...) {
          fail(published, std::current_exception());
        }
      }
      changed.notify_all();
    }
  });
  // Outputs finished after a failure are dropped with their temporary files here.
  finished.clear();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace

void ConversionRun(const ConversionJob& job, RunReporter& reporter) {
  const std::uint32_t seed = job.seed ? *job.seed : RandomGenerator::ClockSeed();
  SegmentLinker linker(job);
  const unsigned threads = std::min<std::size_t>(std::thread::hardware_concurrency(), job.fileNames.size());
  if (threads >= 2 && FilesAreIndependent(job)) {
    RunSideBySide(job, linker, seed, threads);
  } else {
    RunInOrder(job, linker, seed);
  }
  reporter.ShowMessage(kRunFinishedMessage);
}

}  // namespace quillmere
