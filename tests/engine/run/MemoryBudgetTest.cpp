// The memory budget of a run: how it is decided, and that everything that grows with the
// input stays inside it, failing with a message instead, without changing a byte of what
// fits.

#include "engine/base/Growth.h"
#include "engine/run/MemoryBudget.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <new>
#include <random>
#include <set>

#include "engine/ConversionRun.h"
#include "engine/EInOutError.h"
#include "tests/support/FolderContents.h"
#include "tests/support/RecordingReporter.h"
#include "tests/support/ReferenceEngine.h"
#include "tests/support/TempFolder.h"

namespace quillmere {
namespace {

using support::ReadFile;
using support::TempFolder;
using support::WriteFile;

constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr std::size_t kGiB = std::size_t{1} << 30;

TEST(MemoryBudgetTest, HalfOfTheLeastRoomTheMachineLeavesAndNeverBelowTheFloor) {
  const std::uint64_t g = kGiB;
  const struct {
    MachineMemory machine;
    std::size_t budget;
  } cases[] = {
      {{}, kMinimumRunMemory},                                        // nothing known
      {{10 * g, {}, {}, {}}, 5 * kGiB},                               // MemAvailable alone
      {{10 * g, 2 * g, {}, {}}, 1 * kGiB},                            // a control group
      {{10 * g, {}, 3 * g, {}}, 3 * kGiB / 2},                        // RLIMIT_AS
      {{10 * g, {}, {}, 1 * g}, kGiB / 2},                            // RLIMIT_DATA
      {{10 * g, 4 * g, 3 * g, 2 * g}, 1 * kGiB},                      // the least counts
      {{{}, 6 * g, {}, {}}, 3 * kGiB},                                // no /proc/meminfo
      {{100 * kMiB, {}, {}, {}}, kMinimumRunMemory},                  // the floor
      {{10 * g, 0, {}, {}}, kMinimumRunMemory},                       // a group already full
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BudgetFrom(c.machine), c.budget)
        << "available " << c.machine.available.value_or(0) << " group " << c.machine.groupRoom.value_or(0)
        << " address " << c.machine.addressRoom.value_or(0) << " data " << c.machine.dataRoom.value_or(0);
  }
}

TEST(MemoryBudgetTest, TheJobsLimitWinsAndTheMachinesIsReadFromItsLimits) {
  ConversionJob job;
  job.memoryLimit = 3 * kMiB;
  EXPECT_EQ(RunMemoryBudget(job), 3 * kMiB);

  job.memoryLimit.reset();
  const MachineMemory machine = CurrentMachineMemory();
  ASSERT_TRUE(machine.available) << "no MemAvailable in /proc/meminfo";
  EXPECT_GE(RunMemoryBudget(job), kMinimumRunMemory);
  EXPECT_LE(RunMemoryBudget(job), std::max<std::uint64_t>(*machine.available, kMinimumRunMemory));

  // The address-space and data limits of the process are read: a child under 1 GB of
  // each gets at most half of it.
  for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const rlimit limit{kGiB, kGiB};
      ::setrlimit(resource, &limit);
      const std::size_t budget = RunMemoryBudget(job);
      ::_exit(budget <= kGiB / 2 && budget >= kMinimumRunMemory ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "resource " << resource;
  }
}

TEST(MemoryBudgetTest, TextGrowsGeometricallyWithinItsRoomOrNotAtAll) {
  std::string text;
  ReserveWithin(text, 1000, 10000);
  EXPECT_GE(text.capacity(), 1000u);
  // Doubling where the room allows it, less where it does not, never past it counting
  // the old storage that lives until the move is done.
  const std::size_t before = text.capacity();
  ReserveWithin(text, before + 1, 10 * before);
  EXPECT_GE(text.capacity(), 2 * before);
  const std::size_t doubled = text.capacity();
  ReserveWithin(text, doubled + 1, doubled + doubled + 10);
  EXPECT_GE(text.capacity(), doubled + 1);
  EXPECT_LE(text.capacity() + doubled, doubled + doubled + 10);
  const std::size_t last = text.capacity();
  EXPECT_THROW(ReserveWithin(text, last + 1, 2 * last), std::bad_alloc);
  EXPECT_EQ(text.capacity(), last);
  ReserveWithin(text, last, 0);  // has the room already: no check at all
}

using support::FolderContents;
using support::RecordingReporter;

// Resident memory of this process now, in KB.
long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

struct ChildRun {
  std::string error;  // the run's error message, "" when it finished
  long grownKb;       // peak resident memory of the child beyond this process's at the fork
};

// Runs the job in a child process, so that its peak memory can be measured alone.
ChildRun RunInChild(const ConversionJob& job) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return {"pipe failed", 0};
  const long before = ResidentKb();
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeFds[0]);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // Should the budget fail, the allocator gives up at 2 GB rather than the machine.
    const rlimit safetyNet{2ul << 30, 2ul << 30};
    ::setrlimit(RLIMIT_AS, &safetyNet);
#endif
    std::string message;
    try {
      RecordingReporter reporter;
      ConversionRun(job, reporter);
    } catch (const std::exception& e) {
      message = e.what();
    }
    if (!message.empty() && ::write(pipeFds[1], message.data(), message.size()) < 0) ::_exit(2);
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  std::string message;
  char buffer[256];
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) message.append(buffer, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {"child ended with status " + std::to_string(status), 0};
  return {message, usage.ru_maxrss - before};
}

class MemoryLimitRunTest : public ::testing::Test {
 protected:
  MemoryLimitRunTest() {
    job.sourceFolder = source.Path();
    job.destinationFolder = dest.Path();
    job.urls = {"http://example.com/a"};
    job.options.openInNewWindow = true;
    job.options.hideStatusLink = true;
    job.seed = 7;
    job.memoryLimit = 64 * kMiB;
  }
  // What the run writes for `name`, by the straightforward engine.
  std::string Expected(const std::string& name) const {
    RandomGenerator random(*job.seed);
    return reference::ConvertText(ReadFile(source / name), job, random);
  }
  TempFolder source;
  TempFolder dest;
  ConversionJob job;
};

// Every way the input can make memory grow ends the run with the message before the
// budget is passed, leaves no temporary file behind and keeps the file finished before.
TEST_F(MemoryLimitRunTest, WhatGrowsWithTheInputStopsBeforeTheBudget) {
  const std::string megabytes8(8 * kMiB, 'a');
  const struct {
    const char* what;
    std::string page;
    std::vector<std::string> keywords;
    bool onlyWithinBody;
  } cases[] = {
      // Each "href" is linked inside every earlier link too: the line doubles 40 times.
      {"a line that doubles per keyword", "<body>\nhref\n</body>\n", std::vector<std::string>(40, "href"), false},
      {"the same on a line with a lone CR", "<body>\nhr\ref href\n</body>\n", std::vector<std::string>(40, "href"),
       false},
      // Keywords holding ">" take the path that rescans around each new link.
      {"a line that grows through rescans", "href>\n", {"href", ">", "href", ">", "href", ">", "href", ">", "href",
                                                       ">", "href", ">", "href", ">", "href", ">", "href", ">"},
       false},
      {"a line with no end", std::string(48 * kMiB, 'x'), {"kw"}, true},
      {"a line of tags", [] {
         std::string s;
         for (int i = 0; i < 4 << 20; ++i) s += "<a";
         return s;
       }(), {"kw"}, true},
      {"a line of overlapping occurrences", megabytes8, {"a", "aa", "aaa", "aaaa"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(source / "before.htm", "xyz\n");  // nothing to link: the reference stays small
    WriteFile(source / "page.htm", c.page);
    job.fileNames = {"before.htm", "page.htm"};
    job.keywords = c.keywords;
    job.options.onlyWithinBody = c.onlyWithinBody;
    job.options.convertToHtml = false;
    const std::string before = Expected("before.htm");

    const ChildRun run = RunInChild(job);
    EXPECT_EQ(run.error, "Not enough memory to convert page.htm");
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)  // they keep freed memory
    EXPECT_LT(run.grownKb * 1024, static_cast<long>(*job.memoryLimit));
#endif
    EXPECT_EQ(FolderContents(dest.Path()), std::set<std::string>{"before.htm"});
    if (FolderContents(dest.Path()).count("before.htm")) {
      EXPECT_EQ(ReadFile(dest / "before.htm"), before);
    }
    std::filesystem::remove(dest / "before.htm");
  }
}

TEST_F(MemoryLimitRunTest, LinesThatGrowWithinTheBudgetConvertAsTheReferenceDoes) {
  // 16 doublings: 65,536 links in lines of 6 and 9 MB, two files converted side by side.
  job.memoryLimit = 256 * kMiB;
  WriteFile(source / "a.htm", "<html><body>\nsee href and target here\n</body></html>\n");
  WriteFile(source / "b.htm", "<body>\nhref\r\n" + std::string(3 * kMiB, 'x') + " href\n");
  job.fileNames = {"a.htm", "b.htm"};
  job.keywords.assign(16, "href");
  job.options.onlyWithinBody = false;
  RecordingReporter reporter;
  ConversionRun(job, reporter);
  EXPECT_EQ(ReadFile(dest / "a.htm"), Expected("a.htm"));
  EXPECT_EQ(ReadFile(dest / "b.htm"), Expected("b.htm"));
  EXPECT_GT(ReadFile(dest / "a.htm").size(), 4 * kMiB);

  // Random lists of words of the link markup (each can multiply a line) on random pages,
  // under budgets from tight to ample: the bytes never change.
  std::mt19937 rng(20261216);
  const std::string words[] = {"href", "target", "_blank", "window", "status", "return", "true", "example",
                               "onMouseOver", "com", "http", ">", "</a>", "a>", "see", "x"};
  const std::string pieces[] = {"see ", "href ", "<a href=x>old</a> ", "<b>", "</b>", "target ", "\n",
                                "<body>\n", "</body>\n", "x", ">", "com ", "\r\n"};
  const std::size_t limits[] = {64 * kMiB, 96 * kMiB, kGiB};
  for (int round = 0; round < 30; ++round) {
    job.keywords.clear();
    for (int i = 0, n = 2 + static_cast<int>(rng() % 7); i < n; ++i) job.keywords.push_back(words[rng() % 16]);
    std::string page;
    for (int i = 0, n = static_cast<int>(rng() % 60); i < n; ++i) page += pieces[rng() % 13];
    WriteFile(source / "a.htm", page);
    job.fileNames = {"a.htm"};
    job.options.onlyWithinBody = rng() % 2;
    job.options.insertLineBreaks = rng() % 2;
    job.memoryLimit = limits[rng() % 3];
    RecordingReporter each;
    ConversionRun(job, each);
    ASSERT_EQ(ReadFile(dest / "a.htm"), Expected("a.htm"))
        << "page " << ::testing::PrintToString(page) << "\nkeywords " << ::testing::PrintToString(job.keywords);
  }
}

TEST_F(MemoryLimitRunTest, AKeywordListTooLargeForTheBudgetIsRefusedBeforeItIsBuilt) {
  for (int i = 0; i < 100000; ++i) job.keywords.push_back("keyword" + std::to_string(i));
  job.fileNames = {};
  RecordingReporter reporter;
  try {
    ConversionRun(job, reporter);
    FAIL() << "the list was prepared";
  } catch (const EInOutError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Cannot prepare the keyword list: ", 0), 0u) << e.what();
  }
}

}  // namespace
}  // namespace quillmere
