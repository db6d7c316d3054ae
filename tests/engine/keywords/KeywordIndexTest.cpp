// The keyword index must report every occurrence of every keyword, wherever the text
// lies in memory: the linker trusts it to say where links may go.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <tuple>

#include "engine/keywords/KeywordIndex.h"

namespace quillmere {
namespace {

using Found = std::vector<std::tuple<std::size_t, std::size_t, std::string>>;

// The index names a keyword by number, and distinct turns that number back into text. This holds
// only if the list has no duplicates and no empty entries, as those get no number of their own and
// would shift the ones after them.
Found WithIndex(const KeywordIndex& index, const std::vector<std::string>& distinct, std::string_view text) {
  std::vector<KeywordIndex::Match> matches;
  index.FindAll(text, matches);
  Found found;
  for (const auto& m : matches) found.emplace_back(m.end, m.start, distinct[m.keyword]);
  // Sorted on both sides, so the comparison does not depend on the order in which matches are
  // reported.
  std::sort(found.begin(), found.end());
  return found;
}

// The plain search that the index is measured against. It moves on by one byte after a hit, not by
// the keyword's length, so overlapping occurrences count: "]]" is found twice in "]]]".
Found WithFind(const std::vector<std::string>& distinct, std::string_view text) {
  Found found;
  for (const std::string& keyword : distinct) {
    for (auto at = text.find(keyword); at != std::string_view::npos; at = text.find(keyword, at + 1)) {
      found.emplace_back(at + keyword.size(), at, keyword);
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

TEST(KeywordIndexTest, FindsEveryOccurrenceAtEveryBufferAlignment) {
  // A case one of the library's runtimes got wrong at most alignments.
  const std::vector<std::string> keywords = {"onMouseOver", "u1"};
  const std::string text =
      "</b></b></body>></A></A><BODY class=p><=</a><img alt=kw>targeta><b>\"</BoDy><b><body> kw\n"
      "</A>\"</A>u1bhref\r\n";
  const KeywordIndex index(keywords);
  // The largest shift is 63, so the 128 spare bytes leave room for the text at every shift.
  auto buffer = std::make_unique<char[]>(text.size() + 128);
  // 64 neighbouring start addresses cover every alignment up to 64 bytes, wherever the allocation
  // itself begins.
  for (std::size_t shift = 0; shift < 64; ++shift) {
    std::memcpy(buffer.get() + shift, text.data(), text.size());
    const std::string_view placed(buffer.get() + shift, text.size());
    ASSERT_EQ(WithIndex(index, keywords, placed), WithFind(keywords, placed)) << "shift " << shift;
  }
}

TEST(KeywordIndexTest, FindsAnOccurrenceOtherRuntimesOfTheLibraryMiss) {
  const std::vector<std::string> keywords = {"=\x03\x02h]]]]]]]]", "]]", "]]]]]]"};
  // The length is given because the text begins with NUL bytes, at which a plain literal would
  // end. Its last two bytes are the one occurrence to find: "]]" from 17 to 19.
  const std::string text("\0\0\0\xff\xff\xfd\xff\xff ref=x\nkw]]", 19);
  const KeywordIndex index(keywords);
  EXPECT_EQ(WithIndex(index, keywords, text), WithFind(keywords, text));
}

TEST(KeywordIndexTest, AgreesWithPlainSearchOnRandomListsAndTexts) {
  // Many pieces lie inside others, such as "k" in "lank" and "lank" in "_blank", so keywords often
  // overlap or end at the same byte.
  static const std::string pieces[] = {
      "kw", "a", "b", " ", "<a href=x>", "</a>", "<A>", "<body>", "</BoDy>", "<", ">", "=", "href",
      "target", "_blank", "u1", "\n", "\r\n", "blue widget", "onMouseOver", "status", "lank", "k",
      std::string(1, '\0'), std::string("\0\0x", 3),  // the library refuses patterns that begin with NUL
  };
  // A fixed seed, and remainders instead of library distributions, give the same rounds on each
  // run and platform.
  std::mt19937 rng(99);
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::string> keywords;
    const int count = 1 + static_cast<int>(rng() % 8);
    for (int i = 0; i < count; ++i) {
      std::string keyword = pieces[rng() % std::size(pieces)];
      if (rng() % 3 == 0) keyword += pieces[rng() % std::size(pieces)];
      // Duplicates are left out because WithIndex needs keyword numbers that match positions in
      // this list.
      if (std::find(keywords.begin(), keywords.end(), keyword) == keywords.end()) keywords.push_back(keyword);
    }
    std::string text;
    const int length = static_cast<int>(rng() % 80);
    for (int i = 0; i < length; ++i) text += pieces[rng() % std::size(pieces)];
    const KeywordIndex index(keywords);
    ASSERT_EQ(WithIndex(index, keywords, text), WithFind(keywords, text))
        << "text " << ::testing::PrintToString(text) << "\nkeywords " << ::testing::PrintToString(keywords);
  }
}

TEST(KeywordIndexTest, EqualKeywordsShareAnEntryAndEmptyOnesAreLeftOut) {
  const KeywordIndex index({"cat", "", "dog", "cat"});
  EXPECT_EQ(index.DistinctCount(), 2u);
  // Positions refer to the list as it was passed in. The empty entry has no number but still takes
  // up place 1, so the second "cat" is at 3.
  EXPECT_EQ(std::vector<std::uint32_t>(index.Positions(0).begin(), index.Positions(0).end()),
            (std::vector<std::uint32_t>{0, 3}));
  EXPECT_EQ(index.LongestKeyword(), 3u);
  std::vector<KeywordIndex::Match> matches;
  // The last argument is added to both ends of a match: "dog" lies at 2 to 5 in this text and is
  // reported as 12 to 15, with the end just past its last byte.
  index.FindAll("a dog", matches, 10);
  ASSERT_EQ(matches.size(), 1u);
  EXPECT_EQ(matches[0].start, 12u);
  EXPECT_EQ(matches[0].end, 15u);
}

}  // namespace
}  // namespace quillmere
