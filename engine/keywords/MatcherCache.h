#pragma once
// Compiled keyword matchers kept on disk, so that a list prepared once loads in
// milliseconds instead of being compiled again (seconds for 100,000 keywords).
//
// An entry is one file, named after a SHA-256 of everything the compile is given (the
// patterns as the index compiles them, their ids and flags, the mode, the platform, the
// scan entry point and the library's version): a header of our own, then the library's
// serialised database. An entry is used only when every field of its header matches and
// the payload's SHA-256 is right; anything else (damaged, truncated, another format or
// library, not ours) is removed and compiled again. Entries are written to a temporary
// file in the folder and renamed, so a reader never sees half of one; the folder is kept
// under a size bound, least recently used entries going first. A folder that cannot be
// read or written costs only the time of compiling: nothing here ever fails a run.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct hs_database;

namespace quillmere {

// What the library is asked to compile, field for field.
struct MatcherRecipe {
  std::vector<std::string_view> patterns;  // literal bytes, without the index's leading NULs
  std::vector<unsigned> ids;
  std::vector<unsigned> flags;
  unsigned mode = 0;                       // HS_MODE_*
  bool platformGiven = false;              // false: the library's own choice
  std::uint32_t tune = 0;                  // hs_platform_info_t, when given
  std::uint64_t cpuFeatures = 0;
  std::string scanEntry;                   // the scan function the database will run under
};

class MatcherCache {
 public:
  using Key = std::array<std::uint8_t, 32>;

  // The most bytes of entries a folder keeps, unless its file system is smaller than
  // ten times that: then a tenth of the file system.
  static constexpr std::uint64_t kDefaultMaxBytes = std::uint64_t{1} << 30;

  // Entries live in `folder` (made when first written, with its parents).
  explicit MatcherCache(std::string folder, std::uint64_t maxBytes = kDefaultMaxBytes);

  const std::string& Folder() const { return folder_; }

  // SHA-256 over every field of `recipe` and the library's version.
  static Key KeyOf(const MatcherRecipe& recipe);

  // The database stored for `recipe`, or null when there is none or the entry is not
  // valid (such an entry is removed). A database returned is the caller's, to be freed
  // with hs_free_database. Marks the entry as used now.
  hs_database* Load(const MatcherRecipe& recipe) const;

  // Keeps `database`, compiled from `recipe`, then trims the folder to its bound. Gives
  // up silently on any failure.
  void Store(const MatcherRecipe& recipe, const hs_database* database) const;

 private:
  // Removes the least recently used entries until the folder holds at most the bound,
  // and temporary files that a killed process left behind.
  void Trim() const;
  // The file of the entry under `key`: the folder, "/", the key in hex and ".hsdb".
  std::string EntryPath(const Key& key) const;

  std::string folder_;
  std::uint64_t maxBytes_;
};

// While one lives, every KeywordIndex built on this thread keeps its compiled matcher in
// the cache of `folder` (an empty folder: in none), kept within `maxBytes`. Scopes nest;
// the innermost counts.
class MatcherCacheScope {
 public:
  explicit MatcherCacheScope(const std::string& folder, std::uint64_t maxBytes = MatcherCache::kDefaultMaxBytes);
  ~MatcherCacheScope();
  MatcherCacheScope(const MatcherCacheScope&) = delete;
  MatcherCacheScope& operator=(const MatcherCacheScope&) = delete;

  // The cache of the innermost scope on this thread, or null.
  static const MatcherCache* Current();

 private:
  std::unique_ptr<MatcherCache> cache_;
  const MatcherCache* previous_;
};

}  // namespace quillmere
