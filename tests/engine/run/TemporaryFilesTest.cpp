// The hidden temporary files of outputs: named after host, process and a counter, and
// removed by a later run in the same destination once their process is gone.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <set>

#include "engine/ConversionRun.h"
#include "engine/run/OutputFile.h"
#include "tests/support/FolderContents.h"
#include "tests/support/RecordingReporter.h"
#include "tests/support/TempFolder.h"

namespace quillmere {
namespace {

using support::FolderContents;
using support::TempFolder;
using support::WriteFile;

// The id of a process that has ended (and been waited for).
pid_t DeadPid() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

TEST(TemporaryFilesTest, NamedAfterHostAndProcessAndRemovedOnlyWhenTheirProcessIsGone) {
  TempFolder folder;
  // The name an output in progress has: ".quillmere-HOST-PID-N.tmp".
  std::string host;
  {
    OutputFile output(folder / "page.htm");
    const std::set<std::string> names = FolderContents(folder.Path());
    ASSERT_EQ(names.size(), 1u);
    std::smatch parts;
    const std::regex pattern(R"(\.quillmere-(.+)-([0-9]+)-[0-9]+\.tmp)");
    ASSERT_TRUE(std::regex_match(*names.begin(), parts, pattern)) << *names.begin();
    host = parts[1];
    EXPECT_EQ(parts[2], std::to_string(::getpid()));
    char name[256] = {};
    ASSERT_EQ(::gethostname(name, sizeof name - 1), 0);
    EXPECT_EQ(host, std::regex_replace(std::string(name), std::regex("[^A-Za-z0-9._]"), "_"));
  }
  ASSERT_TRUE(FolderContents(folder.Path()).empty()) << "an unfinished output leaves nothing";

  const std::string dead = std::to_string(DeadPid());
  const std::string alive = std::to_string(::getppid());
  const std::string ours = std::to_string(::getpid());
  const std::set<std::string> stale = {".quillmere-" + host + "-" + dead + "-0.tmp",
                                       ".quillmere-" + host + "-" + dead + "-17.tmp"};
  const std::set<std::string> kept = {
      ".quillmere-" + host + "-" + alive + "-0.tmp",           // another run still going
      ".quillmere-" + host + "-" + ours + "-3.tmp",            // this very process
      ".quillmere-" + host + "x-" + dead + "-0.tmp",           // another host
      ".quillmere-other-host-" + dead + "-0.tmp",              // another host with dashes
      ".quillmere-" + dead + "-0.tmp",                         // the older naming, no host
      ".quillmere-" + host + "-" + dead + "-0.tmp.bak",        // not one of ours
      ".quillmere-" + host + "-" + dead + "-x.tmp",
      ".quillmere-" + host + "--0.tmp",
      "page.htm",
  };
  for (const std::string& name : stale) WriteFile(folder / name, "half");
  for (const std::string& name : kept) WriteFile(folder / name, "keep");

  // A run into that folder clears it first, even one that converts nothing.
  ConversionJob job;
  job.sourceFolder = folder.Path();
  job.destinationFolder = folder.Path();
  support::RecordingReporter reporter;
  ConversionRun(job, reporter);
  EXPECT_EQ(FolderContents(folder.Path()), kept);
}

}  // namespace
}  // namespace quillmere
