#include "engine/classic/LineScanner.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillmere {
namespace {

// Every keyword links to "u": with one URL every draw picks it.
ConversionJob Job(std::vector<std::string> keywords, bool onlyWithinBody) {
  ConversionJob job;
  job.keywords = std::move(keywords);
  job.urls = {"u"};
  job.options.onlyWithinBody = onlyWithinBody;
  return job;
}

// Scans `lines` as one file and returns the output lines.
std::vector<std::string> ScanFile(const std::vector<std::string>& lines, const ConversionJob& job) {
  SegmentLinker linker(job);
  RandomGenerator random(1);
  ScanState state;
  std::vector<std::string> out;
  for (const std::string& line : lines) out.push_back(ScanLine(line, state, linker, random));
  return out;
}

const std::string kLink = "<a   href=u>kw</a>";

TEST(LineScannerTest, AnchorsAreCopiedAndOnlyPlainTextIsLinked) {
  const ConversionJob job = Job({"kw"}, false);
  struct Case {
    std::string line, expected;
  } cases[] = {
      {"kw <a href=x>kw</a> kw", kLink + " <a href=x>kw</a> " + kLink},
      {"kw <A HREF=x>kw</A> kw", kLink + " <A HREF=x>kw</A> " + kLink},      // tags in any case
      {"<abbr>kw</abbr> kw</a> kw", "<abbr>kw</abbr> kw</a> " + kLink},    // "<a" opens at <abbr>
      {"kw</a> kw <a>kw</a>", kLink + "</a> " + kLink + " <a>kw</a>"},      // stray "</a>" is plain text
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScanFile({c.line}, job), std::vector<std::string>{c.expected}) << c.line;
  }
}

TEST(LineScannerTest, AnchorOpenAcrossLinesIsNeverLinked) {
  const ConversionJob job = Job({"kw"}, false);
  EXPECT_EQ(ScanFile({"kw <a href=x>kw", "kw", "kw", "kw</a>kw <b>", "kw"}, job),
            (std::vector<std::string>{kLink + " <a href=x>kw", "kw", "kw",
                                      // the anchor closed first ends its round; the text
                                      // after it is cut and linked in the next
                                      "kw</a>" + kLink + " <b>", kLink}));
  // "<address>" opens an anchor that only a later "</a>" closes.
  EXPECT_EQ(ScanFile({"<address>kw", "kw</a> kw"}, job),
            (std::vector<std::string>{"<address>kw", "kw</a> " + kLink}));
}

TEST(LineScannerTest, BodyModeLinksOnlyFromTheBodyLineToTheLineBeforeItsEnd) {
  const ConversionJob job = Job({"kw"}, true);
  EXPECT_EQ(ScanFile({"<p>kw</p>", "<p>kw <BODY>kw</p>", "<p>kw</p>", "<p>kw</BODY>", "<p>kw</p>"}, job),
            (std::vector<std::string>{"<p>kw</p>", "<p>" + kLink + " <BODY>" + kLink + "</p>",
                                      "<p>" + kLink + "</p>", "<p>kw</BODY>", "<p>kw</p>"}));
  // A line with both tags turns the body on; the next line is tested for "</body" again.
  EXPECT_EQ(ScanFile({"<body></body><b>kw</b>", "<b>kw</b>", "</body><b>kw</b>", "<b>kw</b>"}, job),
            (std::vector<std::string>{"<body></body><b>" + kLink + "</b>", "<b>" + kLink + "</b>",
                                      "</body><b>kw</b>", "<b>kw</b>"}));
  // A file without <body> gets no links in body mode, and every plain text without it.
  EXPECT_EQ(ScanFile({"<b>kw</b>"}, job), std::vector<std::string>{"<b>kw</b>"});
  EXPECT_EQ(ScanFile({"plain kw"}, Job({"kw"}, false)), std::vector<std::string>{"plain " + kLink});
}

TEST(LineScannerTest, OneUrlIsDrawnPerKeywordForEveryNonEmptyEligibleSegment) {
  ConversionJob job;
  job.keywords = {"x", "y", "z"};
  job.urls = {"u0", "u1"};
  SegmentLinker linker(job);
  RandomGenerator random(7);
  ScanState state;
  // From seed 7 the first draws over two URLs are 0, 1, 0, so "y" links to u1. The plain
  // segments "y " and " b" draw three times each; the anchor segment draws nothing, and
  // neither does the empty plain segment before the anchor on the second line.
  EXPECT_EQ(ScanLine("y <a>x</a> b", state, linker, random), "<a   href=u1>y</a> <a>x</a> b");
  EXPECT_EQ(random.State(), [] {
    RandomGenerator expected(7);
    for (int i = 0; i < 6; ++i) expected.Draw(2);
    return expected.State();
  }());
  const std::uint32_t before = random.State();
  EXPECT_EQ(ScanLine("<a>x</a>", state, linker, random), "<a>x</a>");
  EXPECT_EQ(random.State(), before);

  // With no URLs at all, links get an empty address.
  job.urls.clear();
  SegmentLinker noUrls(job);
  EXPECT_EQ(ScanLine("z", state, noUrls, random), "<a   href=>z</a>");
}

}  // namespace
}  // namespace quillmere
