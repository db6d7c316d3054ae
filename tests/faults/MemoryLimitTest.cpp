// A run whose lines outgrow memory, through quillmere-cli: it must end with its message
// and exit status 1 well before its memory budget is passed (the child's peak resident
// memory is measured), never be killed, and lose nothing, even converting in place.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/FolderContents.h"
#include "tests/support/RunCli.h"
#include "tests/support/TempFolder.h"

namespace quillmere {
namespace {

using support::FolderContents;
using support::ReadFile;
using support::TempFolder;
using support::WriteFile;

struct CliRun {
  int exitCode;  // -1 when the program did not exit normally (a signal killed it)
  std::string err;
  long peakKb;   // the child's largest resident set
};

// Runs quillmere-cli with `arguments` in `workDir`, with the address space or data
// limit `resource` set to `limit` when `limit` is not zero.
CliRun RunCliMeasured(const TempFolder& temp, const std::string& workDir, const std::vector<std::string>& arguments,
                      int resource = RLIMIT_DATA, rlim_t limit = 0) {
  const std::string errPath = temp / "stderr";
  const pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(workDir.c_str()) != 0) ::_exit(125);
    const int out = ::open("/dev/null", O_WRONLY);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(125);
    if (limit != 0) {
      const rlimit value{limit, limit};
      if (::setrlimit(resource, &value) != 0) ::_exit(125);
    }
    std::vector<char*> argv{const_cast<char*>(QUILLMERE_CLI)};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(QUILLMERE_CLI, argv.data());
    ::_exit(126);
  }
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(errPath), usage.ru_maxrss};
}

constexpr long kMiB = 1 << 20;

class MemoryLimitTest : public ::testing::Test {
 protected:
  MemoryLimitTest() {
    std::filesystem::create_directory(site);
    // A small page and words of the link markup: each keyword is found again inside
    // the links made for the earlier ones, so the line doubles (or more) per keyword.
    WriteFile(site + "/page.htm", page);
    std::string keywords;
    const char* words[] = {"href", "target", "a", "blank", "example", "com"};
    for (int i = 0; i < 60; ++i) keywords += std::string(words[i % 6]) + "\n";
    WriteFile(temp / "keywords.txt", keywords);
    WriteFile(temp / "urls.txt", "http://example.com/page\n");
  }
  // In place, so that a failure must leave the source itself alone.
  std::vector<std::string> Arguments(std::vector<std::string> extra) const {
    std::vector<std::string> arguments = {"--seed", "7", "--no-html", "-k", "keywords.txt", "-u", "urls.txt"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    arguments.insert(arguments.end(), {"site", "site"});
    return arguments;
  }
  // What the run says when the page does not fit, with where it happened.
  std::string NotEnoughMemory() const {
    return "Not enough memory to convert page.htm. (converting " + std::filesystem::canonical(site).string() +
           "/page.htm)\n";
  }
  void ExpectNothingLost() const {
    EXPECT_EQ(FolderContents(site), std::set<std::string>{"page.htm"}) << "a temporary file was left";
    EXPECT_EQ(ReadFile(site + "/page.htm"), page);
  }

  TempFolder temp;
  const std::string site = temp / "site";
  const std::string page = "<html><body>\n<p>Read the href and target notes.</p>\n</body></html>\n";
};

TEST_F(MemoryLimitTest, AnExplicitLimitEndsTheRunWithTheMessageBeforeItIsPassed) {
  const CliRun run = RunCliMeasured(temp, temp.Path(), Arguments({"--memory-limit", "64M"}));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(support::WithoutWarnings(run.err), NotEnoughMemory());
#if !defined(__SANITIZE_ADDRESS__)  // its shadow memory and quarantine count as resident
  EXPECT_LT(run.peakKb * 1024, 64 * kMiB);
#endif
  ExpectNothingLost();
}

// The budget a run takes by itself follows what the process may have: under a data
// limit of 1 GB it is half of that, so the run ends with the message well before the
// allocator would give up (which would show as a peak near 1 GB).
TEST_F(MemoryLimitTest, WithoutALimitTheMachinesOwnLimitsDecide) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a sanitizer's shadow memory does not fit under a data limit";
#endif
  const CliRun run = RunCliMeasured(temp, temp.Path(), Arguments({}), RLIMIT_DATA, 1024 * kMiB);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(support::WithoutWarnings(run.err), NotEnoughMemory());
  EXPECT_LT(run.peakKb * 1024, 600 * kMiB);
  ExpectNothingLost();
}

// The same on this machine as it is, with no limit at all: the budget is half of its
// free memory, so this takes a while (about 40 s and 9 GB on a 24 GB machine) and runs
// only when asked for (--gtest_also_run_disabled_tests).
TEST_F(MemoryLimitTest, DISABLED_OnTheWholeMachineTheRunEndsWithTheMessageNotAKill) {
  const CliRun run = RunCliMeasured(temp, temp.Path(), Arguments({}));
  EXPECT_EQ(run.exitCode, 1) << "-1: killed";
  EXPECT_EQ(support::WithoutWarnings(run.err), NotEnoughMemory());
  ExpectNothingLost();
}

// Lines that grow many times over are written out as they are made: a page whose output
// is many times the limit (some 3,000 lines of 17 KB each, from one read of the page)
// converts within it, to the bytes a run without a limit writes.
TEST_F(MemoryLimitTest, OutputManyTimesTheLimitIsWrittenAsItIsMade) {
  std::string lines = "<html><body>\n";
  for (int i = 0; i < 3000; ++i) lines += "<p>Read the href and target notes.</p>\n";
  lines += "</body></html>\n";
  WriteFile(site + "/page.htm", lines);
  WriteFile(temp / "keywords.txt", "href\ntarget\na\nblank\nexample\ncom\nhref\ntarget\n");
  std::filesystem::create_directory(temp / "limited");
  std::filesystem::create_directory(temp / "unlimited");
  const std::vector<std::string> common = {"--seed", "7", "--no-html", "-k", "keywords.txt", "-u", "urls.txt"};
  std::vector<std::string> arguments = common;
  arguments.insert(arguments.end(), {"--memory-limit", "64M", "site", "limited"});
  const CliRun limited = RunCliMeasured(temp, temp.Path(), arguments);
  EXPECT_EQ(limited.exitCode, 0) << limited.err;
#if !defined(__SANITIZE_ADDRESS__)
  EXPECT_LT(limited.peakKb * 1024, 64 * kMiB);
#endif
  arguments = common;
  arguments.insert(arguments.end(), {"site", "unlimited"});
  ASSERT_EQ(RunCliMeasured(temp, temp.Path(), arguments).exitCode, 0);
  const std::string output = ReadFile(temp / "limited/page.htm");
  EXPECT_GT(output.size(), std::size_t{40} * kMiB);
  EXPECT_TRUE(output == ReadFile(temp / "unlimited/page.htm"));
}

TEST_F(MemoryLimitTest, AKeywordListLargerThanTheLimitIsRefusedUpFront) {
  std::string keywords;
  for (int i = 0; i < 100000; ++i) keywords += "keyword" + std::to_string(i) + "\n";
  WriteFile(temp / "keywords.txt", keywords);
  const CliRun run = RunCliMeasured(temp, temp.Path(), Arguments({"--memory-limit", "64M"}));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(support::WithoutWarnings(run.err).rfind("Cannot prepare the keyword list: ", 0), 0u) << run.err;
#if !defined(__SANITIZE_ADDRESS__)
  EXPECT_LT(run.peakKb * 1024, 64 * kMiB);
#endif
  ExpectNothingLost();
}

TEST_F(MemoryLimitTest, LimitsAreSizesOrAUsageError) {
  WriteFile(temp / "keywords.txt", "href\n");
  for (const char* bad : {"", "0", "12X", "1.5G", "-5M", "5 M", "99999999999999999999"}) {
    const CliRun run = RunCliMeasured(temp, temp.Path(), Arguments({"--memory-limit", bad}));
    EXPECT_EQ(run.exitCode, 2) << "\"" << bad << "\"";
    EXPECT_NE(run.err.find("--memory-limit"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Usage:"), std::string::npos) << run.err;
    ExpectNothingLost();
  }
  for (const char* good : {"512M", "1g", "100000000"}) {
    const CliRun run = RunCliMeasured(temp, temp.Path(), Arguments({"--memory-limit", good}));
    EXPECT_EQ(run.exitCode, 0) << good << ": " << run.err;
  }
}

}  // namespace
}  // namespace quillmere
