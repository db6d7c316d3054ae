#include "engine/ConversionRun.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "engine/EInOutError.h"
#include "engine/run/FileContext.h"
#include "engine/base/FilePath.h"
#include "engine/run/FileCopy.h"
#include "engine/run/LinkCounter.h"
#include "engine/run/ModeConverter.h"
#include "engine/run/OnThreads.h"
#include "engine/run/OutputFile.h"
#include "engine/run/OutputFolders.h"
#include "engine/run/OutputName.h"
#include "engine/run/TextFiles.h"
#include "engine/review/SuggestionSink.h"

namespace quillmere {
namespace {

// Whether `inner` is `outer` or lies somewhere inside it.
bool FolderWithin(const std::string& inner, const std::string& outer) {
  char innerPath[PATH_MAX];
  char outerPath[PATH_MAX];
  if (realpath(inner.c_str(), innerPath) == nullptr || realpath(outer.c_str(), outerPath) == nullptr) return true;
  const std::string a = innerPath;
  const std::string b = outerPath;
  return a == b || b == "/" || (a.size() > b.size() && a.compare(0, b.size(), b) == 0 && a[b.size()] == '/');
}

// Files may be converted side by side only when none can read what another writes:
// the destination is another folder than the source, and no source is a link (which
// could lead into the destination). In a tree run, neither folder may hold the other,
// or a file's output could stand where a source of the tree is.
bool FilesAreIndependent(const ConversionJob& job) {
  struct stat source {}, destination {};
  if (stat(job.sourceFolder.c_str(), &source) != 0 || stat(job.destinationFolder.c_str(), &destination) != 0) {
    return false;
  }
  if (source.st_dev == destination.st_dev && source.st_ino == destination.st_ino) return false;
  bool tree = false;
  for (const std::string& name : job.fileNames) {
    struct stat file {};
    tree = tree || name.find('/') != std::string::npos;
    if (lstat(JoinPath(job.sourceFolder, name).c_str(), &file) != 0 || S_ISLNK(file.st_mode)) return false;
  }
  if (tree && (FolderWithin(job.sourceFolder, job.destinationFolder) ||
               FolderWithin(job.destinationFolder, job.sourceFolder))) {
    return false;
  }
  return true;
}

// A file between its conversion and its publication.
struct ConvertedFile {
  std::unique_ptr<OutputFile> output;  // none when the mode refused the file
  std::string refused;                 // then: why
  std::uint64_t bytesRead = 0;
  LinkCounter::FileLinks links;
};

// One run: converts, publishes in list order, keeps the summary and tells the reporter.
class Run : public FileContext::ProgressSink {
 public:
  // Files that are not text are left out here, before anything else sees the job: the
  // modes, the threads and the counting pass work on the text files alone, and the
  // reporter and the summary hear each file under its place in the given job.
  Run(const ConversionJob& job, RunReporter& reporter, const RunControl& control, RunSummary& summary)
      : given_(job),
        text_(job),
        job_(text_.Job()),
        reporter_(reporter),
        control_(control),
        summary_(summary),
        folders_(job.destinationFolder, control.dryRun) {}

  void Execute();

  void FileRead(std::size_t file, std::uint64_t bytesSoFar) override {
    std::lock_guard lock(reporterMutex_);
    reporter_.FileProgress(text_.Original(file), bytesSoFar);
  }

 private:
  void ThrowIfCancelled() const {
    if (control_.stop.stop_requested()) throw RunCancelled{};
  }
  // Converts file `i` with `worker`; throws EInOutError or RunCancelled.
  ConvertedFile Convert(ModeConverter::Worker& worker, LinkCounter& counter, std::size_t i);
  // Moves file `i`'s output under its name and counts it in the summary.
  void Publish(std::size_t i, ConvertedFile& file);
  void RunInOrder(ModeConverter& converter);
  void RunSideBySide(const ModeConverter& converter, unsigned threads);
  // Copies the job's other files, after the converted ones.
  void CopyOthers();
  // The files to copy unchanged: those the filter did not take and, when other files are
  // copied at all, those it took that are not text (so a site whose filter also caught
  // its images still arrives whole).
  std::vector<std::string> OtherFiles() const;

  const ConversionJob& given_;
  const TextFiles text_;
  const ConversionJob& job_;  // the text files of given_
  std::size_t keywordNumbers_ = 0;  // what a worker counts links under (ModeConverter::KeywordNumbers)
  RunReporter& reporter_;
  const RunControl& control_;
  RunSummary& summary_;
  std::vector<std::uint64_t> sizes_;
  std::mutex reporterMutex_;
  OutputFolders folders_;
};

ConvertedFile Run::Convert(ModeConverter::Worker& worker, LinkCounter& counter, std::size_t i) {
  ThrowIfCancelled();
  {
    std::lock_guard lock(reporterMutex_);
    reporter_.FileStarted(text_.Original(i), sizes_[i]);
  }
  counter.BeginFile();
  const bool folderThere = folders_.Prepare(job_.fileNames[i]);
  FileContext context(i, control_.stop, control_.dryRun, counter, this, !folderThere);
  ConvertedFile file;
  file.output = worker.Convert(i, context);
  if (!file.output) file.refused = context.Refused();
  // A cancel that came while the last block was converted still keeps the output from
  // its name: the user asked before it was done.
  ThrowIfCancelled();
  file.bytesRead = context.BytesRead();
  file.links = counter.TakeFile();
  if (file.output && file.links.suggested) {
    file.links.suggested->name = job_.fileNames[i];
    control_.suggest->Prepare(*file.links.suggested, file.links.suggestions);
  }
  return file;
}

void Run::Publish(std::size_t i, ConvertedFile& file) {
  // Files converted ahead on other threads wait for the ones before them; a cancel that
  // came meanwhile keeps them from their names too.
  ThrowIfCancelled();
  if (!file.output) {
    summary_.refused.push_back({text_.Original(i), job_.fileNames[i], file.refused});
    file.links = {};
    return;
  }
  file.output->Commit();
  FileTally tally;
  tally.file = text_.Original(i);
  tally.name = job_.fileNames[i];
  tally.outputName = OutputName(tally.name, job_.options);
  tally.bytesRead = file.bytesRead;
  tally.bytesWritten = file.output->BytesWritten();
  tally.links = file.links.total;
  tally.encoding = std::move(file.links.encoding);
  tally.leftAsItIs = file.links.leftAsItIs;
  tally.invalidBytes = file.links.invalidBytes;
  tally.unwritableForms = file.links.unwritableForms;
  file.output.reset();
  for (const auto& [keyword, links] : file.links.perKeyword) {
    // The names of the site's pages count in the total and in the links between pages.
    if (keyword >= summary_.keywords.size()) continue;
    summary_.keywords[keyword].links += links;
    ++summary_.keywords[keyword].files;
  }
  for (const std::uint32_t keyword : file.links.unwritableKeywords) ++summary_.keywords[keyword].unwritableFiles;
  summary_.pageLinks.insert(summary_.pageLinks.end(), file.links.pageLinks.begin(), file.links.pageLinks.end());
  summary_.links += tally.links;
  summary_.unwritableForms += tally.unwritableForms;
  summary_.bytesRead += tally.bytesRead;
  summary_.bytesWritten += tally.bytesWritten;
  summary_.files.push_back(tally);
  std::lock_guard lock(reporterMutex_);
  if (file.links.suggested) {
    control_.suggest->Add(summary_.files.back(), *file.links.suggested, file.links.suggestions);
  }
  reporter_.FileFinished(summary_.files.back(), file.links.records);
  file.links = {};
}

void Run::RunInOrder(ModeConverter& converter) {
  const std::unique_ptr<ModeConverter::Worker> worker = converter.NewWorker();
  LinkCounter counter(keywordNumbers_, control_.keepLinks, control_.suggest != nullptr);
  for (std::size_t i = 0; i < job_.fileNames.size(); ++i) {
    ConvertedFile file = Convert(*worker, counter, i);
    Publish(i, file);
  }
}

// Converts prepared files on several threads with the same bytes as RunInOrder. Outputs
// are published in list order; after a failure or a cancel no later output is
// published, and the earliest of them (in list order) is the one that counts.
void Run::RunSideBySide(const ModeConverter& converter, unsigned threads) {
  const std::size_t count = job_.fileNames.size();
  std::mutex mutex;
  std::condition_variable changed;

  // A thread may run at most kAhead files ahead of the first unpublished one, so that
  // few temporary outputs are open at a time.
  constexpr std::size_t kAhead = 8;
  std::vector<std::unique_ptr<ConvertedFile>> finished(count);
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
    LinkCounter counter(keywordNumbers_, control_.keepLinks, control_.suggest != nullptr);
    while (true) {
      std::size_t i;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return nextToConvert >= firstFailure || nextToConvert < published + kAhead; });
        if (nextToConvert >= firstFailure) return;
        i = nextToConvert++;
      }
      std::unique_ptr<ConvertedFile> file;
      std::exception_ptr error;
      try {
        file = std::make_unique<ConvertedFile>(Convert(*worker, counter, i));
      } catch (...) {
        error = std::current_exception();
      }
      std::lock_guard lock(mutex);
      if (error) {
        fail(i, error);
      } else {
        finished[i] = std::move(file);
      }
      while (published < firstFailure && finished[published]) {
        try {
          Publish(published, *finished[published]);
          finished[published].reset();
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

std::vector<std::string> Run::OtherFiles() const {
  std::vector<std::string> names = given_.otherFiles;
  if (given_.options.copyOthers) {
    for (const SkippedFile& skipped : text_.Skipped()) names.push_back(skipped.name);
  }
  return names;
}

void Run::CopyOthers() {
  // A file that a converted file's output already stands for is left alone: copying it
  // would replace that output.
  std::set<std::string> outputs;
  for (const std::string& name : job_.fileNames) outputs.insert(OutputName(name, job_.options));
  std::vector<std::string> clashes;
  for (const std::string& name : OtherFiles()) {
    if (outputs.contains(name)) {
      clashes.push_back(name);
      continue;
    }
    ThrowIfCancelled();
    const bool folderThere = folders_.Prepare(name);
    OutputFile output(JoinPath(job_.destinationFolder, name),
                      !control_.dryRun ? OutputFile::Sink::kTemporaryFile
                      : folderThere    ? OutputFile::Sink::kCountOnly
                                       : OutputFile::Sink::kCountOnlyInNewFolder);
    const std::uint64_t bytes =
        CopyFileInto(JoinPath(job_.sourceFolder, name), output, [this] { ThrowIfCancelled(); });
    output.Commit();
    summary_.copied.push_back(name);
    summary_.bytesCopied += bytes;
  }
  if (!clashes.empty()) {
    std::string names;
    for (std::size_t i = 0; i < clashes.size() && i < 5; ++i) names += (i > 0 ? ", " : "") + clashes[i];
    if (clashes.size() > 5) names += ", ...";
    reporter_.ShowWarning(std::to_string(clashes.size()) +
                          (clashes.size() == 1 ? " other file is" : " other files are") +
                          " not copied: a converted file is written under the same name (" + names + ").");
  }
}

void Run::Execute() {
  const auto start = std::chrono::steady_clock::now();
  summary_ = RunSummary{};
  summary_.dryRun = control_.dryRun;
  SeedAndBatch fixed = RunSeedAndBatch(job_);
  summary_.seed = fixed.seed;
  // A clean run's marks carry its batch id; an unlink run's names the batch it takes out.
  summary_.batch = job_.options.mode == LinkingMode::kUnlink ? job_.batch : std::move(fixed.batch);
  summary_.fileCount = given_.fileNames.size();
  summary_.skipped = text_.Skipped();
  summary_.otherFileCount = OtherFiles().size();
  summary_.keywords.assign(job_.keywords.size(), KeywordTally{});
  sizes_.assign(job_.fileNames.size(), 0);
  for (std::size_t i = 0; i < sizes_.size(); ++i) {
    struct stat st {};
    if (::stat(JoinPath(job_.sourceFolder, job_.fileNames[i]).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      sizes_[i] = static_cast<std::uint64_t>(st.st_size);
    }
    summary_.totalBytes += sizes_[i];
  }
  reporter_.RunStarted(job_.fileNames.size(), summary_.totalBytes);

  auto finish = [&](RunSummary::End end) {
    summary_.end = end;
    summary_.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  try {
    ThrowIfCancelled();
    // What a killed run left behind in the destination goes before this run writes there.
    if (!control_.dryRun) RemoveStaleTemporaryFiles(job_.destinationFolder);
    // Pages linked to each other need the site's names; a caller that did not read them
    // has them read here. Links chosen beforehand need none: they are given whole.
    std::optional<ConversionJob> withSite;
    if (job_.options.mode == LinkingMode::kClean && job_.options.linkPages && !job_.site && !job_.chosenLinks) {
      withSite = job_;
      withSite->site = ReadSiteMap(job_);
    }
    const std::unique_ptr<ModeConverter> converter = NewModeConverter(withSite ? *withSite : job_, summary_.seed, summary_.batch);
    summary_.site = converter->Site();
    if (summary_.site) reporter_.SiteKnown(summary_.site);
    keywordNumbers_ = converter->KeywordNumbers(job_);
    for (const std::string& warning : converter->Warnings()) reporter_.ShowWarning(warning);
    ThrowIfCancelled();
    const unsigned threads = std::min<std::size_t>(std::thread::hardware_concurrency(), job_.fileNames.size());
    if (threads >= 2 && FilesAreIndependent(job_) && converter->PrepareForAnyOrder(threads)) {
      RunSideBySide(*converter, threads);
    } else {
      RunInOrder(*converter);
    }
    CopyOthers();
  } catch (const RunCancelled&) {
    finish(RunSummary::End::kCancelled);
    return;
  } catch (const EInOutError& error) {
    summary_.failure = WithFullStop(error.what());
    if (!error.Where().empty()) summary_.failure += " (" + error.Where() + ")";
    finish(RunSummary::End::kFailed);
    throw;
  } catch (const std::exception& error) {
    summary_.failure = error.what();
    finish(RunSummary::End::kFailed);
    throw;
  }
  finish(RunSummary::End::kFinished);
  reporter_.ShowMessage(kRunFinishedMessage);
}

}  // namespace

void ConversionRun(const ConversionJob& job, RunReporter& reporter, const RunControl& control,
                   RunSummary& summary) {
  Run(job, reporter, control, summary).Execute();
}

RunSummary ConversionRun(const ConversionJob& job, RunReporter& reporter, const RunControl& control) {
  RunSummary summary;
  ConversionRun(job, reporter, control, summary);
  return summary;
}

}  // namespace quillmere
