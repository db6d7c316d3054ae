/*
 * Settles the seed and batch id a job leaves open, returned as a pair or written back into the
 * job, and derives the cache folder from the environment.
 */
#include "engine/ConversionJob.h"

#include <cstdlib>
#include <ctime>
#include <utility>

#include "engine/BatchId.h"
#include "engine/keywords/RandomGenerator.h"

namespace quillmere {

SeedAndBatch RunSeedAndBatch(const ConversionJob& job) {
  SeedAndBatch fixed;
  fixed.seed = job.seed ? *job.seed : RandomGenerator::ClockSeed();
  if (job.options.mode == LinkingMode::kClean && job.options.markLinks) {
    fixed.batch = job.batch.empty() ? MakeBatchId(std::time(nullptr), fixed.seed) : job.batch;
  }
  return fixed;
}

void FixSeedAndBatch(ConversionJob& job) {
  SeedAndBatch fixed = RunSeedAndBatch(job);
  job.seed = fixed.seed;
  // Unlink runs get an empty batch here, so the job's own one, which selects the marks to remove,
  // must survive.
  if (!fixed.batch.empty()) job.batch = std::move(fixed.batch);
}

std::string DefaultMatcherCacheFolder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  // A relative value counts as unset: "cache" falls through to HOME.
  if (cache != nullptr && cache[0] == '/') return std::string(cache) + "/quillmere";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.cache/quillmere";
  return {};
}

}  // namespace quillmere
