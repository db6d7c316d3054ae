// The rows of a page's considered occurrences: the visible text around each, on one
// line, in whole characters; lines and columns.

#include "engine/clean/ConsideredOccurrences.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "engine/review/SuggestedRows.h"

namespace quillmere {
namespace {

std::vector<Suggestion> Rows(const std::string& page, const std::vector<std::string>& keywords,
                             std::vector<std::string>* wholeTextContexts = nullptr) {
  ConversionJob job;
  job.keywords = keywords;
  job.urls = {"/u"};
  job.options.mode = LinkingMode::kClean;
  job.options.maxPerKeyword = 0;
  CleanLinker linker(job);
  linker.ConsiderAll(true);
  std::string out;
  linker.Link(page, "page.html", 0, SIZE_MAX, out);
  if (wholeTextContexts) *wholeTextContexts = WholeTextContexts(page, linker);
  return ConsideredOccurrences(page, "page.htm", linker, job);
}

TEST(ConsideredOccurrencesTest, TheContextIsTheVisibleTextAroundOnOneLine) {
  const std::string e = "\xc3\xa9";  // é, two bytes
  const std::string before40 = std::string(10, 'x') + [&] { std::string s; for (int i = 0; i < 30; ++i) s += e; return s; }();
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"<p>Everything for the <b>kitchen</b> garden: seeds</p>", "Everything for the kitchen garden: seeds"},
      {"<ul><li>one</li><li>garden</li></ul>two", "one garden two"},
      {"caf&eacute; &amp; garden &lt;3", "caf\xc3\xa9 & garden <3"},
      {"a\r\n\t  garden\nb", "a garden b"},
      // Blanks inside long lines of plain text.
      {"one two  three   four\tfive six \n seven eight garden nine ten  eleven \t twelve thirteen fourteen",
       "ree four five six seven eight garden nine ten eleven twelve thirte"},
      // A comment parts nothing a reader sees.
      {"x<script>var garden = 1;</script>garden<!-- garden -->y", "x gardeny"},
      {"<h1>Title</h1>\n<p>garden</p><p>next</p>", "Title garden next"},
      {"<a href=/x>seen</a> garden", "seen garden"},
      // Inline elements join the words on either side, whatever the name's case; others,
      // with names short, long or holding digits, part them.
      {"x<SPAN>garden</Span>y<STRONG>z</strong>", "xgardenyz"},
      {"x<blockquote>garden</blockquote>y<h2>z</h2>", "x garden y z"},
      {"x<strongest>garden<spanx>y</spanx>", "x garden y"},
      // Thirty characters either side, never half of one.
      {before40 + " garden", [&] { std::string s; for (int i = 0; i < 29; ++i) s += e; return s + " garden"; }()},
      {"garden " + std::string(40, 'y'), "garden " + std::string(29, 'y')},
  };
  for (const auto& [page, context] : cases) {
    const std::vector<Suggestion> rows = Rows(page, {"garden"});
    ASSERT_FALSE(rows.empty()) << page;
    EXPECT_EQ(rows.back().context, context) << page;
  }
}

TEST(ConsideredOccurrencesTest, LinesAndColumnsCountCharacters) {
  const std::vector<Suggestion> rows =
      Rows("<p>garden</p>\n\xc3\xa9t\xc3\xa9 garden\r\n<b>\xe2\x80\x94</b> garden \xff garden", {"garden"});
  ASSERT_EQ(rows.size(), 4u);
  const std::vector<std::pair<std::uint64_t, std::uint64_t>> places = {{1, 4}, {2, 5}, {3, 10}, {3, 19}};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(std::make_pair(rows[i].line, rows[i].column), places[i]) << i;
    EXPECT_EQ(rows[i].found, "garden");
    EXPECT_EQ(rows[i].id, SuggestionId("page.htm", rows[i].start, rows[i].end, "garden"));
  }
  EXPECT_TRUE(rows[0].link);
  EXPECT_EQ(rows[0].url, "/u");
  EXPECT_NE(SuggestionId("page.htm", 1, 2, "a"), SuggestionId("page.htm", 1, 3, "a"));
  EXPECT_EQ(SuggestionId("page.htm", 1, 2, "a").size(), 17u);
  for (const auto& [hash, id] : {std::pair<std::uint64_t, std::string>{0x0123456789ABCDEFULL, "q0123456789abcdef"},
                                 {0xFEDCBA9876543210ULL, "qfedcba9876543210"}, {0, "q0000000000000000"}}) {
    char written[kSuggestionIdSize];
    FormatSuggestionId(hash, written);
    EXPECT_EQ(std::string(written, sizeof written), id);
  }
}

// The contexts are made from the visible text near the occurrences only; they must be
// those of the whole text, also where occurrences lie far apart, after long blanks or
// many references (which shrink the text made before an occurrence), stray UTF-8
// continuation bytes, or tags that part the text.
TEST(ConsideredOccurrencesTest, ContextsNearTheOccurrencesAreThoseOfTheWholeText) {
  const std::vector<std::string> pieces = {
      "garden", "garden", "seed", "word ", "words and more words ", " ", "   ", "\n\t\n", "&amp;", "&eacute;",
      "&#233;", "&nosuch;", "&", "\xc3\xa9", "\x80", "\x80\x80\x80", "\xe2\x80\x94", "\xff", "<b>", "</b>",
      "<p>", "</p>", "<br>", "<td>", "<!-- c -->", "<a href=/x>", "</a>", "<code>", "</code>", "<script>x</script>",
  };
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    std::string page;
    const int count = 20 + static_cast<int>(random() % 400);
    for (int i = 0; i < count; ++i) {
      const std::uint32_t draw = random() % 100;
      if (draw < 3) {
        // A long stretch without occurrences: text, blanks, references or stray bytes.
        const std::string filler[] = {"lorem ipsum dolor ", std::string(1, ' '), "&amp;", "\x80", "<p>x</p>\n"};
        const std::string& one = filler[random() % 5];
        for (std::uint32_t n = 10 + random() % 400; n > 0; --n) page += one;
      } else {
        page += pieces[random() % pieces.size()];
      }
    }
    std::vector<std::string> whole;
    const std::vector<Suggestion> rows = Rows(page, {"garden", "seed"}, &whole);
    ASSERT_EQ(rows.size(), whole.size());
    for (std::size_t i = 0; i < rows.size(); ++i) ASSERT_EQ(rows[i].context, whole[i]) << round << " " << i;
  }
}

}  // namespace
}  // namespace quillmere
