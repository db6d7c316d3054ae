#include <gtest/gtest.h>

#include "sources/FileMask.h"

namespace quillmere {
namespace {

using Masks = std::vector<std::string>;

TEST(FileMaskTest, FilterIsCutAtEverySemicolonAndKeptAsTyped) {
  const struct {
    std::string filter;
    Masks masks;
  } cases[] = {
      {"*.htm;*.html;*.txt;*.php", {"*.htm", "*.html", "*.txt", "*.php"}},
      {"*.htm; *.html;*.txt;*.php", {"*.htm", " *.html", "*.txt", "*.php"}},
      {"*.htm;", {"*.htm", ""}},
      {"", {""}},
      {";", {"", ""}},
      {"*.HTM;*.htm", {"*.HTM", "*.htm"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitMasks(c.filter), c.masks) << c.filter;
}

TEST(FileMaskTest, WildcardsAndCaseFolding) {
  const struct {
    std::string name;
    std::string mask;
    bool matches;
  } cases[] = {
      {"index.htm", "*.htm", true},
      {"INDEX.HTM", "*.htm", true},  // letter case is ignored
      {"index.htm", "*.HTM", true},
      {"index.html", "*.htm", false},  // no short-name tricks: ".html" is not ".htm"
      {".htm", "*.htm", true},
      {"a.htm", "?.htm", true},
      {"ab.htm", "?.htm", false},
      {"\xC3\xA9.htm", "?.htm", true},   // "?" takes a whole UTF-8 character
      {"\xC3\x89.htm", "\xC3\xA9.htm", false},  // no case folding beyond ASCII
      {"a.htm", " *.htm", false},        // a blank in the mask is a blank
      {" a.htm", " *.htm", true},
      {"[a].htm", "[a].htm", true},      // "[" and "\" are plain bytes
      {"a.htm", "[a].htm", false},
      {"a\\b", "a\\b", true},
      {"anything", "*", true},
      {"", "*", true},
      {"x", "", false},                  // an empty mask matches nothing
      {"abcabcabd", "*abc*abd", true},
      {"abcabcabe", "*abc*abd", false},
      {"page.php.bak", "*.php", false},
      {"page.php.bak", "*.php*", true},
      // "?" over a three-byte sequence would end the name early; a later start fits.
      {"\xff\xf7\x9f" "At\xfc\xb1\xb4", "*?\xb4", true},
      {"\xfc\xb1\xb4" "A", "*?*\xb4" "A", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchesMask(c.name, c.mask), c.matches) << '"' << c.name << "\" with \"" << c.mask << '"';
  }
}

TEST(FileMaskTest, ManyStarsOnALongNameStillGetAnAnswer) {
  // Stars are not searched by trying every split, which would take exponential time.
  const std::string name(5000, 'a');
  EXPECT_FALSE(MatchesMask(name, "*a*a*a*a*a*a*a*a*a*a*b"));
}

}  // namespace
}  // namespace quillmere
