#pragma once
// Everything one conversion run needs. The caller (window or command line) builds it;
// the run only reads it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/ConversionOptions.h"
#include "engine/SiteMap.h"

namespace quillmere {

struct LinkSuggestions;

// The least memory a run is given when it decides its own budget, and the least the
// window and the command line accept as a limit: what an ordinary page needs.
inline constexpr std::size_t kMinimumRunMemory = std::size_t{64} << 20;

struct ConversionJob {
  std::string sourceFolder;             // absolute, as the source file list reports it
  // Names inside sourceFolder, in processing order; in a tree run (options.recursive)
  // paths relative to it, joined with "/".
  std::vector<std::string> fileNames;
  // Files copied to the destination unchanged after the conversion (options.copyOthers),
  // named the same way.
  std::vector<std::string> otherFiles;
  std::string destinationFolder;        // a relative one resolves against the current folder
  std::vector<std::string> keywords;    // one entry per keyword line, in order
  std::vector<std::string> urls;        // one entry per URL line, in order
  ConversionOptions options;
  // Start state of the random generator; unset means "seed from the clock".
  // A fixed seed reproduces a run byte for byte.
  std::optional<std::uint32_t> seed;
  // Most memory the run may take, in bytes, taken exactly as given; unset means a budget
  // decided from what the machine has when the run starts (at least kMinimumRunMemory).
  std::optional<std::size_t> memoryLimit;
  // Where compiled keyword lists are kept between runs; empty: nowhere.
  // DefaultMatcherCacheFolder() is where the window and the command line keep them.
  std::string matcherCacheFolder;
  // In a shard of a planned run (ApplyShard): every file name of the whole run, for the
  // addresses that name pages converted by other shards; empty: fileNames.
  std::vector<std::string> runFileNames;
  // Per file of fileNames, the generator state it starts from, as a plan gives them
  // (RunPlan); empty: worked out from the seed, as usual.
  std::vector<std::uint32_t> startStates;
  // Clean mode: the batch id every inserted link and line break carries
  // (data-quillmere="ID", see BatchId.h); empty: made from the run's start time and
  // seed. Unlink: only the marks of this batch are taken out; empty: every mark.
  std::string batch;
  // Clean mode: the links to write, instead of the run choosing them (set by
  // ApplySuggestions, see review/ReviewRun.h); unset: the run chooses.
  std::shared_ptr<const LinkSuggestions> chosenLinks;
  // With options.linkPages: the names of the run's pages (ReadSiteMap, or a plan's);
  // unset: the run reads them when it starts.
  std::shared_ptr<const SiteMap> site;
};

// The seed a run goes by and the batch id it stamps on its marks.
struct SeedAndBatch {
  std::uint32_t seed = 0;
  std::string batch;  // empty: the run stamps no marks
};

// The job's seed, or one from the clock; for a clean run that marks its links, the
// job's batch id or one made from the time now and that seed (MakeBatchId), and no
// batch otherwise. Anything that writes them down before the run (a plan, a suggestion
// file's first line) fixes them into the job first (FixSeedAndBatch), so that the run
// goes by the same.
SeedAndBatch RunSeedAndBatch(const ConversionJob& job);
void FixSeedAndBatch(ConversionJob& job);

// Where the window and the command line keep compiled keyword lists:
// $XDG_CACHE_HOME/quillmere, else $HOME/.cache/quillmere; empty when neither variable
// holds an absolute path.
std::string DefaultMatcherCacheFolder();

}  // namespace quillmere
