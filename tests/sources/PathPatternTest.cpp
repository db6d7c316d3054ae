// The exclude patterns, case by case: what stays within a folder name, what crosses
// folders, and what matches only itself.

#include <gtest/gtest.h>

#include "sources/PathPattern.h"

namespace quillmere {
namespace {

TEST(PathPatternTest, MatchesByTheRules) {
  struct Case {
    const char* path;
    const char* pattern;
    bool matches;
  };
  const Case cases[] = {
      {"drafts", "drafts", true},
      {"blog/drafts", "drafts", false},  // a pattern is a whole path from the source folder
      {"Drafts", "drafts", false},       // folders differ by case
      {"drafts", "/drafts/", true},
      {"drafts", "", false},
      {"blog/2024", "blog/*", true},
      {"blog/2024/old", "blog/*", false},  // "*" stays within one folder name
      {"blog/2024/old", "blog/**", true},
      {"blog", "blog/**", false},
      {"old", "**/old", true},  // "**/" may stand for no folder at all
      {"a/b/c/old", "**/old", true},
      {"a/b/cold", "**/old", false},
      {"a/old/b", "**/old/**", true},
      {"2024", "20??", true},
      {"20/4", "20?4", false},  // "?" is no "/"
      {"caf\xc3\xa9", "caf?", true},  // one character, not one byte
      {"a[b]", "a[b]", true},
      {"ab", "a[b]", false},
      {"x/y", "*/*", true},
      {"x", "*/*", false},
      {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*a*a*a*a*a*c", false},  // no backtracking blow-up
  };
  for (const Case& c : cases) EXPECT_EQ(MatchesPathPattern(c.path, c.pattern), c.matches) << c.path << " " << c.pattern;
}

}  // namespace
}  // namespace quillmere
