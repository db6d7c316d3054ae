#include "engine/keywords/KeywordIndex.h"

#include <hs.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <unordered_map>

#include "engine/EInOutError.h"
#include "engine/keywords/MatcherCache.h"
#include "engine/base/Text.h"

// Debian's Vectorscan 5.4.9 is built with one runtime per instruction set and hs_scan()
// picks the newest the CPU has. Its AVX-512 and AVX2 runtimes miss occurrences: with the
// list {"onMouseOver", "u1"} the AVX-512 one misses an "u1" near the end of a 106-byte
// HTML line at 47 of 64 buffer alignments, and with {"]]", "]]]]]]", ...} the AVX2 one
// misses the "]]" at the end of a 19-byte text; the SSE4.2 runtime ("corei7") reports
// both, at the same speed (see KeywordIndexTest). So where the library exports that entry
// point, scans go there directly, with databases built for no extension beyond SSE4.2
// (a database built for a newer one can crash it); elsewhere they use the normal dispatch.
extern "C" hs_error_t corei7_hs_scan(const hs_database_t* db, const char* data, unsigned length,
                                     unsigned flags, hs_scratch_t* scratch,
                                     match_event_handler onEvent, void* context)
    __attribute__((weak));

namespace quillmere {
namespace {

using ScanFunction = hs_error_t (*)(const hs_database_t*, const char*, unsigned, unsigned,
                                    hs_scratch_t*, match_event_handler, void*);

// The scan entry point and the platform to compile for, chosen once per process.
struct Runtime {
  ScanFunction scan = hs_scan;
  hs_platform_info_t platform{};
  bool platformKnown = false;
};

const Runtime& ChosenRuntime() {
  static const Runtime runtime = [] {
    Runtime r;
    if (hs_populate_platform(&r.platform) == HS_SUCCESS) r.platformKnown = true;
    if (corei7_hs_scan != nullptr && __builtin_cpu_supports("sse4.2")) {
      r.scan = corei7_hs_scan;
      r.platform.cpu_features = 0;
    }
    return r;
  }();
  return runtime;
}

// What preparing a list costs at its peak, from bench/index_memory.sh (the list file
// and its lines included): about 2.4 KB per keyword for short words, 9 bytes more per
// byte of long keywords, and spikes of up to 21 MB for some lists of a few hundred
// keywords, which the fixed part covers.
constexpr std::size_t kEstimateFixed = std::size_t{24} << 20;
constexpr std::size_t kEstimatePerKeyword = 3072;
constexpr std::size_t kEstimatePerByte = 10;

[[noreturn]] void FailToBuild(const std::string& why) {
  throw EInOutError(ENOMEM, "Cannot prepare the keyword list: " + why);
}

// The database for the patterns: from the matcher cache in scope when it holds them,
// else compiled (and then kept there). Only the database is worth keeping: the rest of
// the index is rebuilt from the list in a fraction of the time.
hs_database_t* CompiledDatabase(const std::vector<const char*>& patterns, const std::vector<std::size_t>& lengths,
                                const std::vector<unsigned>& ids, const std::vector<unsigned>& flags) {
  const Runtime& runtime = ChosenRuntime();
  const MatcherCache* cache = MatcherCacheScope::Current();
  MatcherRecipe recipe;
  if (cache != nullptr) {
    for (std::size_t i = 0; i < patterns.size(); ++i) recipe.patterns.emplace_back(patterns[i], lengths[i]);
    recipe.ids = ids;
    recipe.flags = flags;
    recipe.mode = HS_MODE_BLOCK;
    recipe.platformGiven = runtime.platformKnown;
    recipe.tune = runtime.platform.tune;
    recipe.cpuFeatures = runtime.platform.cpu_features;
    recipe.scanEntry = runtime.scan == hs_scan ? "hs_scan" : "corei7_hs_scan";
    if (hs_database_t* cached = cache->Load(recipe)) return cached;
  }
  hs_database_t* database = nullptr;
  hs_compile_error_t* error = nullptr;
  if (hs_compile_lit_multi(patterns.data(), flags.data(), ids.data(), lengths.data(),
                           static_cast<unsigned>(patterns.size()), HS_MODE_BLOCK,
                           runtime.platformKnown ? &runtime.platform : nullptr, &database, &error) != HS_SUCCESS) {
    const std::string why = error && error->message ? error->message : "unknown error";
    hs_free_compile_error(error);
    FailToBuild(why);
  }
  if (cache != nullptr) cache->Store(recipe, database);
  return database;
}

struct ScanContext {
  std::vector<KeywordIndex::Match>* out;
  std::size_t limit;                             // most entries `out` may hold
  const std::vector<std::size_t>* lengths;       // whole keyword, per distinct keyword
  const std::vector<std::size_t>* leadingNuls;   // left out of its pattern
  std::string_view text;                         // the whole text being scanned
  std::size_t begin;                             // where the scanned piece starts in it
  std::size_t offset;                            // added to every reported position
};

int OnMatch(unsigned int id, unsigned long long /*from*/, unsigned long long to,
            unsigned int /*flags*/, void* context) {
  auto* scan = static_cast<ScanContext*>(context);
  const std::size_t end = scan->begin + static_cast<std::size_t>(to);
  const std::size_t length = (*scan->lengths)[id];
  if (end < length) return 0;
  // The pattern lacks the keyword's leading NUL bytes: they must stand before it.
  const std::size_t start = end - length;
  const std::size_t nuls = (*scan->leadingNuls)[id];
  for (std::size_t i = 0; i < nuls; ++i) {
    if (scan->text[start + i] != '\0') return 0;
  }
  if (scan->out->size() >= scan->limit) return 1;  // stop: the caller's room is used up
  scan->out->push_back({scan->offset + start, scan->offset + end, id});
  return 0;  // go on scanning
}

}  // namespace

KeywordIndex::KeywordIndex(const std::vector<std::string>& keywords, bool ignoreCase) {
  auto list = std::make_shared<List>();
  std::unordered_map<std::string, std::uint32_t> distinct;
  std::vector<const char*> patterns;
  std::vector<std::size_t> patternLengths;
  std::vector<unsigned> ids;
  list->distinctAt.assign(keywords.size(), kNoKeyword);
  for (std::size_t position = 0; position < keywords.size(); ++position) {
    const std::string& keyword = keywords[position];
    if (keyword.empty()) continue;
    const auto [it, added] = distinct.try_emplace(ignoreCase ? LowerAscii(keyword) : keyword,
                                                  static_cast<std::uint32_t>(list->positions.size()));
    if (added) {
      list->positions.emplace_back();
      list->lengths.push_back(keyword.size());
      list->longest = std::max(list->longest, keyword.size());
      // The library refuses a pattern that begins with a NUL byte ("empty string"), so
      // leading NULs are left out of the pattern and checked when it is found; a keyword
      // of NULs alone is found by looking at the runs of NULs.
      const std::size_t nuls = keyword.find_first_not_of('\0');
      if (nuls == std::string::npos) {
        list->leadingNuls.push_back(keyword.size());
        list->nulsOnly.push_back(it->second);
      } else {
        list->leadingNuls.push_back(nuls);
        patterns.push_back(keyword.data() + nuls);
        patternLengths.push_back(keyword.size() - nuls);
        ids.push_back(it->second);
      }
    }
    list->positions[it->second].push_back(static_cast<std::uint32_t>(position));
    list->distinctAt[position] = it->second;
  }

  if (!patterns.empty()) {
    const std::vector<unsigned> flags(patterns.size(), ignoreCase ? HS_FLAG_CASELESS : 0);
    list->database = CompiledDatabase(patterns, patternLengths, ids, flags);
    if (hs_alloc_scratch(list->database, &scratch_) != HS_SUCCESS) FailToBuild("no memory for the scratch space");
  }
  list_ = std::move(list);
}

std::size_t KeywordIndex::EstimatedBytes(const std::vector<std::string>& keywords) {
  std::size_t bytes = 0;
  for (const std::string& keyword : keywords) bytes += keyword.size();
  return kEstimateFixed + kEstimatePerKeyword * keywords.size() + kEstimatePerByte * bytes;
}

void KeywordIndex::CheckFits(const std::vector<std::string>& keywords, std::size_t room) {
  const std::size_t needed = EstimatedBytes(keywords);
  if (needed <= room) return;
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  throw EInOutError(ENOMEM, "Cannot prepare the keyword list: its " + std::to_string(keywords.size()) +
                                " keywords need about " + std::to_string((needed + kMiB - 1) / kMiB) +
                                " MB, more than the " + std::to_string(room / kMiB) +
                                " MB the run's memory budget leaves for them");
}

std::size_t KeywordIndex::CopyBytes() const {
  std::size_t bytes = 0;
  if (scratch_ != nullptr) hs_scratch_size(scratch_, &bytes);
  return bytes;
}

KeywordIndex::KeywordIndex(const KeywordIndex& other) : list_(other.list_) {
  if (other.scratch_ && hs_clone_scratch(other.scratch_, &scratch_) != HS_SUCCESS) {
    FailToBuild("no memory for the scratch space");
  }
}

KeywordIndex::~KeywordIndex() {
  if (scratch_) hs_free_scratch(scratch_);
}

KeywordIndex::List::~List() {
  if (database) hs_free_database(database);
}

void KeywordIndex::FindAll(std::string_view text, std::vector<Match>& out, std::size_t offset,
                           std::size_t limit, Heartbeat* heart) const {
  if (text.empty()) return;
  const std::size_t first = out.size();
  if (list_->database != nullptr) ScanPieces(text, out, offset, limit, heart);
  if (!list_->nulsOnly.empty()) FindNulRuns(text, out, offset, limit);
  if (!std::is_sorted(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                      [](const Match& a, const Match& b) { return a.end < b.end; })) {
    std::stable_sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                     [](const Match& a, const Match& b) { return a.end < b.end; });
  }
}

void KeywordIndex::FindNulRuns(std::string_view text, std::vector<Match>& out, std::size_t offset,
                               std::size_t limit) const {
  for (std::size_t at = 0; at < text.size();) {
    const void* nul = std::memchr(text.data() + at, '\0', text.size() - at);
    if (nul == nullptr) break;
    const std::size_t runStart = static_cast<std::size_t>(static_cast<const char*>(nul) - text.data());
    std::size_t runEnd = runStart;
    while (runEnd < text.size() && text[runEnd] == '\0') ++runEnd;
    for (const std::uint32_t keyword : list_->nulsOnly) {
      const std::size_t length = list_->lengths[keyword];
      for (std::size_t end = runStart + length; end <= runEnd; ++end) {
        if (out.size() >= limit) throw std::bad_alloc();
        out.push_back({offset + end - length, offset + end, keyword});
      }
    }
    at = runEnd;
  }
}

void KeywordIndex::ScanPieces(std::string_view text, std::vector<Match>& out, std::size_t offset,
                              std::size_t limit, Heartbeat* heart) const {
  // The matcher takes at most UINT_MAX bytes a call; a longer text is scanned in
  // overlapping pieces so that no occurrence is cut in two. With a heartbeat the pieces
  // are a few megabytes, so that it beats between them.
  constexpr std::size_t kBeatingPiece = std::size_t{8} << 20;
  const std::size_t most = static_cast<std::size_t>(UINT_MAX) - list_->longest;
  const std::size_t piece = heart ? std::min(most, std::max(kBeatingPiece, 2 * list_->longest)) : most;
  std::size_t done = 0;
  while (true) {
    const std::size_t begin = done == 0 ? 0 : done - (list_->longest - 1);
    const std::size_t length = std::min(text.size() - begin, piece);
    ScanContext context{&out, limit, &list_->lengths, &list_->leadingNuls, text, begin, offset};
    const std::size_t before = out.size();
    const hs_error_t scanned = ChosenRuntime().scan(list_->database, text.data() + begin,
                                                    static_cast<unsigned>(length), 0, scratch_, OnMatch, &context);
    if (scanned == HS_SCAN_TERMINATED) throw std::bad_alloc();
    if (scanned != HS_SUCCESS) FailToBuild("the keyword scan failed");
    if (begin != 0) {
      // Occurrences that ended inside the overlap were reported by the previous piece.
      out.erase(std::remove_if(out.begin() + static_cast<std::ptrdiff_t>(before), out.end(),
                               [&](const Match& m) { return m.end <= offset + done; }),
                out.end());
    }
    done = begin + length;
    if (done >= text.size()) break;
    if (heart) heart->Beat(static_cast<double>(done) / static_cast<double>(text.size()));
  }
}

}  // namespace quillmere
