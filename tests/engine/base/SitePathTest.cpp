// Addresses between the files of a site tree, both ways: the address one page writes
// for another, and the file an address names; every address written names its file.

#include "engine/base/SitePath.h"

#include <gtest/gtest.h>

namespace quillmere {
namespace {

// Each row is checked in both directions: the address written from one file to another must match
// exactly, and reading it back from the same file must give the target. Addresses that can be read
// but would be written differently belong in the next test.
TEST(SitePathTest, AddressesBetweenPages) {
  const struct {
    const char* from;
    const char* to;
    // Folders are compared by whole name, so a/b.html to ab/c.html still climbs with "../".
    // Escapes go byte by byte: "é" is C3 A9 in UTF-8 and becomes "%C3%A9".
    const char* address;
  } cases[] = {
      {"index.html", "about.html", "about.html"},
      {"index.html", "docs/guide/install.html", "docs/guide/install.html"},
      {"docs/guide/install.html", "index.html", "../../index.html"},
      {"docs/guide/install.html", "docs/api/x.html", "../api/x.html"},
      {"docs/guide/install.html", "docs/guide/other.html", "other.html"},
      {"blog/2024/post.html", "blog/index.html", "../index.html"},
      {"a/b.html", "ab/c.html", "../ab/c.html"},
      {"index.html", "our offers?.html", "our%20offers%3F.html"},
      {"index.html", "c:d#e%f&g'h.html", "c%3Ad%23e%25f%26g%27h.html"},
      {"x.html", "caf\xc3\xa9/men\xc3\xbc.html", "caf%C3%A9/men%C3%BC.html"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RelativeAddress(c.from, c.to), c.address) << c.from << " -> " << c.to;
    EXPECT_EQ(SiteFileOf(c.address, c.from), std::optional<std::string>(c.to)) << c.from << " -> " << c.to;
  }
}

TEST(SitePathTest, TheFileAnAddressNames) {
  const std::optional<std::string> none;
  const struct {
    // A query or fragment is dropped, and with no path left the address names the page itself.
    // Escapes are decoded before dots are resolved, so "%2E%2E/" climbs like "../".
    const char* address;
    const char* from;
    // Empty when the address climbs above the root, as "../../x.html" does from a/b.html, or names
    // another host or scheme.
    std::optional<std::string> file;
  } cases[] = {
      {"x.html?q=1#top", "a/b.html", "a/x.html"},
      {"./x.html", "a/b.html", "a/x.html"},
      {"../x.html", "a/b.html", "x.html"},
      {"/c/x.html", "a/b.html", "c/x.html"},
      {"  x.html ", "b.html", "x.html"},
      {"#top", "a/b.html", "a/b.html"},
      {"?q", "a/b.html", "a/b.html"},
      {"./", "a/b.html", "a/index.html"},
      {"..", "a/b.html", "index.html"},
      {"guide/", "a/b.html", "a/guide/index.html"},
      {"/", "a/b.html", "index.html"},
      {"%2E%2E/x.html", "a/b.html", "x.html"},
      {"../../x.html", "a/b.html", none},
      {"https://example.com/x.html", "b.html", none},
      {"mailto:me@example.com", "b.html", none},
      {"//example.com/x.html", "b.html", none},
      {"a\\b.html", "b.html", none},
      {"a%2Fb.html", "b.html", none},
      {"a%00b.html", "b.html", none},
  };
  for (const auto& c : cases) EXPECT_EQ(SiteFileOf(c.address, c.from), c.file) << c.address;
}

}  // namespace
}  // namespace quillmere
