// The engine's fast path against the straightforward conversion: the same input, keyword
// list, URL list, options and seed must give the same bytes and leave the generator in
// the same state.

#include <gtest/gtest.h>

#include <random>

#include "engine/classic/FileConverter.h"
#include "engine/classic/SegmentLinker.h"
#include "tests/support/RandomJob.h"
#include "tests/support/ReferenceEngine.h"

namespace quillmere {
namespace {

using support::Pick;

// Text made of pieces that stress the rules: tags in both cases, anchors opened and
// closed across lines, keywords, and bytes that look like inserted markup.
std::string RandomText(std::mt19937& rng) {
  static const std::string pieces[] = {
      "kw",  "kw ",  "a",     "b",      " ",      "<a href=x>", "</a>", "<A>",   "</A>", "<abbr>",
      "<body>", "<BODY class=p>", "</body>", "</BoDy>", "<b>", "</b>", "<", ">",  "=",    "href",
      "target", "_blank", "u1", "\n",   "\n",     "\r\n",       "\r",   "blue widget", "<img alt=kw>", "\"",
  };
  std::string text;
  const int count = static_cast<int>(rng() % 40);
  for (int i = 0; i < count; ++i) text += Pick(rng, pieces);
  if (rng() % 50 == 0) text += std::string("\x1a") + "after";
  return text;
}

ConversionJob RandomJob(std::mt19937& rng) {
  static const std::string keywordPool[] = {
      "kw", "kw", "k", "a", "b", "href", "target", "_blank", "=", "<", ">", "u1", "", "kw kw",
      "<a", "</a>", "a>", "blue", "blue widget", "widget", " ", "\"", "onMouseOver", "status", "lank",
  };
  static const std::string urlPool[] = {"u1", "u2 x", "a>b", "", "kw", "href", "<b>", "k\rw"};
  return support::RandomClassicJob(rng, keywordPool, urlPool);
}

void ExpectSameAsReference(const std::string& input, const ConversionJob& job, std::uint32_t seed) {
  RandomGenerator fastRandom(seed);
  RandomGenerator referenceRandom(seed);
  SegmentLinker linker(job);
  const std::string fast = ConvertText(input, linker, fastRandom);
  const std::string expected = reference::ConvertText(input, job, referenceRandom);
  ASSERT_EQ(fast, expected) << "input " << ::testing::PrintToString(input) << "\nkeywords "
                            << ::testing::PrintToString(job.keywords) << "\nurls "
                            << ::testing::PrintToString(job.urls) << "\nseed " << seed;
  ASSERT_EQ(fastRandom.State(), referenceRandom.State());

  // The cheap count that lets a later file start without converting this one first.
  std::string_view content = input;
  content = content.substr(0, content.find('\x1a'));
  FileConverter counter(linker);
  counter.BeginFile();
  RandomGenerator skipped(seed);
  skipped.Skip(counter.CountDrawingSegments(content) * job.keywords.size());
  ASSERT_EQ(skipped.State(), referenceRandom.State()) << "draw count of " << ::testing::PrintToString(input);
}

TEST(DifferentialTest, RandomSmallFilesGiveTheSameBytes) {
  std::mt19937 rng(20261215);
  for (int round = 0; round < 6000; ++round) {
    const ConversionJob job = RandomJob(rng);
    ExpectSameAsReference(RandomText(rng), job, static_cast<std::uint32_t>(rng()));
    if (HasFatalFailure()) return;
  }
}

TEST(DifferentialTest, LongListsWithNestedAndRepeatedKeywords) {
  // Keywords that are prefixes and repeats of each other, so later ones are found inside
  // the links of earlier ones, and a few that match the markup itself. (Markup-matching
  // keywords multiply the links, so only a handful of them are mixed in.)
  std::mt19937 rng(7);
  ConversionJob job;
  const std::string letters = "xyz";
  for (int i = 0; i < 120; ++i) {
    std::string keyword;
    const int length = 1 + static_cast<int>(rng() % 4);
    for (int j = 0; j < length; ++j) keyword += letters[rng() % letters.size()];
    job.keywords.push_back(keyword);
    if (i % 50 == 25) job.keywords.push_back(i % 100 == 25 ? "href=" : "a>x");
  }
  job.keywords.push_back("</a><a");
  job.urls = {"u", "x", "<a>", "y>z"};
  for (bool onlyWithinBody : {false, true}) {
    job.options.onlyWithinBody = onlyWithinBody;
    for (int round = 0; round < 6; ++round) {
      std::string input = "<body>\n";
      for (int line = 0; line < 3; ++line) {
        for (int i = 0; i < 12; ++i) input += letters[rng() % letters.size()];
        input += " <b>z</b> <a href=q>xy</a> yx\n";
      }
      ExpectSameAsReference(input, job, static_cast<std::uint32_t>(rng()));
      if (HasFatalFailure()) return;
    }
  }
}

TEST(DifferentialTest, LongLineWithManyOccurrences) {
  ConversionJob job;
  job.keywords = {"needle", "dle", "eed", "href"};
  job.urls = {"u1", "u2", "u3"};
  job.options.openInNewWindow = true;
  std::string input;
  for (int i = 0; i < 20000; ++i) input += (i % 7 == 0 ? "<a>needle</a>" : "hay needle ");
  ExpectSameAsReference(input, job, 99);
}

}  // namespace
}  // namespace quillmere
