#include "engine/keywords/KeywordLinker.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/support/LiteralLinker.h"

namespace quillmere {
namespace {

ConversionOptions Options(bool hideStatus, bool newWindow, bool onlyWithinBody) {
  ConversionOptions options;
  options.hideStatusLink = hideStatus;
  options.openInNewWindow = newWindow;
  options.onlyWithinBody = onlyWithinBody;
  return options;
}

std::string Linked(std::string segment, std::string_view keyword, std::string_view url,
                   const ConversionOptions& options) {
  InsertKeywordLinks(segment, keyword, url, options);
  return segment;
}

TEST(KeywordLinkerTest, MarkupForEachCombinationOfAttributes) {
  const std::string status = "onMouseOver=\"window.status=''; return true;\"";
  ASSERT_EQ(status.size(), 44u);
  ASSERT_EQ(kStatusAttribute, status);
  struct Case {
    bool hide, newWindow;
    std::string expected;
  } cases[] = {
      {false, false, "buy cheap <a   href=u>widgets</a>"},
      {false, true, "buy cheap <a  target=_blank href=u>widgets</a>"},
      {true, false, "buy cheap <a " + status + "  href=u>widgets</a>"},
      {true, true, "buy cheap <a " + status + " target=_blank href=u>widgets</a>"},
  };
  for (const Case& c : cases) {
    const ConversionOptions options = Options(c.hide, c.newWindow, false);
    EXPECT_EQ(Linked("buy cheap widgets", "widgets", "u", options), c.expected);
    EXPECT_EQ(LinkMarkupLength(7, 1, options), c.expected.size() - 10);
  }
}

TEST(KeywordLinkerTest, LinksEveryOccurrenceFoundOutsideBodyMode) {
  const ConversionOptions plain = Options(false, false, false);
  struct Case {
    std::string segment, keyword, expected;
  } cases[] = {
      {"buy widgets", "", "buy widgets"},            // empty keyword links nothing
      {"buy widgets", "gadget", "buy widgets"},      // absent keyword
      {"", "kw", ""},                                // empty segment
      {"a widget", "Widget", "a widget"},            // case matters
      {"concatenate", "cat", "con<a   href=u>cat</a>enate"},      // no word boundary
      {"widgets", "widget", "<a   href=u>widget</a>s"},
      {"<p>kw kw</p>", "kw", "<p><a   href=u>kw</a> <a   href=u>kw</a></p>"},
      // The search resumes one byte after the link, so a touching second one is skipped.
      {"<p>kwkw</p>", "kw", "<p><a   href=u>kw</a>kw</p>"},
      {"kwxkw", "kw", "<a   href=u>kw</a>x<a   href=u>kw</a>"},
      // Without body mode, tags are not special.
      {"<img alt=kw>", "kw", "<img alt=<a   href=u>kw</a>>"},
      {"text kw", "kw", "text <a   href=u>kw</a>"},
      {"aaaa", "aa", "<a   href=u>aa</a>aa"},  // the byte after a link is never a match start
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Linked(c.segment, c.keyword, "u", plain), c.expected) << c.segment << " / " << c.keyword;
  }
}

TEST(KeywordLinkerTest, BodyModeSkipsTagsAndStopsWhereNoTagFollows) {
  const ConversionOptions body = Options(false, false, true);
  struct Case {
    std::string segment, expected;
  } cases[] = {
      {"<img alt=kw>", "<img alt=kw>"},          // inside a tag
      {"kw>", "kw>"},                            // tail of a tag begun earlier
      {"<b>kw</b>", "<b><a   href=u>kw</a></b>"},
      {"text kw", "text kw"},                    // no "<" or ">" from here on
      {"<b>x</b> kw and kw", "<b>x</b> <a   href=u>kw</a> and kw"},
      {"<img alt=kw", "<img alt=kw"},            // tag not closed on this line
      {"kw <b>", "<a   href=u>kw</a> <b>"},      // before the next tag: linked
      {"<p>kw kw</p>", "<p><a   href=u>kw</a> <a   href=u>kw</a></p>"},
      {"<i alt=kw>kw</i>", "<i alt=kw><a   href=u>kw</a></i>"},  // skips the tag, then links
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Linked(c.segment, "kw", "u", body), c.expected) << c.segment;
  }
}

TEST(KeywordLinkerTest, LaterKeywordIsFoundInsideAnEarlierLink) {
  for (bool onlyWithinBody : {false, true}) {
    const ConversionOptions options = Options(false, false, onlyWithinBody);
    std::string segment = "<p>a blue widget</p>";
    InsertKeywordLinks(segment, "blue widget", "u1", options);
    InsertKeywordLinks(segment, "blue", "u2", options);
    EXPECT_EQ(segment, "<p>a <a   href=u1><a   href=u2>blue</a> widget</a></p>");
  }
  // Without body mode even the attributes of an earlier link are matched.
  std::string segment = "x";
  InsertKeywordLinks(segment, "x", "u", Options(false, false, false));
  InsertKeywordLinks(segment, "href", "v", Options(false, false, false));
  EXPECT_EQ(segment, "<a   <a   href=v>href</a>=u>x</a>");
}

TEST(KeywordLinkerTest, UrlIsWrittenUnchanged) {
  EXPECT_EQ(Linked("kw", "kw", "a b>\"c", Options(false, false, false)), "<a   href=a b>\"c>kw</a>");
  EXPECT_EQ(Linked("kw", "kw", "", Options(false, false, false)), "<a   href=>kw</a>");
}

TEST(KeywordLinkerTest, AgreesWithTheStepByStepLinkerOnRandomSegments) {
  std::mt19937 rng(12345);
  const std::string alphabet = "ab<>/ ";
  const std::string keywords[] = {"a", "ab", "b a", "<", ">", "a>", "<a", "href", "=", "aa"};
  for (int round = 0; round < 20000; ++round) {
    std::string segment;
    const int length = static_cast<int>(rng() % 24);
    for (int i = 0; i < length; ++i) segment += alphabet[rng() % alphabet.size()];
    const ConversionOptions options = Options(rng() % 2, rng() % 2, rng() % 2);
    std::string fast = segment;
    std::string literal = segment;
    // Several keywords in a row, as the line scanner calls them, so later calls also
    // see markup from earlier ones.
    for (int call = 0; call < 3; ++call) {
      const std::string& keyword = keywords[rng() % std::size(keywords)];
      const std::string url = call == 1 ? "a>b" : "u";
      InsertKeywordLinks(fast, keyword, url, options);
      support::LiteralInsertKeywordLinks(literal, keyword, url, options);
      ASSERT_EQ(fast, literal) << "segment \"" << segment << "\" keyword \"" << keyword << "\"";
    }
  }
}

}  // namespace
}  // namespace quillmere
