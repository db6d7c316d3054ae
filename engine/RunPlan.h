#pragma once
// A plan splits one run into shards that other processes or machines convert, with the
// bytes of a single run: it records, for each file of the run in list order, the state
// the generator starts from there (found once: the classic mode's counting pass), its
// size and its modification time, so that a shard converts its files from those states
// without reading the others, and refuses files that changed since.
//
// A plan file is text, every line ending with LF:
//   quillmere-plan 3 mode=MODE keywords=N body-only=yes|no seed=S
//   STATE SIZE MTIME NAME
//   ...
//   site cap=yes|no                       (with the pages linked to each other)
//   site-page NAME OUTPUT
//   site-name PAGE SOURCE STATUS KEYWORD TEXT
//   site-keyword PAGE PAGES TEXT
//   site-allow TO FROM LINKS
// The first line names the format and its version (3), then the settings the states
// depend on: the mode (classic, clean or unlink), the number of keyword lines, whether
// links go only within the body, and the seed; a clean run's plan then has "batch=ID",
// the batch id every shard stamps its marks with. Then one line per file: STATE, the
// generator state in decimal (0..4294967295); SIZE, the file's size in bytes when the
// plan was made, in decimal; MTIME, its modification time then, as whole seconds since
// 1970 (a "-" before times before it), ".", and exactly nine digits of nanoseconds;
// NAME, the name inside the source folder (a tree run's path, "/"-joined, no empty, "."
// or ".." part) with every byte outside "!" to "~" (0x21-0x7E), and every "\", written
// as "\xHH" (two lower-case hex digits), so a line holds no blank, control or non-ASCII
// byte whatever the name.
//
// A run that links its pages to each other carries its site map (SiteMap) after the
// files, so that every shard links by the same names: "site", with whether the cap on
// links to one page was decided; a "site-page" line per page in run order (its name and
// output); a "site-name" line per name of a page (the page's number from 0, SOURCE and
// STATUS as SourceName and StatusName write them with "-" for blanks, the number of its
// keyword or "-", its text); a "site-keyword" line per name searched (the page it links
// to or "-", the pages that have it, comma-separated, its text); with the cap, a
// "site-allow" line per allowance. Names and texts are written as file names are.
//
// Versions 1 and 2, written by earlier releases, are read too: version 1's file lines
// have no MTIME, so only the sizes of its files are checked; neither carries a batch id
// (each shard makes its own) or a site.

#include <cstddef>
#include <cstdint>
#include <memory>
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
  // With the pages linked to each other: the site's names as the run links them.
  std::shared_ptr<const SiteMap> site;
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
