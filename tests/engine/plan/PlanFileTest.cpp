// The plan's file: a plan reads back as written whatever the names hold, in printable
// lines; the format is the documented one (and earlier versions still read); a bad
// plan is refused with its line.

#include "engine/plan/PlanFile.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/EInOutError.h"

namespace quillmere {
namespace {

std::string RandomPart(std::mt19937& rng) {
  // Any byte but "/" and NUL, with the awkward ones often; "." and ".." are no names.
  static const std::string kAwkward = " \n\r\t\\x%#\xff\xc3\xa9\x7f\x01.";
  std::string name(1 + rng() % 12, 'a');
  do {
    for (char& c : name) {
      do {
        c = rng() % 3 == 0 ? kAwkward[rng() % kAwkward.size()] : static_cast<char>(rng());
      } while (c == '/' || c == '\0');
    }
  } while (name == "." || name == "..");
  return name;
}

// A name, or a tree run's path of a few of them.
std::string RandomName(std::mt19937& rng) {
  std::string name = RandomPart(rng);
  for (std::size_t folders = rng() % 3; folders > 0; --folders) name = RandomPart(rng) + "/" + name;
  return name;
}

TEST(PlanFileTest, APlanReadsBackAsWrittenWithPrintableLinesWhateverTheNames) {
  std::mt19937 rng(5);
  for (int round = 0; round < 200; ++round) {
    RunPlan plan;
    plan.mode = static_cast<LinkingMode>(rng() % 3);
    plan.keywords = rng() % 100000;
    plan.bodyOnly = rng() % 2 == 0;
    plan.seed = static_cast<std::uint32_t>(rng());
    for (std::size_t i = rng() % 6; i > 0; --i) {
      // Times before 1970 and far after it too.
      const FileTime modified{static_cast<std::int64_t>(static_cast<std::int32_t>(rng())) << (rng() % 30),
                              static_cast<std::uint32_t>(rng() % 1000000000)};
      plan.files.push_back({RandomName(rng), std::uint64_t{rng()} << (rng() % 32), static_cast<std::uint32_t>(rng()), modified});
    }
    const std::string text = FormatRunPlan(plan);
    // Fields are cut at single blanks and lines at LF; nothing else but "!" to "~".
    for (const char c : text) ASSERT_TRUE(c == ' ' || c == '\n' || (c > ' ' && c < '\x7f')) << int(c);
    ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(plan.files.size() + 1));
    const RunPlan back = ParseRunPlan(text);
    EXPECT_EQ(back.mode, plan.mode);
    EXPECT_EQ(back.keywords, plan.keywords);
    EXPECT_EQ(back.bodyOnly, plan.bodyOnly);
    EXPECT_EQ(back.seed, plan.seed);
    ASSERT_EQ(back.files, plan.files) << text;
  }
}

TEST(PlanFileTest, TheFormatIsTheDocumentedOne) {
  RunPlan plan;
  plan.keywords = 3;
  plan.bodyOnly = true;
  plan.seed = 7;
  plan.files = {{"index.htm", 1200, 7, {1700000000, 5}}, {"new page\n\xe9t\xc3\xa9\\.htm", 0, 4294967295u, {-3, 999999999}}};
  const std::string text =
      "quillmere-plan 3 mode=classic keywords=3 body-only=yes seed=7\n"
      "7 1200 1700000000.000000005 index.htm\n"
      "4294967295 0 -3.999999999 new\\x20page\\x0a\\xe9t\\xc3\\xa9\\x5c.htm\n";
  EXPECT_EQ(FormatRunPlan(plan), text);
  EXPECT_TRUE(ParseRunPlan(text).timesKnown);

  // A plan of the second version, before site maps, reads the same.
  std::string second = text;
  second.replace(15, 1, "2");
  EXPECT_EQ(ParseRunPlan(second).files, plan.files);

  // A plan of the first version, without times, still reads; only sizes can be checked.
  const RunPlan first = ParseRunPlan(
      "quillmere-plan 1 mode=classic keywords=3 body-only=yes seed=7\n"
      "7 1200 index.htm\n");
  EXPECT_FALSE(first.timesKnown);
  EXPECT_EQ(first.files, (std::vector<PlannedFile>{{"index.htm", 1200, 7, {}}}));

  // A clean run's plan names the batch every shard stamps: version 3.
  plan.mode = LinkingMode::kClean;
  plan.batch = "20261216T151000Z-s7";
  const std::string clean = FormatRunPlan(plan);
  EXPECT_EQ(clean.substr(0, clean.find('\n')),
            "quillmere-plan 3 mode=clean keywords=3 body-only=yes seed=7 batch=20261216T151000Z-s7");
  EXPECT_EQ(ParseRunPlan(clean).batch, plan.batch);
  EXPECT_EQ(ParseRunPlan(clean).files, plan.files);
}

TEST(PlanFileTest, ABadPlanIsRefusedSayingWhere) {
  const std::string header = "quillmere-plan 1 mode=clean keywords=2 body-only=no seed=1\n";
  const std::string timed = "quillmere-plan 2 mode=clean keywords=2 body-only=no seed=1\n";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "empty"},
      {"some text\n", "not a plan file"},
      {"quillmere-plan 4 mode=clean keywords=2 body-only=no seed=1\n", "version \"4\""},
      {"quillmere-plan 3 mode=clean keywords=2 body-only=no seed=1 batch=\n", "line 1"},
      {"quillmere-plan 3 mode=clean keywords=2 body-only=no seed=1 batch=a/b\n", "batch id"},
      {"quillmere-plan 1 mode=clean keywords=2 body-only=no\n", "line 1"},
      {"quillmere-plan 1 mode=fancy keywords=2 body-only=no seed=1\n", "unknown mode"},
      {"quillmere-plan 1 mode=clean keywords=-2 body-only=no seed=1\n", "line 1"},
      {"quillmere-plan 1 mode=clean keywords=2 body-only=maybe seed=1\n", "line 1"},
      {"quillmere-plan 1 mode=clean keywords=2 body-only=no seed=4294967296\n", "line 1"},
      {"quillmere-plan 1 mode=clean keywords=2 body-only=no seed=1 more=1\n", "line 1"},
      {header + "1 10 a.htm", "cut short"},
      {header + "1 10 a.htm\n4294967296 10 b.htm\n", "line 3"},
      {header + "01 10 a.htm\n", "line 2"},
      {header + "1 -10 a.htm\n", "line 2"},
      {header + "1 10\n", "line 2"},
      {header + "1 10 \n", "line 2"},
      {header + "1 10 a b.htm\n", "line 2"},
      {header + "1 10 a\\x2.htm\n", "line 2"},
      {header + "1 10 a\\xA9.htm\n", "line 2"},
      {header + "1 10 /a.htm\n", "line 2"},  // a path leaves the source folder, or names no file
      {header + "1 10 a//b.htm\n", "line 2"},
      {header + "1 10 ../a.htm\n", "line 2"},
      {header + "1 10 a/./b.htm\n", "line 2"},
      {header + "1 10 a/\n", "line 2"},
      {header + "1 10 a\\x2f..\\x2fb.htm\n", "line 2"},
      {header + "1 10 .\n", "line 2"},
      {header + "1 10 a\\x00b.htm\n", "line 2"},  // a NUL
      {header + "1 10 a.htm\r\n", "line 2"},
      {header + "\n", "line 2"},
      // The modification time of version 2.
      {timed + "1 10 a.htm\n", "line 2"},
      {timed + "1 10 5 a.htm\n", "line 2"},
      {timed + "1 10 5.12345678 a.htm\n", "line 2"},
      {timed + "1 10 5.1234567890 a.htm\n", "line 2"},
      {timed + "1 10 -0.000000000 a.htm\n", "line 2"},
      {timed + "1 10 +5.000000000 a.htm\n", "line 2"},
      {timed + "1 10 5.00000000x a.htm\n", "line 2"},
      {timed + "1 10 9223372036854775808.000000000 a.htm\n", "line 2"},
  };
  for (const auto& [text, expected] : cases) {
    try {
      ParseRunPlan(text);
      ADD_FAILURE() << "accepted: " << text;
    } catch (const EInOutError& error) {
      EXPECT_NE(std::string(error.what()).find(expected), std::string::npos) << text << " -> " << error.what();
    }
  }
}

}  // namespace
}  // namespace quillmere
