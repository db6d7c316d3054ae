// Kept matchers: an index built through the cache finds exactly what a freshly compiled
// one finds, whatever state the kept file is in; a damaged, cut or foreign file is never
// used but written anew; the folder stays within its bound; and a folder that cannot be
// written costs nothing but the compile.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>
#include <set>

#include "engine/ConversionJob.h"
#include "engine/keywords/KeywordIndex.h"
#include "engine/keywords/MatcherCache.h"
#include "tests/support/TempFolder.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using support::ReadFile;
using support::TempFolder;
using support::WriteFile;

using Found = std::vector<std::tuple<std::size_t, std::size_t, std::uint32_t>>;

Found FindAll(const KeywordIndex& index, std::string_view text) {
  std::vector<KeywordIndex::Match> matches;
  index.FindAll(text, matches);
  Found found;
  for (const auto& m : matches) found.emplace_back(m.start, m.end, m.keyword);
  std::sort(found.begin(), found.end());
  return found;
}

// What `keywords` find in `text` through the cache in `folder`, beside what a compile
// without any cache finds.
void ExpectSameAsUncached(const std::string& folder, const std::vector<std::string>& keywords, bool ignoreCase,
                          std::string_view text, std::uint64_t maxBytes = MatcherCache::kDefaultMaxBytes) {
  const KeywordIndex fresh(keywords, ignoreCase);
  const MatcherCacheScope scope(folder, maxBytes);
  const KeywordIndex cached(keywords, ignoreCase);
  ASSERT_EQ(FindAll(cached, text), FindAll(fresh, text));
}

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder, ignored)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

const std::vector<std::string> kKeywords = {"garden", "seed", "see", "compost bin", "Raised Beds", "<a", "\0x"};
const std::string kText = "see the garden seeds <a href=x> by the compost bin; raised beds\0x";

TEST(MatcherCacheTest, AnIndexIsKeptOnceAndLoadedWithTheSameMatches) {
  TempFolder temp;
  const std::string folder = temp / "cache/quillmere";  // made with its parents
  for (const bool ignoreCase : {false, true}) {
    ExpectSameAsUncached(folder, kKeywords, ignoreCase, kText);  // compiled and kept
    ExpectSameAsUncached(folder, kKeywords, ignoreCase, kText);  // loaded
  }
  // One entry per distinct compile, and nothing half-written beside them.
  const std::vector<std::string> names = Entries(folder);
  ASSERT_EQ(names.size(), 2u);
  for (const std::string& name : names) EXPECT_EQ(name.size(), 64 + std::string(".hsdb").size()) << name;
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(MatcherCacheTest, RandomListsFindTheSameThroughTheCache) {
  TempFolder temp;
  std::mt19937 rng(11);
  const std::string alphabet("ab\0Ac<", 6);
  auto word = [&](std::size_t most) {
    std::string s(1 + rng() % most, 'a');
    for (char& c : s) c = alphabet[rng() % alphabet.size()];
    return s;
  };
  for (int round = 0; round < 40; ++round) {
    std::vector<std::string> keywords(1 + rng() % 12);
    for (std::string& k : keywords) k = word(4);
    std::string text;
    for (int i = 0; i < 20; ++i) text += word(6);
    const bool ignoreCase = rng() % 2 == 0;
    // Small lists share letters, so several rounds load an entry another round kept.
    ExpectSameAsUncached(temp.Path(), keywords, ignoreCase, text);
  }
}

TEST(MatcherCacheTest, EveryDifferenceTheCompileSeesIsAnotherEntry) {
  TempFolder temp;
  const std::vector<std::pair<std::vector<std::string>, bool>> lists = {
      {{"ab", "c"}, false},
      {{"a", "bc"}, false},    // the same bytes cut elsewhere
      {{"c", "ab"}, false},    // another order: other ids
      {{"ab", "c"}, true},     // ignoring case
      {{"ab", "c", "ab"}, false},  // a repeat compiles the same as the first list
      {{"", "ab", "c"}, false},    // so does an empty keyword
  };
  for (const auto& [keywords, ignoreCase] : lists) ExpectSameAsUncached(temp.Path(), keywords, ignoreCase, "abcab");
  EXPECT_EQ(Entries(temp.Path()).size(), 4u);
}

// Each kind of damage to the kept file, and a second list's entry put in its place.
struct Damage {
  const char* what;
  std::function<void(const std::string& entry, const std::string& other)> apply;
};

void FlipByteAt(const std::string& path, std::function<std::size_t(std::size_t)> where) {
  std::string bytes = ReadFile(path);
  bytes[where(bytes.size())] ^= 0x20;
  WriteFile(path, bytes);
}

void CutTo(const std::string& path, std::function<std::size_t(std::size_t)> length) {
  const std::string bytes = ReadFile(path);
  WriteFile(path, bytes.substr(0, length(bytes.size())));
}

// The name of the entry `keywords` make, found by keeping it in a folder of its own.
std::string EntryName(const std::vector<std::string>& keywords) {
  TempFolder alone;
  ExpectSameAsUncached(alone.Path(), keywords, false, "");
  const std::vector<std::string> names = Entries(alone.Path());
  return names.size() == 1 ? names[0] : "";
}

TEST(MatcherCacheTest, ADamagedCutOrForeignEntryIsNeverUsedButWrittenAnew) {
  constexpr std::size_t kHeader = 208;  // the header's size (engine/keywords/MatcherCache.cpp)
  const std::vector<Damage> damages = {
      {"emptied", [](auto& e, auto&) { CutTo(e, [](auto) { return 0; }); }},
      {"cut inside the header", [](auto& e, auto&) { CutTo(e, [](auto) { return 100; }); }},
      {"cut after the header", [](auto& e, auto&) { CutTo(e, [](auto) { return kHeader; }); }},
      {"cut in the payload", [](auto& e, auto&) { CutTo(e, [](auto n) { return (n + kHeader) / 2; }); }},
      {"last byte cut", [](auto& e, auto&) { CutTo(e, [](auto n) { return n - 1; }); }},
      {"a byte added", [](auto& e, auto&) { WriteFile(e, ReadFile(e) + "x"); }},
      {"magic", [](auto& e, auto&) { FlipByteAt(e, [](auto) { return 3; }); }},
      {"format version", [](auto& e, auto&) { FlipByteAt(e, [](auto) { return 16; }); }},
      {"header length", [](auto& e, auto&) { FlipByteAt(e, [](auto) { return 20; }); }},
      {"key", [](auto& e, auto&) { FlipByteAt(e, [](auto) { return 30; }); }},
      {"payload checksum", [](auto& e, auto&) { FlipByteAt(e, [](auto) { return 60; }); }},
      {"payload length", [](auto& e, auto&) { FlipByteAt(e, [](auto) { return 88; }); }},
      {"platform", [](auto& e, auto&) { FlipByteAt(e, [](auto) { return 100; }); }},
      {"library version", [](auto& e, auto&) { FlipByteAt(e, [](auto) { return 112; }); }},
      {"scan entry point", [](auto& e, auto&) { FlipByteAt(e, [](auto) { return 176; }); }},
      {"payload's first byte", [](auto& e, auto&) { FlipByteAt(e, [](auto) { return kHeader; }); }},
      {"payload's middle", [](auto& e, auto&) { FlipByteAt(e, [](auto n) { return (n + kHeader) / 2; }); }},
      {"payload's last byte", [](auto& e, auto&) { FlipByteAt(e, [](auto n) { return n - 1; }); }},
      {"random bytes", [](auto& e, auto&) {
         std::string bytes = ReadFile(e);
         std::mt19937 rng(3);
         for (char& c : bytes) c = static_cast<char>(rng());
         WriteFile(e, bytes);
       }},
      {"another list's entry", [](auto& e, auto& other) { fs::copy_file(other, e, fs::copy_options::overwrite_existing); }},
      {"a link to another list's entry", [](auto& e, auto& other) {
         fs::remove(e);
         fs::create_symlink(other, e);
       }},
  };
  const std::vector<std::string> otherKeywords = {"compost", "bin"};
  const std::string name = EntryName(kKeywords), otherName = EntryName(otherKeywords);
  ASSERT_NE(name, otherName);
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    TempFolder temp;
    ExpectSameAsUncached(temp.Path(), otherKeywords, false, kText);
    ExpectSameAsUncached(temp.Path(), kKeywords, false, kText);
    const std::string entry = temp / name, other = temp / otherName;
    const std::string intact = ReadFile(entry);
    damage.apply(entry, other);

    ExpectSameAsUncached(temp.Path(), kKeywords, false, kText);
    EXPECT_FALSE(fs::is_symlink(entry));
    EXPECT_TRUE(ReadFile(entry) == intact);  // written anew, exactly as the first time
    EXPECT_EQ(Entries(temp.Path()), (std::vector<std::string>{std::min(name, otherName), std::max(name, otherName)}));
  }
}

TEST(MatcherCacheTest, AFolderThatCannotBeWrittenCostsOnlyTheCompile) {
  TempFolder temp;
  WriteFile(temp / "file", "");
  const std::string folders[] = {temp / "file/quillmere", temp / "file", "relative/folder"};
  for (const std::string& folder : folders) {
    SCOPED_TRACE(folder);
    ExpectSameAsUncached(folder, kKeywords, false, kText);
  }
  // A folder standing at an entry's name is left alone.
  const std::vector<std::string> keywords = {"seed"};
  ExpectSameAsUncached(temp / "cache", keywords, false, kText);
  const std::string entry = temp / ("cache/" + Entries(temp / "cache")[0]);
  fs::remove(entry);
  fs::create_directory(entry);
  ExpectSameAsUncached(temp / "cache", keywords, false, kText);
  EXPECT_TRUE(fs::is_directory(entry));
}

TEST(MatcherCacheTest, TheFolderKeepsItsBoundLeastRecentlyUsedFirst) {
  const std::vector<std::vector<std::string>> lists = {{"one"}, {"two"}, {"three"}, {"four"}};
  std::vector<std::string> names;
  std::uintmax_t largest = 0;
  for (const auto& keywords : lists) {
    TempFolder alone;
    ExpectSameAsUncached(alone.Path(), keywords, false, "");
    names.push_back(Entries(alone.Path()).at(0));
    largest = std::max(largest, fs::file_size(alone / names.back()));
  }
  const std::uint64_t bound = 3 * largest + largest / 2;  // room for three entries, not four

  TempFolder temp;
  auto keep = [&](std::size_t list, int secondsAgo) {
    ExpectSameAsUncached(temp.Path(), lists[list], false, kText, bound);
    fs::last_write_time(temp / names[list], fs::file_time_type::clock::now() - std::chrono::seconds(secondsAgo));
  };
  keep(0, 400);
  keep(1, 300);
  keep(2, 200);
  EXPECT_EQ(Entries(temp.Path()).size(), 3u);
  // Loading "one" makes it the most recently used; a fourth entry then pushes out "two".
  ExpectSameAsUncached(temp.Path(), lists[0], false, kText, bound);
  ExpectSameAsUncached(temp.Path(), lists[3], false, kText, bound);
  std::vector<std::string> expected = {names[0], names[2], names[3]};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Entries(temp.Path()), expected);

  // An entry larger than the bound is not kept at all.
  TempFolder small;
  ExpectSameAsUncached(small.Path(), lists[0], false, kText, fs::file_size(temp / names[0]) - 1);
  EXPECT_TRUE(Entries(small.Path()).empty());
}

TEST(MatcherCacheTest, TemporaryFilesOfDeadWritersGoAfterADay) {
  TempFolder temp;
  WriteFile(temp / ".tmp-old", "x");
  WriteFile(temp / ".tmp-new", "x");
  fs::last_write_time(temp / ".tmp-old", fs::file_time_type::clock::now() - std::chrono::hours(25));
  ExpectSameAsUncached(temp.Path(), kKeywords, false, kText);
  const std::vector<std::string> names = Entries(temp.Path());
  EXPECT_EQ(std::count(names.begin(), names.end(), ".tmp-old"), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), ".tmp-new"), 1);  // perhaps another process writing
}

TEST(MatcherCacheTest, TheDefaultFolderFollowsTheEnvironment) {
  struct Restore {
    std::string xdg, home;
    bool hadXdg, hadHome;
    ~Restore() {
      hadXdg ? ::setenv("XDG_CACHE_HOME", xdg.c_str(), 1) : ::unsetenv("XDG_CACHE_HOME");
      hadHome ? ::setenv("HOME", home.c_str(), 1) : ::unsetenv("HOME");
    }
  } restore{std::getenv("XDG_CACHE_HOME") ? std::getenv("XDG_CACHE_HOME") : "",
            std::getenv("HOME") ? std::getenv("HOME") : "", std::getenv("XDG_CACHE_HOME") != nullptr,
            std::getenv("HOME") != nullptr};
  ::setenv("HOME", "/home/me", 1);
  ::setenv("XDG_CACHE_HOME", "/var/cache/me", 1);
  EXPECT_EQ(DefaultMatcherCacheFolder(), "/var/cache/me/quillmere");
  ::setenv("XDG_CACHE_HOME", "relative", 1);  // not absolute: ignored, as the base directory rules say
  EXPECT_EQ(DefaultMatcherCacheFolder(), "/home/me/.cache/quillmere");
  ::unsetenv("XDG_CACHE_HOME");
  EXPECT_EQ(DefaultMatcherCacheFolder(), "/home/me/.cache/quillmere");
  ::unsetenv("HOME");
  EXPECT_EQ(DefaultMatcherCacheFolder(), "");
}

}  // namespace
}  // namespace quillmere
