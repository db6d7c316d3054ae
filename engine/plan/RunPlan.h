#pragma once
// A plan splits one run into shards that other processes or machines convert, with the
// bytes of a single run: it records, for each file of the run in list order, the state
// the generator starts from there (found once: the classic mode's counting pass), its
// size and its modification time, so that a shard converts its files from those states
// without reading the others, and refuses files that changed since.
//
// The plan's file is PlanFile.h.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ConversionJob.h"

namespace quillmere {

// A modification time, as the system gives it.
struct FileTime {
  std::int64_t seconds = 0;
  std::uint32_t nanoseconds = 0;  // 0..999999999
  bool operator==(const FileTime&) const = default;
};

struct PlannedFile {
  std::string name;
  std::uint64_t size = 0;
  std::uint32_t state = 0;
  FileTime modified;
  bool operator==(const PlannedFile&) const = default;
};

struct RunPlan {
  LinkingMode mode = LinkingMode::kClassic;
  std::size_t keywords = 0;
  bool bodyOnly = false;
  std::uint32_t seed = 0;
  std::string batch;  // a clean run's batch id; empty: none
  std::vector<PlannedFile> files;
  // False for a plan of format version 1, which recorded no modification times.
  bool timesKnown = true;
  // With the pages linked to each other: the site's names as the run links them.
  std::shared_ptr<const SiteMap> site;
};

// The plan of `job`, from its seed (the clock when unset): each file's size,
// modification time and start state; for a clean run that marks its links, the batch id
// (the job's, or made now from the clock and the seed). The classic mode reads every
// file once to count its draws. Throws EInOutError (a file that cannot be read, a
// keyword list that does not fit the memory budget).
RunPlan MakeRunPlan(const ConversionJob& job);

// Files [first, last) of the list make one shard.
struct ShardRange {
  std::size_t first = 0;
  std::size_t last = 0;
};

// Shard `k` (1..n) of `n`: the plan's files cut into n runs of neighbours in list order,
// of about equal weight (a file weighs its size and a few kilobytes for opening and
// writing it). Every file is in exactly one shard; a shard may be empty.
ShardRange ShardOf(const RunPlan& plan, unsigned k, unsigned n);

// Makes `job`, whose file list is read from the source folder, a run of shard `k` of
// `n` of `plan`: only its files, each starting from its planned state, with the plan's
// batch id, its share of the other files to copy (their k-th n-th, by number), and the
// plan's site map. Throws EInOutError (EINVAL) when the plan was made for another run:
// another mode, number of keywords or body setting, another batch id than the job gives,
// pages linked to each other or not, with a cap on the links to one page or not, or
// another file list (names or order); or when a file of the shard has
// changed since (another size or modification time; the first such file is named).
// Only the shard's own files are looked at, so that shards converting in place do not
// refuse each other's outputs; a file changed anywhere stops the shard that converts it.
void ApplyShard(const RunPlan& plan, unsigned k, unsigned n, ConversionJob& job);

}  // namespace quillmere
