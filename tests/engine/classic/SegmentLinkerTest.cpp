// The segment linker's two ways of working, rewriting and the piece table, against the
// straightforward engine and against each other: the bytes, the generator's state, the
// links counted and recorded, and growth that stops at the memory room.

#include "engine/classic/SegmentLinker.h"

#include <gtest/gtest.h>

#include <new>
#include <optional>
#include <random>
#include <tuple>

#include "engine/classic/CountingLinkEvents.h"
#include "engine/classic/FileConverter.h"
#include "engine/run/LinkCounter.h"
#include "tests/support/RandomJob.h"
#include "tests/support/ReferenceEngine.h"

namespace quillmere {
namespace {

using support::Pick;

// Lines of words, tags, anchors and bytes of the link markup; now and then a long line,
// so that the usual limit moves a segment to the piece table halfway through.
std::string RandomText(std::mt19937& rng) {
  static const std::string pieces[] = {
      "kw ", "a", "b ", " ", "<a href=x>", "</a>", "<body>", "</body>", "<b>", "</b>", "<", ">", "=",
      "href", "target", "_blank", "u1", "\n", "\r\n", "blue widget", "<img alt=kw>", "\"", "window.status",
  };
  std::string text = rng() % 2 ? "<body>\n" : "";
  const int count = static_cast<int>(rng() % (rng() % 8 == 0 ? 3000 : 60));
  for (int i = 0; i < count; ++i) {
    const std::string& piece = Pick(rng, pieces);
    text += piece == "\n" && count > 100 ? " " : piece;
  }
  return text;
}

ConversionJob RandomJob(std::mt19937& rng) {
  // Words of the markup multiply the links; those holding "<" or ">" are also found
  // across the edges of the links.
  static const std::string keywordPool[] = {
      "kw", "kw", "a", "b", "href", "target", "_blank", "=", "<", ">", "u1", "", "kw kw", "<a", "</a>", "a>",
      "a ", "blue", "blue widget", "widget", " ", "\"", "onMouseOver", "status", "lank", "><", "=u1>", "k\rw",
  };
  static const std::string urlPool[] = {"u1", "u2 x", "a>b", "", "kw", "href", "<b>", "k\rw", "a<a>b"};
  return support::RandomClassicJob(rng, keywordPool, urlPool);
}

// Random lists of markup words can multiply a line without end. A first conversion within
// kSmallRoom picks the rounds worth comparing (the others throw std::bad_alloc); the
// ways compared then have kLargeRoom, more than any of them needs for those.
constexpr std::size_t kSmallRoom = std::size_t{4} << 20;
constexpr std::size_t kLargeRoom = std::size_t{64} << 20;

// How much a segment may be rewritten before it moves to the piece table: as
// SetRewriteLimit takes it, or unset for the usual limit.
using Limit = std::optional<std::pair<std::size_t, std::size_t>>;
const Limit kRewriteOnly = std::pair<std::size_t, std::size_t>{SIZE_MAX / 2, 0};
const Limit kPiecesAtOnce = std::pair<std::size_t, std::size_t>{0, 0};

// Converts `input` with the linker's rewrite limit set to `limit`.
std::string Convert(const std::string& input, const ConversionJob& job, std::uint32_t seed, const Limit& limit,
                    std::uint32_t* finalState = nullptr, std::size_t room = kLargeRoom) {
  SegmentLinker linker(job);
  if (limit) linker.SetRewriteLimit(limit->first, limit->second);
  RandomGenerator random(seed);
  FileConverter converter(linker);
  converter.SetMemoryRoom(room);
  converter.BeginFile();
  std::string out;
  converter.ConvertLines(input, random, out);
  if (finalState) *finalState = random.State();
  return out;
}

TEST(SegmentLinkerTest, EveryWayOfWorkingGivesTheReferencesBytes) {
  std::mt19937 rng(20261217);
  // Rewriting only; the piece table from the start; the usual limit; a move to the piece
  // table after the first keyword that reads the text, and after a few.
  const Limit limits[] = {kRewriteOnly, kPiecesAtOnce, std::nullopt, std::pair<std::size_t, std::size_t>{0, 1},
                          std::pair<std::size_t, std::size_t>{2, 0}};
  const int rounds = 2500;
  int compared = 0;
  for (int round = 0; round < rounds; ++round) {
    const ConversionJob job = RandomJob(rng);
    const std::string input = RandomText(rng);
    const std::uint32_t seed = static_cast<std::uint32_t>(rng());
    try {
      Convert(input, job, seed, kRewriteOnly, nullptr, kSmallRoom);
    } catch (const std::bad_alloc&) {
      continue;
    }
    ++compared;
    RandomGenerator referenceRandom(seed);
    const std::string expected = reference::ConvertText(input, job, referenceRandom);
    for (const Limit& limit : limits) {
      std::uint32_t state = 0;
      ASSERT_EQ(Convert(input, job, seed, limit, &state), expected)
          << "limit " << ::testing::PrintToString(limit) << "\ninput " << ::testing::PrintToString(input)
          << "\nkeywords " << ::testing::PrintToString(job.keywords) << "\nurls "
          << ::testing::PrintToString(job.urls) << "\nbody " << job.options.onlyWithinBody << " seed " << seed;
      ASSERT_EQ(state, referenceRandom.State());
    }
  }
  EXPECT_GT(compared, rounds * 9 / 10);
}

TEST(SegmentLinkerTest, LinesThatGrowManyTimesOverOnThePieceTable) {
  // The most common words of a site, several of them in the link markup: each is found
  // again inside the links of the ones before (where the tag check lets it through), so
  // the line ends up hundreds of times longer, with thousands of links in it.
  ConversionJob job;
  job.keywords = {"b", "a", "i", "span", "href", "p", "wiki", "class", "note", "h"};
  job.urls = {"https://example.org/topic/1.html", "https://example.org/wiki/2.html"};
  job.options.openInNewWindow = true;
  job.options.hideStatusLink = true;
  const std::string input =
      "<html><body>\nknowable patinas buckler <i>MB</i> Palestine pedagogy ant blackout <i>waving</i> teabag "
      "<b>thawed</b>\n<p><a href=\"/wiki/x\">old</a> a <span class=\"note\">wiki</span> page</p>\n</body></html>\n";
  RandomGenerator referenceRandom(5);
  const std::string expected = reference::ConvertText(input, job, referenceRandom);
  ASSERT_GT(expected.size(), 100 * input.size());
  std::uint32_t state = 0;
  for (const Limit& limit : {kPiecesAtOnce, Limit()}) {
    EXPECT_EQ(Convert(input, job, 5, limit, &state), expected);
    EXPECT_EQ(state, referenceRandom.State());
  }
}

TEST(SegmentLinkerTest, ASegmentThatGrewLongMovesToThePieceTableForKeywordsFoundInNoMarkup) {
  // The words of the markup rewrite a line of 2 KB to tens of KB; the usual limit then
  // moves it to the piece table (replaying those links) at the first of the many words
  // found in no markup. A line that is long from the start moves at once.
  ConversionJob job;
  job.keywords = {"a", "a", "href"};
  const std::string words[] = {"pear", "plum", "fig", "lime", "kiwi", "date", "sloe", "yuzu", "quince", "olive"};
  for (const std::string& word : words) job.keywords.push_back(word);
  job.keywords.push_back("a");
  job.urls = {"u1", "u2"};
  job.options.onlyWithinBody = false;
  std::mt19937 rng(3);
  for (const std::size_t length : {std::size_t{2} << 10, std::size_t{40} << 10}) {
    std::string input = "<body>\n<p>";
    while (input.size() < length) input += Pick(rng, words) + (rng() % 5 ? " a " : " <b>a</b> ");
    input += "</p>\n";
    RandomGenerator referenceRandom(9);
    const std::string expected = reference::ConvertText(input, job, referenceRandom);
    ASSERT_GT(expected.size(), 20 * length);
    for (const Limit& limit : {Limit(), kRewriteOnly}) {
      std::uint32_t state = 0;
      EXPECT_EQ(Convert(input, job, 9, limit, &state), expected);
      EXPECT_EQ(state, referenceRandom.State());
    }
  }
}

using LinkSeen = std::tuple<std::uint64_t, std::uint32_t, std::uint32_t, std::string>;

// Counts and records the links it hears of as a run does, and stops linking when asked.
class CountingEvents final : public CountingLinkEvents {
 public:
  using CountingLinkEvents::CountingLinkEvents;
  void BeforeKeyword() override {
    if (stop_) throw Stopped{};
  }
  struct Stopped {};
  bool stop_ = false;
};

// The links a conversion counted and recorded.
std::pair<LinkCounter::FileLinks, std::vector<LinkSeen>> Links(const std::string& input, const ConversionJob& job,
                                                               const Limit& limit, std::size_t room) {
  SegmentLinker linker(job);
  if (limit) linker.SetRewriteLimit(limit->first, limit->second);
  LinkCounter counter(job.keywords.size(), true);
  CountingEvents events(counter);
  RandomGenerator random(3);
  FileConverter converter(linker);
  converter.SetEvents(&events);
  converter.SetMemoryRoom(room);
  converter.BeginFile();
  std::string out;
  converter.ConvertLines(input, random, out);
  LinkCounter::FileLinks links = counter.TakeFile();
  std::vector<LinkSeen> seen;
  for (const LinkRecord& record : links.records) {
    seen.emplace_back(record.line, record.keyword, record.url, record.context);
  }
  return {std::move(links), std::move(seen)};
}

TEST(SegmentLinkerTest, LinksAreCountedAndRecordedAlikeEitherWay) {
  std::mt19937 rng(99);
  for (int round = 0; round < 600; ++round) {
    const ConversionJob job = RandomJob(rng);
    const std::string input = RandomText(rng);
    std::pair<LinkCounter::FileLinks, std::vector<LinkSeen>> rewritten;
    try {
      rewritten = Links(input, job, kRewriteOnly, kSmallRoom);
    } catch (const std::bad_alloc&) {
      continue;
    }
    const auto pieced = Links(input, job, kPiecesAtOnce, kLargeRoom);
    ASSERT_EQ(pieced.first.total, rewritten.first.total) << ::testing::PrintToString(input);
    ASSERT_EQ(pieced.first.perKeyword, rewritten.first.perKeyword);
    ASSERT_EQ(pieced.second, rewritten.second) << ::testing::PrintToString(input);
  }
}

TEST(SegmentLinkerTest, APieceTableThatWouldOutgrowItsRoomStopsBeforeIt) {
  ConversionJob job;
  job.keywords.assign(40, "href");  // each doubles the line: 2^40 links
  job.urls = {"u"};
  job.options.onlyWithinBody = false;
  for (const std::size_t room : {std::size_t{1} << 20, std::size_t{32} << 20}) {
    SegmentLinker linker(job);
    linker.SetRewriteLimit(0, 0);
    FileConverter converter(linker);
    converter.SetMemoryRoom(room);
    converter.BeginFile();
    RandomGenerator random(1);
    std::string out;
    EXPECT_THROW(converter.ConvertLines("href\n", random, out), std::bad_alloc);
    EXPECT_LE(converter.HeldBytes() + out.capacity(), room);
  }

  // Sixteen doublings fit: the same bytes as the reference.
  job.keywords.assign(16, "href");
  RandomGenerator referenceRandom(1);
  const std::string expected = reference::ConvertText("see href here\n", job, referenceRandom);
  SegmentLinker linker(job);
  linker.SetRewriteLimit(0, 0);
  FileConverter converter(linker);
  converter.SetMemoryRoom(std::size_t{64} << 20);
  converter.BeginFile();
  RandomGenerator random(1);
  std::string out;
  converter.ConvertLines("see href here\n", random, out);
  EXPECT_EQ(out, expected);
}

TEST(SegmentLinkerTest, ACancelIsHeardBetweenKeywordsOnThePieceTable) {
  ConversionJob job;
  job.keywords.assign(40, "href");
  job.options.onlyWithinBody = false;
  SegmentLinker linker(job);
  linker.SetRewriteLimit(0, 0);
  LinkCounter counter(job.keywords.size(), false);
  CountingEvents events(counter);
  linker.SetEvents(&events);
  events.stop_ = true;
  RandomGenerator random(1);
  std::string out;
  const std::uint32_t keyword = linker.Index().DistinctAt(0);
  EXPECT_THROW(linker.Link("href", std::span(&keyword, 1), random, out), CountingEvents::Stopped);
}

}  // namespace
}  // namespace quillmere
