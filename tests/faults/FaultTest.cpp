// Faults during a run: each must end with a clear message and the right exit code, and
// lose nothing. Every file outside the outputs a run may write is compared byte for byte
// before and after, and no temporary output may be left behind.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <chrono>
#include <fcntl.h>
#include <map>
#include <thread>
#include <set>

#include "engine/ConversionRun.h"
#include "engine/EInOutError.h"
#include "tests/support/RecordingReporter.h"
#include "tests/support/RunCli.h"
#include "tests/support/TempFolder.h"

namespace quillmere {
namespace {

using support::CliResult;
using support::RunCli;
using support::TempFolder;
using support::WriteFile;

namespace fs = std::filesystem;

// Every entry below `root` by relative path: a file's bytes, or a mark for anything else.
// Links are never followed (a link loop is one of the entries).
std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> entries;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(root, error); it != fs::recursive_directory_iterator();
       it.increment(error)) {
    const fs::path& path = it->path();
    const std::string name = path.lexically_relative(root).string();
    if (name == "stdout" || name == "stderr") continue;
    const fs::file_status status = fs::symlink_status(path, error);
    if (fs::is_symlink(status)) {
      entries[name] = "<link to " + fs::read_symlink(path, error).string() + ">";
    } else if (fs::is_regular_file(status)) {
      // A file the test made unreadable is known by its size.
      entries[name] = ::access(path.c_str(), R_OK) == 0
                          ? support::ReadFile(path)
                          : "<unreadable, " + std::to_string(fs::file_size(path, error)) + " bytes>";
    } else {
      entries[name] = fs::is_directory(status) ? "<folder>" : "<special>";
    }
  }
  return entries;
}

bool HasTemporaryOutput(const std::string& root) {
  for (const auto& [name, content] : Snapshot(root)) {
    if (fs::path(name).filename().string().rfind(".quillmere-", 0) == 0) return true;
  }
  return false;
}

class FaultTest : public ::testing::Test {
 protected:
  FaultTest() {
    fs::create_directory(temp_ / "src");
    fs::create_directory(temp_ / "dst");
    std::string page = "<html><body>\n";
    for (int i = 0; i < 2000; ++i) page += "<p>kw and kw again</p>\n";
    page += "</body></html>\n";
    WriteFile(temp_ / "src/page.htm", page);
    WriteFile(temp_ / "kw.txt", "kw\n");
    WriteFile(temp_ / "urls.txt", "http://u/\n");
  }

  // Runs the driver and checks the outcome: exit code, message on standard error (after
  // any warnings), and that nothing changed except the files in `mayChange`.
  void ExpectRun(const std::string& arguments, int exitCode, const std::string& message,
                 const std::set<std::string>& mayChange = {}, const std::string& prefix = "") {
    auto before = Snapshot(temp_.Path());
    const CliResult result = RunCli(temp_, temp_.Path(), "--seed 1 -k kw.txt -u urls.txt " + arguments, prefix);
    EXPECT_EQ(result.exitCode, exitCode) << arguments;
    EXPECT_EQ(support::WithoutWarnings(result.err), message) << arguments;
    auto after = Snapshot(temp_.Path());
    for (const std::string& path : mayChange) {
      before.erase(path);
      after.erase(path);
    }
    EXPECT_EQ(before, after) << "files outside the outputs changed: " << arguments;
    EXPECT_FALSE(HasTemporaryOutput(temp_.Path())) << arguments;
  }

  // `name` inside the test's folder as the driver names it: from the folder it started in.
  std::string Path(const std::string& name) const { return fs::canonical(temp_.Path()).string() + "/" + name; }

  // Runs the engine on `names` from src/ into dst/ and returns the message it failed
  // with, or "" when it did not fail.
  std::string EngineRunError(const std::vector<std::string>& names) {
    ConversionJob job;
    job.sourceFolder = temp_ / "src";
    job.fileNames = names;
    job.destinationFolder = temp_ / "dst";
    job.keywords = {"kw"};
    job.urls = {"u"};
    job.options.convertToHtml = true;
    support::RecordingReporter reporter;
    try {
      ConversionRun(job, reporter);
    } catch (const EInOutError& e) {
      EXPECT_TRUE(reporter.messages.empty()) << "a failed run reported success";
      return e.what();
    }
    return "";
  }

  TempFolder temp_;
};

TEST_F(FaultTest, DiskFillingUpWhileReplacingTheSourceInPlaceKeepsTheSource) {
  // The shell's file size limit (512-byte blocks) makes the write fail with EFBIG in the
  // middle of the output; the source itself is the file being replaced.
  ExpectRun("--no-html src src", 1, "I/O error 27. (writing " + Path("src/page.htm") + ")\n", {},
            "trap '' XFSZ; ulimit -f 32;");
}

TEST_F(FaultTest, DestinationProblemsWriteNothing) {
  fs::create_directory(temp_ / "dst/page.html");  // an output name that is a folder
  ExpectRun("src dst", 1, "I/O error 21. (writing " + Path("dst/page.html") + ")\n");
  // A missing destination is found before the run, not at its first output.
  const std::string create = " (--create-destination creates it)\n";
  ExpectRun("src missing", 2, "quillmere-cli: Destination folder does not exist: " + Path("missing") + create);
  ExpectRun("src missing/deeper", 2,
            "quillmere-cli: Destination folder does not exist: " + Path("missing/deeper") + create);
}

TEST_F(FaultTest, ReadOnlyOutputIsLeftAloneEvenForRoot) {
  WriteFile(temp_ / "dst/page.html", "old bytes\n");
  ::chmod((temp_ / "dst/page.html").c_str(), 0444);
  ExpectRun("src dst", 1, "File access denied. (creating " + Path("dst/page.html") + ")\n");
}

TEST_F(FaultTest, ReadOnlyDestinationFolderOrUnreadableSource) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes and reads everything";
  ::chmod((temp_ / "dst").c_str(), 0555);
  // Found before the run, naming the reason.
  const CliResult readOnly = RunCli(temp_, temp_.Path(), "-k kw.txt src dst");
  EXPECT_EQ(readOnly.exitCode, 2);
  EXPECT_EQ(readOnly.err.rfind("quillmere-cli: ", 0), 0u) << readOnly.err;
  EXPECT_NE(readOnly.err.find(Path("dst")), std::string::npos) << readOnly.err;
  EXPECT_NE(readOnly.err.find("ermission denied"), std::string::npos) << readOnly.err;
  EXPECT_TRUE(fs::is_empty(temp_ / "dst"));
  ::chmod((temp_ / "dst").c_str(), 0755);
  ::chmod((temp_ / "src/page.htm").c_str(), 0);
  ExpectRun("src dst", 1, "File access denied. (reading " + Path("src/page.htm") + ")\n");
}

TEST_F(FaultTest, LinkAtAnOutputNameIsReplacedNotWrittenThrough) {
  // A read-only target too: the link is what gets replaced, so the target's mode is not
  // the output's business.
  WriteFile(temp_ / "elsewhere.txt", "precious\n");
  ::chmod((temp_ / "elsewhere.txt").c_str(), 0444);
  ASSERT_EQ(::symlink("../elsewhere.txt", (temp_ / "dst/page.html").c_str()), 0);
  ExpectRun("src dst", 0, "", {"dst/page.html"});
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(temp_ / "dst/page.html")));
  EXPECT_NE(support::ReadFile(temp_ / "dst/page.html").find("href=http://u/>kw</a>"), std::string::npos);
  EXPECT_EQ(support::ReadFile(temp_ / "elsewhere.txt"), "precious\n");
}

TEST_F(FaultTest, PipesSocketsAndBrokenLinksInTheSourceAreNeverEntries) {
  ASSERT_EQ(::mkfifo((temp_ / "src/pipe.htm").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("nowhere.htm", (temp_ / "src/dangling.htm").c_str()), 0);
  ASSERT_EQ(::symlink("loop.htm", (temp_ / "src/loop.htm").c_str()), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = temp_ / "src/sock.htm";
  if (socketPath.size() < sizeof(address.sun_path)) {
    std::strcpy(address.sun_path, socketPath.c_str());
    ::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  }
  ::close(sock);
  // A reader of the pipe would wait for ever; the test's time limit catches that.
  ExpectRun("src dst", 0, "", {"dst/page.html"});
  EXPECT_EQ(fs::directory_iterator(temp_ / "dst")->path().filename(), "page.html");
}

// Between listing and reading, a listed file may go away or turn into a folder; the run
// then stops at that file with the files before it done and nothing after it written.
TEST_F(FaultTest, ListedFileThatChangedBeforeItWasRead) {
  for (const char* name : {"a.htm", "c.htm"}) WriteFile(temp_ / (std::string("src/") + name), "kw\n");
  const struct {
    const char* change;
    std::string message;
  } cases[] = {{"deleted", "File not found"}, {"folder", "I/O error 21"}};
  for (const auto& c : cases) {
    fs::remove_all(temp_ / "dst");
    fs::create_directory(temp_ / "dst");
    fs::remove_all(temp_ / "src/b.htm");
    if (std::string(c.change) == "folder") fs::create_directory(temp_ / "src/b.htm");

    EXPECT_EQ(EngineRunError({"a.htm", "b.htm", "c.htm"}), c.message) << c.change;
    EXPECT_EQ(Snapshot(temp_ / "dst"), (std::map<std::string, std::string>{{"a.html", "<a   href=u>kw</a>\r\n"}}))
        << c.change;
  }
}

TEST_F(FaultTest, DestinationDeletedInTheMiddleOfARun) {
  // The second file is a pipe, so the run waits for this test at known points: a run on
  // several cores reads it once to count its draws and once to convert it, and the
  // destination is deleted while the run waits for the second reading.
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "the run reads the pipe once on one core";
  WriteFile(temp_ / "src/a.htm", "kw\n");
  const std::string pipe = temp_ / "src/b.htm";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  auto feed = [&pipe] {
    const int fd = ::open(pipe.c_str(), O_WRONLY);  // waits for the run to open it
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "kw\n", 3), 3);
    ::close(fd);
  };
  std::thread writer([&] {
    feed();
    for (int i = 0; i < 2000 && !fs::exists(temp_ / "dst/a.html"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    fs::remove_all(temp_ / "dst");
    feed();
  });

  const std::string message = EngineRunError({"a.htm", "b.htm"});
  writer.join();
  EXPECT_EQ(message, "Invalid filename");
  EXPECT_FALSE(fs::exists(temp_ / "dst"));
  EXPECT_FALSE(HasTemporaryOutput(temp_.Path()));
}

}  // namespace
}  // namespace quillmere
