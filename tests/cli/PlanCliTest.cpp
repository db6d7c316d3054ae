// quillmere-cli's kept matchers and plans, end to end: where the compiled list is kept
// and that keeping it changes no byte, and every way a plan or shard can be asked for
// wrongly. That shards together write a single run's tree is check-shards.sh's part.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "tests/support/FolderContents.h"
#include "tests/support/RunCli.h"
#include "tests/support/TempFolder.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using support::CliResult;
using support::ReadFile;
using support::RunCli;
using support::TempFolder;
using support::WriteFile;

class PlanCliTest : public ::testing::Test {
 protected:
  PlanCliTest() {
    for (const char* folder : {"src", "dst", "home"}) fs::create_directory(temp_ / folder);
    WriteFile(temp_ / "src/a.htm", "<body>\n<p>A cat and a dog.</p>\n</body>\n");
    WriteFile(temp_ / "src/b page.htm", "<body>dog cat dog</body>\n");
    WriteFile(temp_ / "src/c.txt", "<body>\ncat\n</body>\n");
    WriteFile(temp_ / "kw.txt", "cat\ndog\n");
    WriteFile(temp_ / "kw3.txt", "cat\ndog\nbird\n");
    WriteFile(temp_ / "urls.txt", "http://one/\nhttp://two/\n");
  }

  // quillmere-cli with its caches in `cache` (relative to the temporary folder).
  CliResult Run(const std::string& arguments, const std::string& cache = "cache") {
    return RunCli(temp_, temp_.Path(), arguments, "XDG_CACHE_HOME='" + temp_ / cache + "'");
  }

  std::map<std::string, std::string> Tree(const std::string& folder) const {
    return support::TreeBytes(temp_ / folder);
  }

  std::size_t Count(const std::string& folder) const {
    if (!fs::exists(temp_ / folder)) return 0;
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(temp_ / folder), fs::directory_iterator()));
  }

  TempFolder temp_;
};

TEST_F(PlanCliTest, TheCompiledListIsKeptAndLoadedWithoutChangingAByte) {
  // Each run writes to a folder of its own: replacing outputs would be warned about.
  int runs = 0;
  auto run = [&](const std::string& options, const std::string& cache = "cache") {
    const std::string destination = "out" + std::to_string(++runs);
    fs::create_directory(temp_ / destination);
    const CliResult result = Run(options + " --seed 3 -k kw.txt -u urls.txt src " + destination, cache);
    EXPECT_EQ(result.exitCode, 0) << options << "\n" << result.err;
    // A clean run ends by naming its batch.
    const bool clean = options.find("--mode clean") != std::string::npos;
    EXPECT_EQ(result.out, clean ? "Operation Accomplished!\nBatch: b1 (quillmere-cli --unlink --batch b1 takes its links out again)\n"
                                : "Operation Accomplished!\n")
        << options;
    EXPECT_EQ(result.err, "") << options;
    return Tree(destination);
  };
  const auto first = run("");
  EXPECT_EQ(Count("cache/quillmere"), 1u);
  EXPECT_EQ(run(""), first);  // loads it
  EXPECT_EQ(Count("cache/quillmere"), 1u);
  // Clean mode compiles the list for itself (case and all): a second entry.
  run("--mode clean --ignore-case --batch b1");
  EXPECT_EQ(Count("cache/quillmere"), 2u);

  // --no-cache neither reads nor writes one.
  EXPECT_EQ(run("--no-cache", "other"), first);
  EXPECT_FALSE(fs::exists(temp_ / "other"));

  // A cache folder that cannot be made costs nothing but the compile.
  WriteFile(temp_ / "blocked", "a file where the cache folder should be");
  EXPECT_EQ(run("", "blocked"), first);

  // Without XDG_CACHE_HOME, under the home folder.
  const CliResult home = RunCli(temp_, temp_.Path(), "--seed 3 -k kw.txt -u urls.txt src dst",
                                "env -u XDG_CACHE_HOME HOME='" + temp_ / "home" + "'");
  ASSERT_EQ(home.exitCode, 0) << home.err;
  EXPECT_EQ(Count("home/.cache/quillmere"), 1u);
}

TEST_F(PlanCliTest, AWrittenPlanConvertsNothingAndNamesEveryFile) {
  const CliResult result = Run("--seed 7 -k kw.txt -u urls.txt --write-plan plan.txt src dst");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "Plan written: 3 files, seed 7.\n");
  EXPECT_EQ(Count("dst"), 0u);
  const std::string plan = ReadFile(temp_ / "plan.txt");
  EXPECT_EQ(plan.substr(0, plan.find('\n')), "quillmere-plan 3 mode=classic keywords=2 body-only=yes seed=7");
  EXPECT_NE(plan.find(" a.htm\n"), std::string::npos);
  EXPECT_NE(plan.find(" b\\x20page.htm\n"), std::string::npos);
  EXPECT_EQ(std::count(plan.begin(), plan.end(), '\n'), 4);
}

TEST_F(PlanCliTest, PlansAndShardsAskedForWronglyAreUsageErrors) {
  ASSERT_EQ(Run("--seed 7 -k kw.txt -u urls.txt --write-plan plan.txt src dst").exitCode, 0);
  WriteFile(temp_ / "garbage.txt", "not a plan\n");
  fs::create_directory(temp_ / "more");
  fs::copy(temp_ / "src", temp_ / "more");
  WriteFile(temp_ / "more/d.htm", "<body>cat</body>\n");
  const char* cases[] = {
      "--shard 1/2 -k kw.txt src dst",                                  // a shard of no plan
      "--plan plan.txt --shard 0/2 -k kw.txt src dst",
      "--plan plan.txt --shard 3/2 -k kw.txt src dst",
      "--plan plan.txt --shard 1/0 -k kw.txt src dst",
      "--plan plan.txt --shard 1 -k kw.txt src dst",
      "--plan plan.txt --shard 1/2/3 -k kw.txt src dst",
      "--plan plan.txt --shard 01/2 -k kw.txt src dst",
      "--plan missing.txt -k kw.txt src dst",
      "--plan garbage.txt -k kw.txt src dst",
      "--write-plan p.txt --plan plan.txt -k kw.txt src dst",
      "--write-plan p.txt --shard 1/2 -k kw.txt src dst",
      "--write-plan p.txt --dry-run -k kw.txt src dst",
      "--plan plan.txt --mode clean -k kw.txt src dst",                 // another mode
      "--plan plan.txt -k kw3.txt src dst",                             // another list length
      "--plan plan.txt --no-body-only -k kw.txt src dst",              // another body setting
      "--plan plan.txt --seed 8 -k kw.txt src dst",                     // another seed
      "--plan plan.txt -k kw.txt more dst",                             // another file list
      "--plan plan.txt -k kw.txt -f '*.htm' src dst",                   // another filter
  };
  for (const char* arguments : cases) {
    const CliResult result = Run(arguments);
    EXPECT_EQ(result.exitCode, 2) << arguments << "\n" << result.err;
    EXPECT_EQ(result.err.rfind("quillmere-cli: ", 0), 0u) << arguments << "\n" << result.err;
    EXPECT_NE(result.err.find("Usage: quillmere-cli"), std::string::npos) << arguments;
    EXPECT_EQ(result.out, "") << arguments;
  }
  EXPECT_EQ(Count("dst"), 0u);
  EXPECT_FALSE(fs::exists(temp_ / "p.txt"));

  // The same seed as the plan's, and a shard count above the file count, are fine.
  const CliResult empty = Run("--plan plan.txt --seed 7 -k kw.txt -u urls.txt --shard 2/5 src dst");
  EXPECT_EQ(empty.exitCode, 0) << empty.err;
  EXPECT_EQ(empty.out, "Operation Accomplished!\n");
  EXPECT_EQ(Count("dst"), 0u);  // three small files in five shards: the second is empty

  // A page that changed after the plan was made is named, and nothing is converted.
  WriteFile(temp_ / "src/b page.htm", "<body>dog cat dog cat</body>\n");
  const CliResult changed = Run("--plan plan.txt -k kw.txt -u urls.txt src dst");
  EXPECT_EQ(changed.exitCode, 2) << changed.err;
  EXPECT_NE(changed.err.find("b\\x20page.htm changed since the plan was made"), std::string::npos) << changed.err;
  EXPECT_EQ(Count("dst"), 0u);
}

}  // namespace
}  // namespace quillmere
