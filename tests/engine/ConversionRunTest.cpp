#include "engine/ConversionRun.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <map>
#include <random>
#include <filesystem>
#include <set>

#include "engine/EInOutError.h"
#include "engine/classic/FileConverter.h"
#include "engine/run/OutputName.h"
#include "tests/support/FolderContents.h"
#include "tests/support/RecordingReporter.h"
#include "tests/support/ReferenceEngine.h"
#include "tests/support/TempFolder.h"

namespace quillmere {
namespace {

using support::FolderContents;
using support::ReadFile;
using support::RecordingReporter;
using support::TempFolder;
using support::WriteFile;

// Runs the job and returns the message of the error it ended with ("" when none).
std::string RunExpectingError(const ConversionJob& job) {
  RecordingReporter reporter;
  try {
    ConversionRun(job, reporter);
  } catch (const EInOutError& e) {
    EXPECT_TRUE(reporter.messages.empty()) << "end message shown despite the failure";
    return e.what();
  }
  return "";
}

// Runs the job in a child process under resource limit `resource` = `value` and
// expects it to fail with `message`.
void ExpectRunUnderLimitFailsWith(const ConversionJob& job, int resource, rlim_t value, const std::string& message) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit limit{value, value};
    ::setrlimit(resource, &limit);
    RecordingReporter reporter;
    try {
      ConversionRun(job, reporter);
    } catch (const EInOutError& e) {
      ::_exit(e.what() == message ? 0 : 2);
    }
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no error, 2: another error";
}

TEST(ConversionRunTest, WorkedExampleLineByLine) {
  ConversionJob job;
  job.keywords = {"widgets"};
  job.urls = {"u"};
  job.options.openInNewWindow = true;
  job.options.onlyWithinBody = true;
  struct Row {
    std::string input, output;
  } rows[] = {
      {"<html><head><title>Widgets</title></head>", "<html><head><title>Widgets</title></head>"},
      {"<body>", "<body>"},
      {"<p>Cheap widgets here.</p>", "<p>Cheap <a  target=_blank href=u>widgets</a> here.</p>"},
      {"Widgets and <a href=x>widgets</a> <b>widgets</b>",
       "Widgets and <a href=x>widgets</a> <b><a  target=_blank href=u>widgets</a></b>"},
      {"</body></html>", "</body></html>"},
  };
  std::string input, expected;
  for (const Row& row : rows) {
    input += row.input + "\n";
    expected += row.output + "\r\n";
  }
  SegmentLinker linker(job);
  RandomGenerator random(0);
  EXPECT_EQ(ConvertText(input, linker, random), expected);
}

TEST(ConversionRunTest, EveryOutputLineEndsWithCrLf) {
  struct Case {
    std::string input;
    bool lineBreaks;
    std::string expected;
  } cases[] = {
      {"", false, ""},
      {"", true, ""},
      {"\n", false, "\r\n"},
      {"\n", true, "<BR>\r\n"},
      {"a\nb", false, "a\r\nb\r\n"},
      {"<head>\n\nx\n", true, "<head><BR>\r\n<BR>\r\nx<BR>\r\n"},
      {"a\r\nb\r\n\x1a", false, "a\r\nb\r\n"},
  };
  for (const Case& c : cases) {
    ConversionJob job;
    job.options.insertLineBreaks = c.lineBreaks;
    SegmentLinker linker(job);
    RandomGenerator random(0);
    EXPECT_EQ(ConvertText(c.input, linker, random), c.expected) << ::testing::PrintToString(c.input);
  }
}

TEST(ConversionRunTest, OutputNames) {
  struct Case {
    std::string name;
    bool toHtml;
    std::string expected;
  } cases[] = {
      {"index.htm", true, "index.html"}, {"notes.txt", true, "notes.html"},
      {"page.php", true, "page.html"},   {"a.b.htm", true, "a.html"},
      {"readme", true, "readme.html"},   {"index.html", true, "index.html"},
      {".hidden", true, ".html"},        {"a.b.htm", false, "a.b.htm"},
  };
  for (const Case& c : cases) EXPECT_EQ(OutputName(c.name, c.toHtml), c.expected) << c.name;
}

class ConversionRunFolderTest : public ::testing::Test {
 protected:
  ConversionRunFolderTest() {
    job.sourceFolder = source.Path();
    job.destinationFolder = dest / "out.d";
    std::filesystem::create_directory(job.destinationFolder);
    job.keywords = {"kw"};
    job.urls = {"u"};
    job.options.convertToHtml = true;
  }
  TempFolder source;
  TempFolder dest;
  ConversionJob job;
};

TEST_F(ConversionRunFolderTest, ConvertsEveryFileAndReportsTheEnd) {
  WriteFile(source / "a.htm", "kw\n");
  WriteFile(source / "a.txt", "x kw\n");
  WriteFile(source / "empty.htm", "");
  job.fileNames = {"a.htm", "a.txt", "empty.htm"};
  job.seed = 42;
  RecordingReporter reporter;
  ConversionRun(job, reporter);
  EXPECT_EQ(reporter.messages, std::vector<std::string>{"Operation Accomplished!"});
  // a.htm and a.txt both write a.html; the later one wins.
  EXPECT_EQ(ReadFile(job.destinationFolder + "/a.html"), "x <a   href=u>kw</a>\r\n");
  EXPECT_EQ(ReadFile(job.destinationFolder + "/empty.html"), "");
  // The destination "out.d" holds a dot, which changes neither the names nor their place.
  EXPECT_EQ(FolderContents(job.destinationFolder), (std::set<std::string>{"a.html", "empty.html"}));
}

TEST_F(ConversionRunFolderTest, SameSeedGivesTheSameBytes) {
  std::string page = "<body>\n";
  for (int i = 0; i < 50; ++i) page += "<p>alpha beta <b>gamma</b> alpha</p>\n";
  WriteFile(source / "p.htm", page);
  job.fileNames = {"p.htm"};
  job.keywords = {"alpha", "beta", "gamma"};
  job.urls = {"u1", "u2", "u3", "u4", "u5"};
  job.seed = 7;
  RecordingReporter reporter;
  ConversionRun(job, reporter);
  const std::string first = ReadFile(job.destinationFolder + "/p.html");
  ConversionRun(job, reporter);
  EXPECT_EQ(ReadFile(job.destinationFolder + "/p.html"), first);
  EXPECT_NE(first.find("href=u2"), std::string::npos);
  EXPECT_NE(first.find("href=u5"), std::string::npos);
}

TEST_F(ConversionRunFolderTest, ConvertsFilesInPlaceWhenSourceIsDestination) {
  WriteFile(source / "page.htm", "kw\n");
  job.fileNames = {"page.htm"};
  job.destinationFolder = source.Path();
  job.options.convertToHtml = false;
  RecordingReporter reporter;
  ConversionRun(job, reporter);
  EXPECT_EQ(ReadFile(source / "page.htm"), "<a   href=u>kw</a>\r\n");
  EXPECT_EQ(FolderContents(source.Path()), std::set<std::string>{"page.htm"});
}

TEST_F(ConversionRunFolderTest, MissingFileEndsTheRunAndKeepsEarlierOutputs) {
  WriteFile(source / "a.htm", "kw\n");
  WriteFile(source / "c.htm", "kw\n");
  job.fileNames = {"a.htm", "missing.htm", "c.htm"};
  EXPECT_EQ(RunExpectingError(job), "File not found");
  EXPECT_EQ(ReadFile(job.destinationFolder + "/a.html"), "<a   href=u>kw</a>\r\n");
  EXPECT_EQ(FolderContents(job.destinationFolder), std::set<std::string>{"a.html"});
}

TEST_F(ConversionRunFolderTest, DestinationProblemsAreReportedAndWriteNothing) {
  WriteFile(source / "a.htm", "kw\n");
  job.fileNames = {"a.htm"};

  job.destinationFolder = dest / "no-such-folder";
  EXPECT_EQ(RunExpectingError(job), "Invalid filename");

  // Root bypasses permission checks, so the read-only folder case only holds for users.
  if (::geteuid() != 0) {
    job.destinationFolder = dest / "read-only";
    std::filesystem::create_directory(job.destinationFolder);
    ::chmod(job.destinationFolder.c_str(), 0555);
    EXPECT_EQ(RunExpectingError(job), "File access denied");
  }

  job.destinationFolder = dest.Path() + "/" + std::string(260, 'd');
  EXPECT_EQ(RunExpectingError(job), "I/O error 36");

  // An output name taken by a folder cannot be replaced.
  job.destinationFolder = dest.Path();
  std::filesystem::create_directory(dest / "a.html");
  EXPECT_EQ(RunExpectingError(job), "I/O error 21");
  EXPECT_EQ(FolderContents(dest.Path()), (std::set<std::string>{"a.html", "out.d"}));
}

TEST_F(ConversionRunFolderTest, ReadOnlyOutputIsRefusedAndLeftAlone) {
  WriteFile(source / "a.htm", "kw\n");
  WriteFile(job.destinationFolder + "/a.html", "old");
  ::chmod((job.destinationFolder + "/a.html").c_str(), 0444);
  job.fileNames = {"a.htm"};
  EXPECT_EQ(RunExpectingError(job), "File access denied");
  EXPECT_EQ(ReadFile(job.destinationFolder + "/a.html"), "old");
  EXPECT_EQ(FolderContents(job.destinationFolder), std::set<std::string>{"a.html"});
}

TEST_F(ConversionRunFolderTest, ReplacedOutputKeepsItsPermissions) {
  WriteFile(source / "a.htm", "kw\n");
  WriteFile(source / "b.htm", "kw\n");
  const std::string existing = job.destinationFolder + "/a.html";
  WriteFile(existing, "old");
  ::chmod(existing.c_str(), 0640);
  job.fileNames = {"a.htm", "b.htm"};
  RecordingReporter reporter;
  ConversionRun(job, reporter);
  struct stat st{};
  ASSERT_EQ(::stat(existing.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadFile(existing), "<a   href=u>kw</a>\r\n");
  // A new output gets the mode any new file gets.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  ASSERT_EQ(::stat((job.destinationFolder + "/b.html").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask);
}

TEST_F(ConversionRunFolderTest, WriteFailureLeavesTheSourceBeingReplacedIntact) {
  // Source and destination are the same file, so a truncated output would destroy it.
  std::string page;
  for (int i = 0; i < 2000; ++i) page += "<p>kw kw kw</p>\n";
  WriteFile(source / "page.htm", page);
  job.fileNames = {"page.htm"};
  job.destinationFolder = source.Path();
  job.options.convertToHtml = false;

  // A child process whose file size limit is below the output's size: its write fails
  // with EFBIG in the middle of the file.
  std::signal(SIGXFSZ, SIG_IGN);
  ExpectRunUnderLimitFailsWith(job, RLIMIT_FSIZE, 16384, "I/O error 27");
  std::signal(SIGXFSZ, SIG_DFL);
  EXPECT_EQ(ReadFile(source / "page.htm"), page);
  EXPECT_EQ(FolderContents(source.Path()), std::set<std::string>{"page.htm"});
}

TEST_F(ConversionRunFolderTest, LineThatOutgrowsMemoryFailsCleanly) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory needs more address space than the limit leaves";
#endif
  // Every repeat of "href" also links the "href" inside each earlier link, so the line
  // doubles per keyword: 2^60 links cannot be held. The child's address space is capped
  // so that the allocation fails instead of the machine running out.
  WriteFile(source / "page.htm", "href\n");
  job.fileNames = {"page.htm"};
  job.keywords.assign(60, "href");
  job.destinationFolder = source.Path();
  job.options.convertToHtml = false;

  ExpectRunUnderLimitFailsWith(job, RLIMIT_AS, 384ull << 20, "Not enough memory to convert page.htm");
  EXPECT_EQ(ReadFile(source / "page.htm"), "href\n");
  EXPECT_EQ(FolderContents(source.Path()), std::set<std::string>{"page.htm"});
}

TEST_F(ConversionRunFolderTest, FilesConvertedSideBySideGetTheBytesOfAnInOrderRun) {
  // Source and destination differ, so the files are converted on several threads; each
  // must still start from the generator state the files before it leave.
  static const std::string pieces[] = {"kw", "blue", " ", "<body>\n", "</body>\n", "<a href=x>", "</a>",
                                       "<p>", "</p>", "\n", "\r\n", "\r", "blue kw", "<b>kw</b>"};
  std::mt19937 rng(5);
  job.keywords = {"kw", "blue", "b", "kw"};
  job.urls = {"u1", "u2", "u3"};
  job.options.onlyWithinBody = true;
  job.seed = 2026;
  std::map<std::string, std::string> contents;
  for (int i = 0; i < 40; ++i) {
    std::string text;
    const int length = static_cast<int>(rng() % 400);
    for (int j = 0; j < length; ++j) text += pieces[rng() % std::size(pieces)];
    const std::string name = "f" + std::to_string(i) + (i % 2 ? ".htm" : ".txt");
    WriteFile(source / name, text);
    contents[name] = text;
    job.fileNames.push_back(name);
  }
  job.fileNames.push_back("f3.htm");  // twice, and f3.txt... f39 share output names

  RecordingReporter reporter;
  ConversionRun(job, reporter);

  RandomGenerator random(2026);
  std::map<std::string, std::string> expected;
  for (const std::string& name : job.fileNames) {
    expected[OutputName(name, true)] = reference::ConvertText(contents[name], job, random);
  }
  for (const auto& [name, bytes] : expected) EXPECT_EQ(ReadFile(job.destinationFolder + "/" + name), bytes) << name;
  EXPECT_EQ(FolderContents(job.destinationFolder).size(), expected.size());
}

TEST_F(ConversionRunFolderTest, OutputWrittenAwayInTheMiddleOfAChunkKeepsTheReferenceBytes) {
  // A page read in one chunk (under 256 KB) whose links make its output several times the
  // size at which output is written away, so that it is written in pieces between lines
  // of the same chunk; as a page and as a text file.
  job.keywords = {"kw", "blue", "b", "kw", "href"};
  job.urls = {"u1", "u2", "u3"};
  job.options.onlyWithinBody = false;
  job.seed = 77;
  std::mt19937 rng(11);
  static const std::string lines[] = {"<p>kw blue kw</p>", "blue <b>kw</b> and kw", "<a href=x>kw</a> kw", ""};
  std::string page;
  for (int i = 0; i < 12000; ++i) page += lines[rng() % std::size(lines)] + (i % 7 ? "\n" : "\r\n");
  WriteFile(source / "p.htm", page);
  WriteFile(source / "q.txt", page);
  job.fileNames = {"p.htm", "q.txt"};
  RecordingReporter reporter;
  ConversionRun(job, reporter);

  RandomGenerator random(77);
  for (const std::string& name : job.fileNames) {
    const std::string expected = reference::ConvertText(page, job, random);
    ASSERT_GT(expected.size(), std::size_t{1} << 20) << "the output must pass the flush size several times";
    EXPECT_TRUE(ReadFile(job.destinationFolder + "/" + OutputName(name, true)) == expected) << name;
  }
}

TEST_F(ConversionRunFolderTest, FailureAmongFilesConvertedSideBySideKeepsOnlyEarlierOutputs) {
  std::set<std::string> before;
  for (int i = 0; i < 30; ++i) {
    const std::string name = "f" + std::to_string(100 + i) + ".htm";
    WriteFile(source / name, std::string(20000, 'x') + " kw\n");
    job.fileNames.push_back(name);
    if (i < 12) before.insert("f" + std::to_string(100 + i) + ".html");
  }
  // The thirteenth output name is taken by a folder.
  std::filesystem::create_directory(job.destinationFolder + "/f112.html");
  before.insert("f112.html");
  EXPECT_EQ(RunExpectingError(job), "I/O error 21");
  EXPECT_EQ(FolderContents(job.destinationFolder), before);
}

TEST_F(ConversionRunFolderTest, RootFolderJoinWithADoubleSlashWorks) {
  // A source folder "/" makes paths like "//tmp/...": they name the same files.
  WriteFile(source / "a.htm", "kw\n");
  job.sourceFolder = "/";
  job.fileNames = {source.Path().substr(1) + "/a.htm"};
  job.options.convertToHtml = false;
  job.destinationFolder = "/";
  RecordingReporter reporter;
  ConversionRun(job, reporter);
  EXPECT_EQ(ReadFile(source / "a.htm"), "<a   href=u>kw</a>\r\n");
}

}  // namespace
}  // namespace quillmere
