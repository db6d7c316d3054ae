#pragma once
// A plan splits one run into shards that other processes or machines convert, with the
// bytes of a single run: it records, for each file of the run in list order, the state
// the generator starts from there (found once: the classic mode's counting pass), its
// size and its modification time, so that a shard converts its files from those states
// without reading the others, and refuses files that changed since.
//
// A plan file is text, every line ending with LF:
//   quillmere-plan 2 mode=MODE keywords=N body-only=yes|no seed=S
//   STATE SIZE MTIME NAME
//   ...
// The first line names the format and its version (2, or 3 for a plan with a batch id),
// then the settings the states depend on: the mode (classic, clean or unlink), the
// number of keyword lines, whether links go only within the body, and the seed; version
// 3 then has "batch=ID", the batch id every shard of a clean run stamps its marks with.
// Then one line per file: STATE, the
// generator state in decimal (0..4294967295); SIZE, the file's size in bytes when the
// plan was made, in decimal; MTIME, its modification time then, as whole seconds since
// 1970 (a "-" before times before it), ".", and exactly nine digits of nanoseconds;
// NAME, the name inside the source folder (a tree run's path, "/"-joined, no empty, "."
// or ".." part) with every byte outside "!" to "~" (0x21-0x7E), and every "\", written
// as "\xHH" (two lower-case hex digits), so a line holds no blank, control or non-ASCII
// byte whatever the name.
//
// Version 1, written by earlier releases, is read too: its file lines have no MTIME, so
// only the sizes of its files are checked. A plan of version 1 or 2 has no batch id:
// each shard makes its own.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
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
};

// The plan of `job`, from its seed (the clock when unset): each file's size,
// modification time and start state; for a clean run that marks its links, the batch id
// (the job's, or made now from the clock and the seed). The classic mode reads every file once to count its draws. Throws EInOutError
// (a file that cannot be read, a keyword list that does not fit the memory budget).
RunPlan MakeRunPlan(const ConversionJob& job);

// The plan as the text above.
std::string FormatRunPlan(const RunPlan& plan);

// Writes the plan's text to `path`, complete under that name or not there at all, as a
// converted file is. Throws EInOutError.
void WriteRunPlan(const RunPlan& plan, const std::string& path);

// The plan in `text`. Throws EInOutError (EINVAL) saying which line is wrong and how
// when `text` is not a plan of this format.
RunPlan ParseRunPlan(std::string_view text);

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
// batch id, and its share of the other files to copy (their k-th n-th, by number).
// Throws EInOutError (EINVAL) when the plan was made for another run: another mode,
// number of keywords or body setting, another batch id than the job gives, or another
// file list (names or order); or when a file of the shard has
// changed since (another size or modification time; the first such file is named).
// Only the shard's own files are looked at, so that shards converting in place do not
// refuse each other's outputs; a file changed anywhere stops the shard that converts it.
void ApplyShard(const RunPlan& plan, unsigned k, unsigned n, ConversionJob& job);

}  // namespace quillmere
