// Plans and shards: a plan for another run or for files that changed since is refused
// naming what differs, shards cover the list once in neighbouring runs of about equal
// weight, and the shards of a plan together write the bytes of one run (through the
// plan's file, as separate processes take it).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <random>
#include <tuple>

#include "engine/ConversionRun.h"
#include "engine/EInOutError.h"
#include "engine/plan/PlanFile.h"
#include "engine/plan/RunPlan.h"
#include "tests/support/FolderContents.h"
#include "tests/support/RandomPage.h"
#include "tests/support/RecordingReporter.h"
#include "tests/support/TempFolder.h"

namespace quillmere {
namespace {

using support::FolderBytes;
using support::RecordingReporter;
using support::TempFolder;
using support::WriteFile;

TEST(RunPlanTest, ShardsCoverTheListOnceInNeighbouringRunsOfAboutEqualWeight) {
  std::mt19937 rng(9);
  for (int round = 0; round < 300; ++round) {
    RunPlan plan;
    const std::size_t count = rng() % 40;
    std::uint64_t total = 0, heaviest = 0;
    for (std::size_t i = 0; i < count; ++i) {
      // Mostly pages of a few kilobytes, sometimes empty or huge.
      const std::uint64_t size = rng() % 10 == 0 ? std::uint64_t{rng()} << 8 : rng() % 200000;
      plan.files.push_back({"f" + std::to_string(i), size, 0, {}});
      total += size + 4096;
      heaviest = std::max(heaviest, size + 4096);
    }
    const unsigned n = 1 + rng() % 12;
    std::size_t next = 0;
    for (unsigned k = 1; k <= n; ++k) {
      const ShardRange range = ShardOf(plan, k, n);
      ASSERT_EQ(range.first, next) << "shard " << k << " of " << n;
      ASSERT_LE(range.first, range.last);
      std::uint64_t weight = 0;
      for (std::size_t i = range.first; i < range.last; ++i) weight += plan.files[i].size + 4096;
      // Within one file of an even share.
      EXPECT_LE(weight, total / n + heaviest) << "shard " << k << " of " << n;
      next = range.last;
    }
    EXPECT_EQ(next, count);
  }
  // Equal files split evenly.
  RunPlan even;
  for (int i = 0; i < 12; ++i) even.files.push_back({"f", 1000, 0, {}});
  for (unsigned k = 1; k <= 4; ++k) EXPECT_EQ(ShardOf(even, k, 4).last - ShardOf(even, k, 4).first, 3u);
}

TEST(RunPlanTest, TheShardsOfAPlanWriteTheBytesOfOneRun) {
  std::mt19937 rng(21);
  for (const LinkingMode mode : {LinkingMode::kClassic, LinkingMode::kClean}) {
    for (int round = 0; round < 4; ++round) {
      TempFolder temp;
      for (const char* folder : {"src", "one", "shards"}) std::filesystem::create_directory(temp / folder);
      ConversionJob job;
      job.sourceFolder = temp / "src";
      job.options.mode = mode;
      job.options.onlyWithinBody = rng() % 2 == 0;
      job.options.maxPerKeyword = rng() % 3;
      job.keywords = support::RandomKeywords(rng, 8);
      job.urls = {"http://a/", "http://b/", "http://c/"};
      job.seed = static_cast<std::uint32_t>(rng());
      const std::size_t count = 1 + rng() % 25;
      for (std::size_t i = 0; i < count; ++i) {
        const std::string name = "page" + std::to_string(100 + i) + ".htm";
        WriteFile(temp / ("src/" + name), support::RandomPage(rng));
        job.fileNames.push_back(name);
      }
      SCOPED_TRACE(testing::Message() << "mode " << int(mode) << ", round " << round << ", " << count << " files");

      // The plan goes through its text, as it would between machines.
      const RunPlan plan = ParseRunPlan(FormatRunPlan(MakeRunPlan(job)));
      // Every shard of a clean run stamps the plan's batch, as the whole run does.
      ASSERT_EQ(plan.batch.empty(), mode != LinkingMode::kClean);

      RecordingReporter recorder;
      ConversionJob whole = job;
      whole.destinationFolder = temp / "one";
      whole.batch = plan.batch;
      ConversionRun(whole, recorder);

      const unsigned n = 1 + rng() % 5;
      for (unsigned k = 1; k <= n; ++k) {
        ConversionJob shard = job;
        shard.seed.reset();  // the plan brings its own
        shard.destinationFolder = temp / "shards";
        ApplyShard(plan, k, n, shard);
        ConversionRun(shard, recorder);
      }
      ASSERT_EQ(FolderBytes(temp / "shards"), FolderBytes(temp / "one")) << n << " shards";
    }
  }
}

TEST(RunPlanTest, APlanForAnotherRunOrForFilesThatChangedIsRefused) {
  TempFolder temp;
  std::filesystem::create_directory(temp / "src");
  ConversionJob job;
  job.sourceFolder = temp / "src";
  job.keywords = {"a", "b"};
  job.fileNames = {"a.htm", "b.htm", "c.htm"};
  job.options.onlyWithinBody = true;
  job.seed = 1;
  for (const std::string& name : job.fileNames) WriteFile(temp / ("src/" + name), "<body>a b</body>\n");
  const RunPlan plan = MakeRunPlan(job);
  ASSERT_EQ(plan.files.size(), 3u);
  {
    ConversionJob fits = job;
    ApplyShard(plan, 2, 3, fits);
    EXPECT_EQ(fits.fileNames, std::vector<std::string>{"b.htm"});
    EXPECT_EQ(fits.startStates, std::vector<std::uint32_t>{plan.files[1].state});
  }
  const auto later = [](const FileTime& t) { return FileTime{t.seconds + 1, t.nanoseconds}; };
  const std::vector<std::tuple<const char*, std::function<void(RunPlan&)>, const char*>> changes = {
      {"mode", [](RunPlan& p) { p.mode = LinkingMode::kClean; }, "mode"},
      {"keywords", [](RunPlan& p) { p.keywords = 3; }, "keywords"},
      {"body-only", [](RunPlan& p) { p.bodyOnly = false; }, "body"},
      {"a file more", [](RunPlan& p) { p.files.push_back({"d.htm", 1, 4, {}}); }, "4 files"},
      {"a file less", [](RunPlan& p) { p.files.pop_back(); }, "2 files"},
      {"another name", [](RunPlan& p) { p.files[1].name = "B.htm"; }, "B.htm"},
      {"another order", [](RunPlan& p) { std::swap(p.files[0], p.files[1]); }, "order"},
      // The first file that changed is named, whichever way it changed.
      {"another size", [](RunPlan& p) { p.files[1].size += 1, p.files[2].size += 1; }, "b.htm changed"},
      {"another time", [&](RunPlan& p) { p.files[2].modified = later(p.files[2].modified); }, "c.htm changed"},
  };
  for (const auto& [what, change, named] : changes) {
    RunPlan other = plan;
    change(other);
    ConversionJob refused = job;
    try {
      ApplyShard(other, 1, 1, refused);
      ADD_FAILURE() << "accepted: " << what;
    } catch (const EInOutError& error) {
      EXPECT_NE(std::string(error.what()).find(named), std::string::npos) << what << ": " << error.what();
    }
    EXPECT_EQ(refused.fileNames, job.fileNames) << what;
  }

  // A run that gives a batch of its own does not fit a plan of another.
  {
    RunPlan batched = plan;
    batched.batch = "b1";
    ConversionJob mine = job;
    mine.batch = "b2";
    EXPECT_THROW(ApplyShard(batched, 1, 1, mine), EInOutError);
    mine.batch.clear();
    ApplyShard(batched, 1, 1, mine);
    EXPECT_EQ(mine.batch, "b1");
  }

  // A page edited after the plan was made, to the same size: only the time tells. A
  // part that does not convert it is not concerned; one that does refuses.
  RunPlan timesOnly = plan;
  WriteFile(temp / "src/c.htm", "<body>b a</body>\n");
  const struct timespec times[2] = {{0, UTIME_OMIT}, {plan.files[2].modified.seconds + 5, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (temp / "src/c.htm").c_str(), times, 0), 0);
  ConversionJob first = job;
  EXPECT_NO_THROW(ApplyShard(plan, 1, 3, first));
  ConversionJob last = job;
  EXPECT_THROW(ApplyShard(plan, 3, 3, last), EInOutError);
  // The first version recorded no times: the same page passes there.
  timesOnly.timesKnown = false;
  ConversionJob old = job;
  EXPECT_NO_THROW(ApplyShard(timesOnly, 3, 3, old));
}

}  // namespace
}  // namespace quillmere
