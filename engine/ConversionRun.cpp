#include "engine/ConversionRun.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/EInOutError.h"
#include "engine/FilePath.h"
#include "engine/OutputFile.h"
#include "engine/ModeConverter.h"
#include "engine/OnThreads.h"
#include "engine/RandomGenerator.h"

namespace quillmere {
namespace {

void RunInOrder(const ConversionJob& job, ModeConverter& converter) {
  const std::unique_ptr<ModeConverter::Worker> worker = converter.NewWorker();
  for (std::size_t i = 0; i < job.fileNames.size(); ++i) worker->Convert(i)->Commit();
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

// Converts prepared files on several threads with the same bytes as RunInOrder. Outputs
// are published in list order; after a failure no later output is published, and the
// earliest failure is the one reported.
void RunSideBySide(const ConversionJob& job, const ModeConverter& converter, unsigned threads) {
  const std::size_t count = job.fileNames.size();
  std::mutex mutex;
  std::condition_variable changed;

  // A thread may run at most kAhead files ahead of the first unpublished one, so that
  // few temporary outputs are open at a time.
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
  OnThreads(threads, [&] {
    const std::unique_ptr<ModeConverter::Worker> worker = converter.NewWorker();
    while (true) {
      std::size_t i;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return nextToConvert >= firstFailure || nextToConvert < published + kAhead; });
        if (nextToConvert >= firstFailure) return;
        i = nextToConvert++;
      }
      std::unique_ptr<OutputFile> output;
      std::exception_ptr error;
      try {
        output = worker->Convert(i);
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
  const std::unique_ptr<ModeConverter> converter = NewModeConverter(job, seed);
  for (const std::string& warning : converter->Warnings()) reporter.ShowWarning(warning);
  const unsigned threads = std::min<std::size_t>(std::thread::hardware_concurrency(), job.fileNames.size());
  if (threads >= 2 && FilesAreIndependent(job) && converter->PrepareForAnyOrder(threads)) {
    RunSideBySide(job, *converter, threads);
  } else {
    RunInOrder(job, *converter);
  }
  reporter.ShowMessage(kRunFinishedMessage);
}

}  // namespace quillmere
