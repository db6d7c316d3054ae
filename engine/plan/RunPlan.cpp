#include "engine/plan/RunPlan.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>
#include <thread>

#include "engine/EInOutError.h"
#include "engine/plan/PlanFile.h"
#include "engine/base/FilePath.h"
#include "engine/run/ModeConverter.h"
#include "engine/run/TextFiles.h"

namespace quillmere {
namespace {

// What opening, creating and renaming a file cost, in bytes of reading: it keeps shards
// of many small files from getting more than their share.
constexpr std::uint64_t kFileWeight = 4096;

// Sums of sizes times the shard count need more than 64 bits in the worst case.
__extension__ typedef unsigned __int128 Wide;

[[noreturn]] void Refuse(const std::string& why) { throw EInOutError(EINVAL, why); }

FileTime ModificationTime(const struct stat& st) {
  return {static_cast<std::int64_t>(st.st_mtim.tv_sec), static_cast<std::uint32_t>(st.st_mtim.tv_nsec)};
}

}  // namespace

RunPlan MakeRunPlan(const ConversionJob& job) {
  RunPlan plan;
  plan.mode = job.options.mode;
  plan.keywords = job.keywords.size();
  plan.bodyOnly = job.options.onlyWithinBody;
  SeedAndBatch fixed = RunSeedAndBatch(job);
  plan.seed = fixed.seed;
  plan.batch = std::move(fixed.batch);
  const unsigned threads =
      static_cast<unsigned>(std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, std::max<std::size_t>(job.fileNames.size(), 1)));
  // The run skips files that are not text, so their states come from the text files
  // alone; a skipped file is given the state of the next text file, where the
  // generator stands when its place is passed.
  const TextFiles text(job);
  // Pages linked to each other go by the names read from them, which the plan keeps.
  std::optional<ConversionJob> withSite;
  if (job.options.mode == LinkingMode::kClean && job.options.linkPages && !text.Job().site) {
    withSite = text.Job();
    withSite->site = ReadSiteMap(text.Job());
  }
  const std::unique_ptr<ModeConverter> converter = NewModeConverter(withSite ? *withSite : text.Job(), plan.seed);
  const std::vector<std::uint32_t> textStates = converter->StartStates(threads);
  plan.site = converter->Site();
  std::vector<std::uint32_t> states(job.fileNames.size(), 0);
  std::size_t t = textStates.size();
  std::uint32_t next = 0;
  for (std::size_t i = job.fileNames.size(); i-- > 0;) {
    if (t > 0 && text.Original(t - 1) == i) next = textStates[--t];
    states[i] = next;
  }
  plan.files.reserve(job.fileNames.size());
  for (std::size_t i = 0; i < job.fileNames.size(); ++i) {
    const std::string path = JoinPath(job.sourceFolder, job.fileNames[i]);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) RaiseInOutError(errno, path, "reading");
    plan.files.push_back(
        {job.fileNames[i], static_cast<std::uint64_t>(st.st_size), states[i], ModificationTime(st)});
  }
  return plan;
}

ShardRange ShardOf(const RunPlan& plan, unsigned k, unsigned n) {
  // File i goes to the shard in which the middle of its weight falls, so that shards are
  // runs of neighbours that differ from an even share by less than one file.
  Wide total = 0;
  for (const PlannedFile& file : plan.files) total += file.size + kFileWeight;
  auto shardOf = [&](Wide before, std::uint64_t size) {
    const Wide middle = 2 * before + size + kFileWeight;
    return static_cast<unsigned>(std::min<Wide>(middle * n / (2 * total), n - 1));
  };
  ShardRange range{plan.files.size(), plan.files.size()};
  Wide before = 0;
  bool started = false;
  for (std::size_t i = 0; i < plan.files.size(); ++i) {
    const unsigned shard = shardOf(before, plan.files[i].size);
    if (!started && shard >= k - 1) {
      range.first = i;
      started = true;
    }
    if (shard >= k) {
      range.last = i;
      break;
    }
    before += plan.files[i].size + kFileWeight;
  }
  if (!started) range.first = range.last;
  return range;
}

void ApplyShard(const RunPlan& plan, unsigned k, unsigned n, ConversionJob& job) {
  if (plan.mode != job.options.mode) {
    Refuse("the plan is for mode " + std::string(PlanModeName(plan.mode)) + ", this run is in mode " +
           std::string(PlanModeName(job.options.mode)));
  }
  if (plan.keywords != job.keywords.size()) {
    Refuse("the plan is for " + std::to_string(plan.keywords) + " keywords, this run has " +
           std::to_string(job.keywords.size()));
  }
  if (plan.bodyOnly != job.options.onlyWithinBody) {
    Refuse(std::string("the plan is for links ") + (plan.bodyOnly ? "only within the body" : "anywhere") +
           ", this run links " + (job.options.onlyWithinBody ? "only within the body" : "anywhere"));
  }
  if (!plan.batch.empty() && !job.batch.empty() && plan.batch != job.batch) {
    Refuse("the plan is for batch " + plan.batch + ", this run's is " + job.batch);
  }
  const bool linkPages = job.options.mode == LinkingMode::kClean && job.options.linkPages;
  if (static_cast<bool>(plan.site) != linkPages) {
    Refuse(std::string("the plan was made ") + (plan.site ? "with" : "without") + " the pages linked to each other, " +
           "this run links them " + (linkPages ? "too" : "not"));
  }
  if (plan.site && plan.site->capDecided != (job.options.maxLinksToPage > 0)) {
    Refuse(std::string("the plan was made ") + (plan.site->capDecided ? "with" : "without") +
           " a cap on the links to one page, this run " + (job.options.maxLinksToPage > 0 ? "has one" : "has none"));
  }
  const std::size_t count = job.fileNames.size();
  for (std::size_t i = 0; i < std::min(count, plan.files.size()); ++i) {
    if (plan.files[i].name != job.fileNames[i]) {
      const std::string plain = PlanFileName(plan.files[i].name), found = PlanFileName(job.fileNames[i]);
      Refuse("file " + std::to_string(i + 1) + " of the plan is " + plain + ", of the source folder " + found +
             " (the files or their order changed since the plan was made)");
    }
  }
  if (plan.files.size() != count) {
    Refuse("the plan lists " + std::to_string(plan.files.size()) + " files, the source folder " +
           std::to_string(count));
  }
  const ShardRange range = ShardOf(plan, k, n);
  // A file that changed since would be converted from a state worked out for other bytes.
  for (std::size_t i = range.first; i < range.last; ++i) {
    const PlannedFile& planned = plan.files[i];
    const std::string shown = PlanFileName(planned.name);
    const std::string path = JoinPath(job.sourceFolder, planned.name);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
      Refuse(shown + " cannot be looked at (" + std::string(std::strerror(errno)) + ")");
    }
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size != planned.size) {
      Refuse(shown + " changed since the plan was made: it had " + std::to_string(planned.size) + " bytes, now " +
             std::to_string(size));
    }
    if (plan.timesKnown && ModificationTime(st) != planned.modified) {
      Refuse(shown + " changed since the plan was made: it was modified at " + PlanFileTime(planned.modified) +
             ", now at " + PlanFileTime(ModificationTime(st)));
    }
  }
  std::vector<std::string> names(job.fileNames.begin() + static_cast<std::ptrdiff_t>(range.first),
                                 job.fileNames.begin() + static_cast<std::ptrdiff_t>(range.last));
  std::vector<std::uint32_t> states;
  for (std::size_t i = range.first; i < range.last; ++i) states.push_back(plan.files[i].state);
  // The pages outside the shard are still pages of the site: addresses may name them.
  job.runFileNames = std::move(job.fileNames);
  job.fileNames = std::move(names);
  job.startStates = std::move(states);
  job.seed = plan.seed;
  if (!plan.batch.empty()) job.batch = plan.batch;
  job.site = plan.site;
  // The files copied unchanged are shared out by number: each is copied by one shard.
  const std::size_t others = job.otherFiles.size();
  const std::size_t firstOther = others * (k - 1) / n;
  const std::size_t lastOther = others * k / n;
  job.otherFiles = std::vector<std::string>(job.otherFiles.begin() + static_cast<std::ptrdiff_t>(firstOther),
                                            job.otherFiles.begin() + static_cast<std::ptrdiff_t>(lastOther));
}

}  // namespace quillmere
