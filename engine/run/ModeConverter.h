#pragma once
// What a run does to one file, for one linking mode. The run decides the order, the
// threads and when an output is published; a mode turns a source file into a temporary
// output that is not yet under its name.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ConversionJob.h"
#include "engine/run/FileContext.h"
#include "engine/run/OutputFile.h"

namespace quillmere {

class ModeConverter {
 public:
  // Converts files for one thread; several workers of one converter may run at once.
  class Worker {
   public:
    virtual ~Worker() = default;
    // Converts file number `file` of the job into an output that is not yet under its
    // name, opened with context.OpenOutput() (so a dry run writes nothing). Calls
    // context.Read() after each block it converts, and counts each link it inserts in
    // context.Links(). A file the mode refuses gives no output, after
    // context.Refuse(). Throws EInOutError, or RunCancelled (from the context).
    virtual std::unique_ptr<OutputFile> Convert(std::size_t file, FileContext& context) = 0;
  };

  virtual ~ModeConverter() = default;

  virtual std::unique_ptr<Worker> NewWorker() const = 0;

  // Readies every file to be converted on its own, in any order, using up to `threads`
  // threads. Until it has returned true, a worker must be given the files in list order,
  // each once: a file may depend on what the files before it did (the classic mode's
  // generator runs on from file to file). Returns false when that cannot be arranged.
  virtual bool PrepareForAnyOrder(unsigned threads) = 0;

  // The generator state each file of the job starts from in a run of the whole job, one
  // a file, using up to `threads` threads: what a plan records for runs split into
  // shards (RunPlan). A converter built with ConversionJob::startStates uses those
  // instead. Throws EInOutError (the classic mode reads every file for them). Empty for
  // a mode that draws nothing.
  virtual std::vector<std::uint32_t> StartStates(unsigned /*threads*/) { return {}; }

  // What the user should hear before the files are converted (such as keywords that
  // cannot be linked), each said once.
  virtual std::vector<std::string> Warnings() const { return {}; }

  // With the site's pages linked to each other: their names as the converter links them
  // (with the cap on links to one page decided, when there is one). Null otherwise.
  virtual std::shared_ptr<const SiteMap> Site() const { return nullptr; }
  // The keyword numbers a worker counts links under: the keyword lines, then the site's
  // names.
  std::size_t KeywordNumbers(const ConversionJob& job) const {
    const std::shared_ptr<const SiteMap> site = Site();
    return job.keywords.size() + (site ? site->keywords.size() : 0);
  }
};

// The converter for the job's mode, with its keyword list prepared (through the job's
// matcher cache folder, if any); `seed` starts the generator, and a clean run stamps
// its marks with `batch` (empty: the job's). A clean job with chosen links gets the
// converter that writes those. The job must outlive it. Throws EInOutError.
std::unique_ptr<ModeConverter> NewModeConverter(const ConversionJob& job, std::uint32_t seed,
                                                const std::string& batch = {});

}  // namespace quillmere
