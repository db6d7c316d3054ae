#pragma once
// The run's keyword list compiled once into a multi-literal matcher, so that one pass
// over a text tells which keywords occur in it and where. Equal keywords share one
// entry ("distinct keyword"), which knows every list position it stands at; empty
// keywords never match and are left out.

#include <cstddef>
#include <climits>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Heartbeat.h"

struct hs_database;
struct hs_scratch;

namespace quillmere {

class KeywordIndex {
 public:
  // One occurrence: bytes [start, end) of the scanned text hold distinct keyword `keyword`.
  struct Match {
    std::size_t start;
    std::size_t end;
    std::uint32_t keyword;
  };

  // Throws EInOutError when the matcher cannot be built (out of memory). With
  // `ignoreCase`, ASCII letters match either case and keywords that differ only in the
  // case of ASCII letters are one distinct keyword. The compiled list comes from (and
  // goes to) the matcher cache of the MatcherCacheScope in force on this thread, if any.
  explicit KeywordIndex(const std::vector<std::string>& keywords, bool ignoreCase = false);
  // A copy shares the compiled list and has its own scratch space, so each thread
  // scans with its own copy.
  KeywordIndex(const KeywordIndex& other);
  ~KeywordIndex();
  KeywordIndex& operator=(const KeywordIndex&) = delete;

  // Appends every occurrence in `text` to `out`, ordered by end. Offsets are 0-based and
  // relative to `text`, plus `offset`. Throws std::bad_alloc, before `out` grows past
  // it, when `out` would hold more than `limit` occurrences. `heart`, when given, hears
  // how far the scan has come every few megabytes and may stop it by throwing.
  void FindAll(std::string_view text, std::vector<Match>& out, std::size_t offset = 0,
               std::size_t limit = SIZE_MAX, Heartbeat* heart = nullptr) const;

  // The limit for FindAll that keeps a vector of matches, growing by doubling, within
  // `room` bytes (old storage included while it moves).
  static constexpr std::size_t MatchesWithin(std::size_t room) { return room / (3 * sizeof(Match)); }

  // About the most bytes preparing `keywords` takes at its peak: this index with its
  // scratch space, and the linker's tables per keyword; fitted to measurements of lists
  // of up to 100,000 keywords (bench/index_memory.sh), with a margin.
  static std::size_t EstimatedBytes(const std::vector<std::string>& keywords);
  // Throws EInOutError ("Cannot prepare the keyword list: ...") when that estimate
  // exceeds `room`, before anything is built.
  static void CheckFits(const std::vector<std::string>& keywords, std::size_t room);
  // What each copy adds: its own scratch space.
  std::size_t CopyBytes() const;

  // The list positions (0-based, ascending) of distinct keyword `keyword`.
  std::span<const std::uint32_t> Positions(std::uint32_t keyword) const { return list_->positions[keyword]; }

  // The distinct keyword at list position `position` (kNoKeyword for an empty one).
  std::uint32_t DistinctAt(std::size_t position) const { return list_->distinctAt[position]; }
  static constexpr std::uint32_t kNoKeyword = UINT32_MAX;

  std::size_t LongestKeyword() const { return list_->longest; }
  std::size_t DistinctCount() const { return list_->positions.size(); }

 private:
  // The compiled list, read-only once built.
  struct List {
    std::vector<std::vector<std::uint32_t>> positions;
    std::vector<std::uint32_t> distinctAt;
    std::vector<std::size_t> lengths;
    std::vector<std::size_t> leadingNuls;  // per distinct keyword
    std::vector<std::uint32_t> nulsOnly;   // keywords made of NUL bytes alone
    std::size_t longest = 0;
    hs_database* database = nullptr;  // null when no keyword can match
    ~List();
  };

  void ScanPieces(std::string_view text, std::vector<Match>& out, std::size_t offset, std::size_t limit,
                  Heartbeat* heart) const;
  void FindNulRuns(std::string_view text, std::vector<Match>& out, std::size_t offset, std::size_t limit) const;

  std::shared_ptr<const List> list_;
  hs_scratch* scratch_ = nullptr;  // one scan at a time
};

}  // namespace quillmere
