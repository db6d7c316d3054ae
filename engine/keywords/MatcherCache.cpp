/*
 * Keeps compiled databases as files and hands them back, with the folder as the only state that
 * processes share. Load and Store both reach an entry through KeyOf and EntryPath: Store
 * serialises, writes, renames and then runs Trim, while Load maps the file, has ValidDatabase
 * check it and returns a deserialised copy. Header serves both directions, since the check
 * rebuilds the expected header and compares bytes. MatcherCacheScope sets a per-thread pointer to
 * the cache in force, so scopes must end in reverse order on the thread that made them.
 */
#include "engine/keywords/MatcherCache.h"

#include <dirent.h>
#include <fcntl.h>
#include <hs.h>
#include <nettle/sha2.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace quillmere {
namespace {

// An entry's header, in this machine's byte order (an entry is only ever valid on the
// platform it was compiled for):
//   16 bytes  kMagic
//    4        kFormatVersion
//    4        header length (kHeaderSize)
//   32        key: MatcherCache::KeyOf(recipe)
//   32        SHA-256 of the payload
//    8        payload length
//    4        platform given (0 or 1)
//    4        tune
//    8        CPU features
//   64        the library's version string, NUL-padded
//   32        the scan entry point's name, NUL-padded
// then the payload: the library's serialised database.
constexpr char kMagic[16] = {'q', 'u', 'i', 'l', 'l', 'm', 'e', 'r', 'e', '-', 'm', 'a', 't', 'c', 'h', '\n'};
// Raise this when the layout changes. It goes into the key as well as the header, so older entries
// are no longer looked up and stay until Trim removes them.
constexpr std::uint32_t kFormatVersion = 1;
constexpr std::size_t kVersionField = 64;
constexpr std::size_t kEntryField = 32;
// The sum is 208 bytes and must equal what Header() appends; otherwise the comparison in
// ValidDatabase fails for every entry.
constexpr std::size_t kHeaderSize = 16 + 4 + 4 + 32 + 32 + 8 + 4 + 4 + 8 + kVersionField + kEntryField;

constexpr const char* kEntrySuffix = ".hsdb";
constexpr const char* kTemporaryPrefix = ".tmp-";
// A temporary file this old was left by a process that died while writing it.
constexpr std::time_t kStaleTemporarySeconds = 24 * 60 * 60;

using Digest = MatcherCache::Key;

class Sha256 {
 public:
  Sha256() { sha256_init(&context_); }
  Sha256& Add(const void* data, std::size_t size) {
    sha256_update(&context_, size, static_cast<const std::uint8_t*>(data));
    return *this;
  }
  template <typename T>
  Sha256& AddValue(T value) {
    // Hashes the value's raw bytes, so its width counts: callers name the type where the key must
    // not depend on the argument's own type.
    return Add(&value, sizeof value);
  }
  // Length first, so that no two sequences of fields hash the same bytes.
  Sha256& AddText(std::string_view text) {
    // With the lengths in front, "ab", "c" and "a", "bc" give different input, though their joined
    // text is the same.
    AddValue<std::uint64_t>(text.size());
    return Add(text.data(), text.size());
  }
  Digest Finish() {
    Digest digest{};
    sha256_digest(&context_, digest.size(), digest.data());
    return digest;
  }

 private:
  sha256_ctx context_;
};

// Two lower-case digits per byte, high half first: 0xAF gives "af", and a whole digest 64
// characters.
std::string Hex(const Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const std::uint8_t byte : digest) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

// `text` in a field of `size` bytes, NUL-padded (cut when longer).
void PutText(std::string& out, std::string_view text, std::size_t size) {
  const std::size_t kept = std::min(text.size(), size);
  out.append(text.data(), kept);
  out.append(size - kept, '\0');
}

template <typename T>
void PutValue(std::string& out, T value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

std::string Header(const MatcherRecipe& recipe, const Digest& key, const Digest& payloadDigest,
                   std::uint64_t payloadSize) {
  std::string header(kMagic, sizeof kMagic);
  PutValue<std::uint32_t>(header, kFormatVersion);
  PutValue<std::uint32_t>(header, kHeaderSize);
  header.append(reinterpret_cast<const char*>(key.data()), key.size());
  header.append(reinterpret_cast<const char*>(payloadDigest.data()), payloadDigest.size());
  PutValue<std::uint64_t>(header, payloadSize);
  PutValue<std::uint32_t>(header, recipe.platformGiven ? 1 : 0);
  PutValue<std::uint32_t>(header, recipe.tune);
  PutValue<std::uint64_t>(header, recipe.cpuFeatures);
  PutText(header, hs_version(), kVersionField);
  PutText(header, recipe.scanEntry, kEntryField);
  return header;
}

// A file mapped read-only for as long as the object lives.
class MappedFile {
 public:
  explicit MappedFile(const std::string& path) {
    // O_NOFOLLOW makes the open fail when the entry's name is a symbolic link, which Load then
    // takes as no entry.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return;
    struct stat st {};
    // An empty file is left out because mmap rejects a length of zero. The mapping itself stays
    // valid after the descriptor is closed.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
      void* data = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (data != MAP_FAILED) {
        data_ = static_cast<const char*>(data);
        size_ = static_cast<std::size_t>(st.st_size);
      }
    }
    // Kept apart from the bytes so that Load can tell an empty regular file, which it removes,
    // from a path with no file.
    regular_ = S_ISREG(st.st_mode);
    ::close(fd);
  }
  ~MappedFile() {
    if (data_) ::munmap(const_cast<char*>(data_), size_);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  std::string_view Bytes() const { return {data_, size_}; }
  bool Regular() const { return regular_; }

 private:
  const char* data_ = nullptr;
  std::size_t size_ = 0;
  bool regular_ = false;
};

// The database in `file` when it is a valid entry for `recipe` (whose key is `key`).
hs_database_t* ValidDatabase(std::string_view file, const MatcherRecipe& recipe, const Digest& key) {
  // Without this test substr would throw std::out_of_range on a shorter file. A file of exactly
  // 208 bytes goes on with an empty payload.
  if (file.size() < kHeaderSize) return nullptr;
  const std::string_view payload = file.substr(kHeaderSize);
  // Every header field must be what this recipe, this library and this payload give;
  // the payload's digest covers the rest.
  const Digest payloadDigest = Sha256().Add(payload.data(), payload.size()).Finish();
  if (file.substr(0, kHeaderSize) != Header(recipe, key, payloadDigest, payload.size())) return nullptr;
  // The library checks its own header (version, platform, checksum) again.
  char* info = nullptr;
  if (hs_serialized_database_info(payload.data(), payload.size(), &info) != HS_SUCCESS) return nullptr;
  const bool blockMode = std::string_view(info).find("Mode: BLOCK") != std::string_view::npos;
  // The text comes from the library's allocator, malloc unless the program has set another, so
  // free is its counterpart; the same holds for the bytes in Store.
  std::free(info);
  if (recipe.mode == HS_MODE_BLOCK && !blockMode) return nullptr;
  hs_database_t* database = nullptr;
  if (hs_deserialize_database(payload.data(), payload.size(), &database) != HS_SUCCESS) return nullptr;
  return database;
}

// A write may take only part of the bytes: if 600 of 1000 are taken, the loop goes on with the
// last 400. An interrupted call is repeated, and a result of zero counts as failure, so the loop
// cannot spin.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Makes `folder` and its parents, private to the user.
bool MakeFolders(const std::string& folder) {
  // The search starts at 1 to step over the root's slash: "/a/b" makes "/a", then "/a/b". Folders
  // that exist already keep their permissions.
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  // EEXIST is also what mkdir reports for a plain file of that name, so only this test shows that
  // the path is a folder.
  struct stat st {};
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Not owned: it points into the innermost living scope on this thread, or is null.
thread_local const MatcherCache* currentCache = nullptr;

}  // namespace

MatcherCache::MatcherCache(std::string folder, std::uint64_t maxBytes)
    : folder_(std::move(folder)), maxBytes_(maxBytes) {}

std::string MatcherCache::EntryPath(const Key& key) const { return folder_ + "/" + Hex(key) + kEntrySuffix; }

// Expects `ids` and `flags` to be at least as long as `patterns`. The order of the fields is part
// of the key, so moving one makes all stored entries unreachable.
MatcherCache::Key MatcherCache::KeyOf(const MatcherRecipe& recipe) {
  Sha256 hash;
  hash.AddText("quillmere matcher key").AddValue(kFormatVersion);
  hash.AddText(hs_version()).AddText(recipe.scanEntry);
  hash.AddValue<std::uint32_t>(recipe.platformGiven).AddValue(recipe.tune).AddValue(recipe.cpuFeatures);
  hash.AddValue<std::uint32_t>(recipe.mode).AddValue<std::uint64_t>(recipe.patterns.size());
  for (std::size_t i = 0; i < recipe.patterns.size(); ++i) {
    hash.AddText(recipe.patterns[i]).AddValue<std::uint32_t>(recipe.ids[i]).AddValue<std::uint32_t>(recipe.flags[i]);
  }
  return hash.Finish();
}

hs_database* MatcherCache::Load(const MatcherRecipe& recipe) const {
  // Only absolute paths are accepted; a relative one would name different folders as the working
  // directory changes.
  if (folder_.empty() || folder_[0] != '/') return nullptr;
  const Key key = KeyOf(recipe);
  const std::string path = EntryPath(key);
  hs_database_t* database = nullptr;
  {
    // The block ends the mapping before the file is removed or touched. The database outlives it
    // because deserialising copies into memory of its own.
    const MappedFile file(path);
    if (file.Bytes().empty() && !file.Regular()) return nullptr;  // none there (or not a file)
    database = ValidDatabase(file.Bytes(), recipe, key);
  }
  if (database == nullptr) {
    ::unlink(path.c_str());  // never trusted again; Store writes it anew
    return nullptr;
  }
  ::utimensat(AT_FDCWD, path.c_str(), nullptr, 0);  // used now: the last to be trimmed
  return database;
}

void MatcherCache::Store(const MatcherRecipe& recipe, const hs_database* database) const {
  if (folder_.empty() || folder_[0] != '/' || database == nullptr) return;
  char* bytes = nullptr;
  std::size_t length = 0;
  if (hs_serialize_database(database, &bytes, &length) != HS_SUCCESS) return;
  const std::string_view payload(bytes, length);
  const Key key = KeyOf(recipe);
  const std::string header = Header(recipe, key, Sha256().Add(bytes, length).Finish(), length);
  bool stored = false;
  // Passing the file size limit would end the process with SIGXFSZ, not just the write.
  rlimit fileSize{};
  // When the limit cannot be read, the write goes ahead as if there were none.
  const bool fits = ::getrlimit(RLIMIT_FSIZE, &fileSize) != 0 || fileSize.rlim_cur == RLIM_INFINITY ||
                    header.size() + length <= fileSize.rlim_cur;
  if (fits && header.size() + length <= maxBytes_ && MakeFolders(folder_)) {
    // The temporary lies in the same folder so that rename stays within one file system and
    // replaces an entry in one step. mkostemp fills in the X's in place, giving concurrent writers
    // of one key separate files.
    std::string temporary = folder_ + "/" + kTemporaryPrefix + Hex(key).substr(0, 16) + "-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd >= 0) {
      const bool written = WriteAll(fd, header) && WriteAll(fd, payload);
      // close comes first in the condition so that the descriptor is released even after a failed
      // write; its own error also counts, as some file systems report a failed write only there.
      if (::close(fd) == 0 && written &&
          ::rename(temporary.c_str(), EntryPath(key).c_str()) == 0) {
        stored = true;
      } else {
        ::unlink(temporary.c_str());
      }
    }
  }
  std::free(bytes);
  // Runs after the rename, so the new entry is counted towards the total.
  if (stored) Trim();
}

void MatcherCache::Trim() const {
  std::uint64_t bound = maxBytes_;
  struct statvfs fs {};
  if (::statvfs(folder_.c_str(), &fs) == 0) {
    // On a 4 GiB file system the bound is about 410 MiB, even if maxBytes_ is 1 GiB. If statvfs
    // fails, maxBytes_ alone holds.
    bound = std::min<std::uint64_t>(bound, static_cast<std::uint64_t>(fs.f_blocks) * fs.f_frsize / 10);
  }
  DIR* dir = ::opendir(folder_.c_str());
  if (dir == nullptr) return;
  struct Entry {
    std::string path;
    std::uint64_t bytes;
    timespec used;
  };
  std::vector<Entry> entries;
  std::uint64_t total = 0;
  const std::time_t now = std::time(nullptr);
  while (const dirent* item = ::readdir(dir)) {
    // Points into readdir's buffer, which the next call may overwrite, so what is kept goes into
    // `path`.
    const std::string_view name = item->d_name;
    const std::string path = folder_ + "/" + std::string(name);
    struct stat st {};
    // lstat looks at a link itself, not its target, so links are passed over like folders and are
    // neither counted nor removed.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (name.substr(0, std::strlen(kTemporaryPrefix)) == kTemporaryPrefix) {
      // A younger temporary may still be in the hands of another writer, so it stays; temporaries
      // are not counted in `total`.
      if (now - st.st_mtim.tv_sec > kStaleTemporarySeconds) ::unlink(path.c_str());
    } else if (EndsWith(name, kEntrySuffix)) {
      // The modification time stands for the last use because Load sets it to now on each hit.
      entries.push_back({path, static_cast<std::uint64_t>(st.st_size), st.st_mtim});
      total += static_cast<std::uint64_t>(st.st_size);
    }
  }
  ::closedir(dir);
  if (total <= bound) return;
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.used.tv_sec != b.used.tv_sec ? a.used.tv_sec < b.used.tv_sec : a.used.tv_nsec < b.used.tv_nsec;
  });
  // Oldest first: with a bound of 100 and entries of 60, 30 and 40 bytes, removing the 60 leaves
  // 70 and the loop stops. A failed unlink leaves `total` as it was, so the next entry is tried.
  for (const Entry& entry : entries) {
    if (total <= bound) break;
    if (::unlink(entry.path.c_str()) == 0) total -= entry.bytes;
  }
}

// An empty folder makes the current cache null, which switches off an outer scope's cache until
// this one ends.
MatcherCacheScope::MatcherCacheScope(const std::string& folder, std::uint64_t maxBytes)
    : cache_(folder.empty() ? nullptr : std::make_unique<MatcherCache>(folder, maxBytes)), previous_(currentCache) {
  currentCache = cache_.get();
}

// The pointer is restored before cache_ is destroyed, so it never refers to a freed cache when
// scopes nest properly.
MatcherCacheScope::~MatcherCacheScope() { currentCache = previous_; }

const MatcherCache* MatcherCacheScope::Current() { return currentCache; }

}  // namespace quillmere
