#include "engine/classic/TagFinder.h"

#include <gtest/gtest.h>

namespace quillmere {
namespace {

std::string Kinds(std::string_view text) {
  std::vector<Tag> tags;
  FindTags(text, tags, 100);
  std::string out;
  for (const Tag& tag : tags) {
    static const char* const names[] = {"A", "/A", "B", "/B"};
    out += std::string(names[tag.kind]) + "@" + std::to_string(tag.at - 100) + " ";
  }
  return out;
}

TEST(TagFinderTest, FindsTheFourTagsInAnyCase) {
  const struct {
    std::string text;
    std::string tags;
  } cases[] = {
      {"", ""},
      {"no tags", ""},
      {"<a href=x>t</a>", "A@0 /A@11 "},
      {"<A><ABBR></A>", "A@0 A@3 /A@9 "},
      {"<body><BODY class=x></Body></BODY", "B@0 B@6 /B@20 /B@27 "},
      {"</a </ab> </a", ""},          // "</a>" needs its ">"
      {"<bod <b <bodyx>", "B@8 "},    // "<body" is a prefix test, like a search for it
      {"x<", ""},                     // a "<" at the very end
      {"<<a", "A@1 "},
      {"< a>", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Kinds(c.text), c.tags) << c.text;
}

}  // namespace
}  // namespace quillmere
