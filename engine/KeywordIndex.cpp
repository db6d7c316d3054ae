#include "engine/KeywordIndex.h"

#include <hs.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <unordered_map>

#include "engine/EInOutError.h"

// Debian's Vectorscan 5.4.9 is built with one runtime per instruction set and hs_scan()
// picks the newest the CPU has. Its AVX-512 runtime misses occurrences: with the list
// {"onMouseOver", "u1"}, an "u1" near the end of a 106-byte HTML line goes unreported at
// 47 of 64 buffer alignments, while its AVX2 and SSE4.2 runtimes report every one (see
// KeywordIndexTest). So where the library exports its AVX2 entry point and the CPU has
// AVX2, scans go there directly; elsewhere they go through the normal dispatch.
extern "C" hs_error_t avx2_hs_scan(const hs_database_t* db, const char* data, unsigned length,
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
    if (avx2_hs_scan != nullptr && __builtin_cpu_supports("avx2")) {
      r.scan = avx2_hs_scan;
      // A database made for AVX-512 is refused by the AVX2 runtime.
      r.platform.cpu_features &= HS_CPU_FEATURES_AVX2;
    }
    return r;
  }();
  return runtime;
}

[[noreturn]] void FailToBuild(const std::string& why) {
  throw EInOutError(ENOMEM, "Cannot prepare the keyword list: " + why);
}

struct ScanContext {
  std::vector<KeywordIndex::Match>* out;
  const std::vector<std::size_t>* lengths;
  std::size_t offset;
};

int OnMatch(unsigned int id, unsigned long long /*from*/, unsigned long long to,
            unsigned int /*flags*/, void* context) {
  auto* scan = static_cast<ScanContext*>(context);
  const std::size_t end = static_cast<std::size_t>(to) + scan->offset;
  scan->out->push_back({end - (*scan->lengths)[id], end, id});
  return 0;  // go on scanning
}

}  // namespace

KeywordIndex::KeywordIndex(const std::vector<std::string>& keywords) {
  auto list = std::make_shared<List>();
  std::unordered_map<std::string_view, std::uint32_t> distinct;
  std::vector<const char*> patterns;
  list->distinctAt.assign(keywords.size(), kNoKeyword);
  for (std::size_t position = 0; position < keywords.size(); ++position) {
    const std::string& keyword = keywords[position];
    if (keyword.empty()) continue;
    const auto [it, added] = distinct.try_emplace(keyword, static_cast<std::uint32_t>(list->positions.size()));
    if (added) {
      list->positions.emplace_back();
      list->lengths.push_back(keyword.size());
      patterns.push_back(keyword.data());
      list->longest = std::max(list->longest, keyword.size());
    }
    list->positions[it->second].push_back(static_cast<std::uint32_t>(position));
    list->distinctAt[position] = it->second;
  }

  if (!list->positions.empty()) {
    std::vector<unsigned> ids(list->positions.size());
    for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = static_cast<unsigned>(i);
    const std::vector<unsigned> flags(list->positions.size(), 0);
    hs_compile_error_t* error = nullptr;
    if (hs_compile_lit_multi(patterns.data(), flags.data(), ids.data(), list->lengths.data(),
                             static_cast<unsigned>(patterns.size()), HS_MODE_BLOCK,
                             ChosenRuntime().platformKnown ? &ChosenRuntime().platform : nullptr,
                             &list->database, &error) != HS_SUCCESS) {
      const std::string why = error && error->message ? error->message : "unknown error";
      hs_free_compile_error(error);
      FailToBuild(why);
    }
    if (hs_alloc_scratch(list->database, &scratch_) != HS_SUCCESS) FailToBuild("no memory for the scratch space");
  }
  list_ = std::move(list);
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

void KeywordIndex::FindAll(std::string_view text, std::vector<Match>& out, std::size_t offset) const {
  if (list_->database == nullptr || text.empty()) return;
  const std::size_t first = out.size();
  // The matcher takes at most UINT_MAX bytes a call; a longer text is scanned in
  // overlapping pieces so that no occurrence is cut in two.
  const std::size_t piece = static_cast<std::size_t>(UINT_MAX) - list_->longest;
  std::size_t done = 0;
  while (true) {
    const std::size_t begin = done == 0 ? 0 : done - (list_->longest - 1);
    const std::size_t length = std::min(text.size() - begin, piece);
    ScanContext context{&out, &list_->lengths, offset + begin};
    const std::size_t before = out.size();
    if (ChosenRuntime().scan(list_->database, text.data() + begin, static_cast<unsigned>(length), 0, scratch_, OnMatch,
                &context) != HS_SUCCESS) {
      FailToBuild("the keyword scan failed");
    }
    if (begin != 0) {
      // Occurrences that ended inside the overlap were reported by the previous piece.
      out.erase(std::remove_if(out.begin() + static_cast<std::ptrdiff_t>(before), out.end(),
                               [&](const Match& m) { return m.end <= offset + done; }),
                out.end());
    }
    done = begin + length;
    if (done >= text.size()) break;
  }
  if (!std::is_sorted(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                      [](const Match& a, const Match& b) { return a.end < b.end; })) {
    std::stable_sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                     [](const Match& a, const Match& b) { return a.end < b.end; });
  }
}

}  // namespace quillmere
