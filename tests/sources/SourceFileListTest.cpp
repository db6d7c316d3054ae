// The source file list against real folders: what it lists, in which order, and how it
// follows the folder tree's paths. The list moves the process's current folder, so each
// test goes back to where it started.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/EInOutError.h"
#include "sources/SourceFileList.h"
#include "tests/support/TempFolder.h"

namespace quillmere {
namespace {

using support::TempFolder;
using support::WriteFile;
using Names = std::vector<std::string>;

// Resolves links so that the expected paths can be compared with what the system reports as the
// current folder. When realpath fails, the path comes back as given; otherwise the result is
// copied into a string before the local buffer goes away.
std::string RealPath(const std::string& path) {
  char buffer[PATH_MAX];
  return realpath(path.c_str(), buffer) ? buffer : path;
}

std::string Cwd() { return std::filesystem::current_path().string(); }

// The destructor's body runs before the members are destroyed, so the process has already left the
// temporary folder when temp_ goes. The start folder is noted before a test can move away from it.
class SourceFileListTest : public ::testing::Test {
 protected:
  SourceFileListTest() : start_(Cwd()), root_(RealPath(temp_.Path())) {
    std::filesystem::create_directory(root_ + "/site");
    site_ = root_ + "/site";
  }
  ~SourceFileListTest() override { std::filesystem::current_path(start_); }

  void Touch(const std::string& name) { WriteFile(site_ + "/" + name, "x"); }

  // Runs `operation` and returns the message of the EInOutError it must throw.
  template <typename F>
  static std::string ErrorOf(F operation) {
    // Only EInOutError is caught; another exception type would leave this function and fail the
    // test. When nothing is thrown, the failure is recorded and an empty message returned, so the
    // test goes on.
    try {
      operation();
    } catch (const EInOutError& e) {
      return e.what();
    }
    ADD_FAILURE() << "no error";
    return "";
  }

  // The order of these members matters: they are initialised as declared, and root_ is computed
  // from temp_.
  std::string start_;
  TempFolder temp_;
  std::string root_;
  std::string site_;
};

TEST_F(SourceFileListTest, ListsMatchingPlainFilesSortedWithoutRegardToCase) {
  for (const char* name : {"c.txt", "b.htm", "A.html", "INDEX.HTM", "notes.md", ".hidden.htm", "ro.php"}) {
    Touch(name);
  }
  chmod((site_ + "/ro.php").c_str(), 0444);                        // read-only files are listed
  // The entries made from here on have names ending in .htm or .txt that the filter would take, so
  // only their kind can keep them out.
  std::filesystem::create_directory(site_ + "/site.htm");         // folders never are
  mkfifo((site_ + "/pipe.htm").c_str(), 0644);                     // nor pipes,
  ASSERT_EQ(symlink("missing.htm", (site_ + "/dangling.htm").c_str()), 0);       // dangling links,
  ASSERT_EQ(symlink("loop.htm", (site_ + "/loop.htm").c_str()), 0);              // link loops,
  ASSERT_EQ(symlink(".", (site_ + "/here.htm").c_str()), 0);                     // links to folders
  ASSERT_EQ(symlink("b.htm", (site_ + "/link.txt").c_str()), 0);                 // but a link to a file is a file
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);                // and sockets are not
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = site_ + "/sock.htm";
  // sun_path is a short fixed array, and the strict comparison leaves room for the closing NUL.
  // With a temporary path too long for it no socket file is made, and the expected list stays the
  // same.
  if (socketPath.size() < sizeof(address.sun_path)) {
    std::strcpy(address.sun_path, socketPath.c_str());
    bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  }
  // Closing the descriptor does not remove the file that bind made, so the list still meets it
  // below.
  close(sock);

  SourceFileList list;
  list.ApplyFolderPath(site_);
  EXPECT_EQ(list.Folder(), site_);
  EXPECT_EQ(Cwd(), site_);
  // In byte order "INDEX.HTM" would come before "b.htm"; here it stands between "c.txt" and
  // "link.txt".
  EXPECT_EQ(list.Names(), (Names{"A.html", "b.htm", "c.txt", "INDEX.HTM", "link.txt", "ro.php"}));
  EXPECT_EQ(list.Count(), 6u);
  EXPECT_EQ(list.SelectedIndex(), -1);
}

TEST_F(SourceFileListTest, FilterDecidesWhichFilesAndHowOften) {
  for (const char* name : {"a.htm", "b.htm", " c.htm", "d.txt"}) Touch(name);
  SourceFileList list;
  list.ApplyFolderPath(site_);
  const struct {
    std::string filter;
    Names names;
  } cases[] = {
      {"*.htm;*.htm", {" c.htm", " c.htm", "a.htm", "a.htm", "b.htm", "b.htm"}},  // twice, side by side
      {"*.htm; *.txt", {" c.htm", "a.htm", "b.htm"}},  // the blank belongs to the second mask
      {" *", {" c.htm"}},
      {"*.txt;", {"d.txt"}},
      {"", {}},
      {";", {}},
      {"?.HTM", {"a.htm", "b.htm"}},
  };
  // One list goes through all cases. Each filter differs from the one before it, which matters
  // because setting the same text again would not read the folder.
  for (const auto& c : cases) {
    list.SetMask(c.filter);
    EXPECT_EQ(list.Mask(), c.filter);
    EXPECT_EQ(list.Names(), c.names) << '"' << c.filter << '"';
  }
}

TEST_F(SourceFileListTest, SameFilterTextDoesNotReadTheFolderAgain) {
  Touch("a.htm");
  SourceFileList list;
  list.ApplyFolderPath(site_);
  // Made after the first fill, so this file's presence in the names tells whether the folder was
  // read again.
  Touch("b.htm");
  list.SetMask(SourceFileList::kDefaultMask);
  EXPECT_EQ(list.Names(), (Names{"a.htm"}));
  list.SetMask("*.HTM");  // differs in case only: a new filter
  EXPECT_EQ(list.Names(), (Names{"a.htm", "b.htm"}));
}

TEST_F(SourceFileListTest, PathNamingAFileSelectsItOrMakesItTheFilter) {
  Touch("a.htm");
  Touch("b.htm");
  Touch("data.csv");
  SourceFileList list;
  // Starts in the parent folder, so the next call has to change folder, fill the list and select
  // in one step.
  list.ApplyFolderPath(root_);

  list.ApplyFolderPath(site_ + "/b.htm");  // matches the filter: selected
  EXPECT_EQ(list.Folder(), site_);
  EXPECT_EQ(list.Names(), (Names{"a.htm", "b.htm"}));
  EXPECT_EQ(list.SelectedIndex(), 1);
  EXPECT_EQ(list.Mask(), SourceFileList::kDefaultMask);

  // A probe: if applying the same path filled the list again, c.htm would show up in the names.
  Touch("c.htm");
  list.ApplyFolderPath(site_ + "/b.htm");  // the selected entry again: nothing happens
  EXPECT_EQ(list.Names(), (Names{"a.htm", "b.htm"}));
  EXPECT_EQ(list.SelectedIndex(), 1);

  list.ApplyFolderPath(site_ + "/data.csv");  // missed by the filter: becomes the filter
  EXPECT_EQ(list.Mask(), "data.csv");
  EXPECT_EQ(list.Names(), (Names{"data.csv"}));
  EXPECT_EQ(list.SelectedIndex(), 0);
}

TEST_F(SourceFileListTest, BareNameIsTakenInTheSourceFolderAndEmptyPathDoesNothing) {
  std::filesystem::create_directory(site_ + "/Computer");
  WriteFile(site_ + "/Computer/x.htm", "");
  SourceFileList list;
  list.ApplyFolderPath(site_);
  list.ApplyFolderPath("");
  EXPECT_EQ(list.Folder(), site_);

  list.ApplyFolderPath("Computer");
  EXPECT_EQ(list.Folder(), site_ + "/Computer");
  EXPECT_EQ(list.Names(), (Names{"x.htm"}));

  // The bare name is now looked up in site/Computer, the folder reached by the call before, and
  // the failure leaves that folder in place.
  EXPECT_EQ(ErrorOf([&] { list.ApplyFolderPath("Home"); }), "File not found");
  EXPECT_EQ(list.Folder(), site_ + "/Computer");
}

TEST_F(SourceFileListTest, FailedChangeLeavesEverythingAsItWas) {
  Touch("a.htm");
  SourceFileList list;
  // Starts with an entry selected, so that a failed change that dropped the selection would be
  // noticed.
  list.ApplyFolderPath(site_ + "/a.htm");
  ASSERT_EQ(list.SelectedIndex(), 0);

  const struct {
    std::string path;
    std::string message;
  } cases[] = {
      {root_ + "/gone", "File not found"},
      {root_ + "/gone/deeper", "File not found"},
      {site_ + "/a.htm/x", "I/O error 20"},  // a file on the way
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorOf([&] { list.ApplyFolderPath(c.path); }), c.message) << c.path;
    EXPECT_EQ(list.Folder(), site_);
    EXPECT_EQ(Cwd(), site_);
    EXPECT_EQ(list.Names(), (Names{"a.htm"}));
    EXPECT_EQ(list.SelectedIndex(), 0);
    EXPECT_EQ(list.Mask(), SourceFileList::kDefaultMask);
  }
}

TEST_F(SourceFileListTest, FolderThatCannotBeEnteredOrListed) {
  // The permission bits set below do not hold root back, so neither refusal would happen.
  if (geteuid() == 0) GTEST_SKIP() << "root enters and lists every folder";
  const std::string locked = root_ + "/locked";
  const std::string blind = root_ + "/blind";
  std::filesystem::create_directory(locked);
  std::filesystem::create_directory(blind);
  WriteFile(blind + "/a.htm", "");
  // The modes are set last, since a.htm could not be written into the folder once its write
  // permission is gone.
  chmod(locked.c_str(), 0);
  chmod(blind.c_str(), 0111);  // may be entered, not read

  SourceFileList list;
  list.ApplyFolderPath(site_);
  EXPECT_EQ(ErrorOf([&] { list.ApplyFolderPath(locked); }), "File access denied");
  EXPECT_EQ(list.Folder(), site_);
  // Entering succeeds, so the folder does change; the failed listing raises no error and gives an
  // empty list, although a.htm is there.
  list.ApplyFolderPath(blind);
  EXPECT_EQ(list.Folder(), blind);
  EXPECT_EQ(list.Count(), 0u);
}

TEST_F(SourceFileListTest, FilterEditAfterTheFolderWasDeletedFailsButKeepsTheText) {
  Touch("a.htm");
  SourceFileList list;
  list.ApplyFolderPath(site_);
  // The process moves to a folder that still exists, so the error below shows that the list goes
  // back to its own folder instead of reading the current one.
  std::filesystem::current_path(root_);
  std::filesystem::remove_all(site_);
  EXPECT_EQ(ErrorOf([&] { list.SetMask("*.txt"); }), "File not found");
  // Unlike a failed folder change, a failed fill keeps the new filter, while the names remain
  // those of the last successful fill.
  EXPECT_EQ(list.Mask(), "*.txt");
  EXPECT_EQ(list.Names(), (Names{"a.htm"}));
}

TEST_F(SourceFileListTest, FirstUseFillsTheStartFolderAndRootIsHeldAsSlash) {
  Touch("start.htm");
  std::filesystem::current_path(site_);
  SourceFileList list;
  EXPECT_EQ(list.Folder(), site_);
  list.SetMask(SourceFileList::kDefaultMask);  // same text, but the first operation reads the folder
  EXPECT_EQ(list.Names(), (Names{"start.htm"}));

  list.ApplyFolderPath("/");
  EXPECT_EQ(list.Folder(), "/");
  EXPECT_EQ(Cwd(), "/");
}

// Adds one letter for each call, so a single string comparison checks both the number and the
// order of the calls: "SE" is one start followed by one end.
class CountingObserver : public FillObserver {
 public:
  void LongFillStarted() override { events += "S"; }
  void FillEnded() override { events += "E"; }
  std::string events;
};

TEST_F(SourceFileListTest, LongFillIsAnnouncedAtTheHundredAndFirstName) {
  for (int i = 0; i < 100; ++i) Touch("p" + std::to_string(i) + ".htm");
  // Declared before the list, which is handed its address, so it is destroyed after the list.
  CountingObserver observer;
  SourceFileList list;
  list.SetFillObserver(&observer);
  list.ApplyFolderPath(site_);
  EXPECT_EQ(observer.events, "");  // 100 names: not a long fill
  Touch("p100.htm");
  // A new filter text makes the list read the folder again. No file matches the second mask, so
  // each name counts once: p0 to p100 give 101.
  list.SetMask("*.htm;*.txt");
  EXPECT_EQ(observer.events, "SE");
  EXPECT_EQ(list.Count(), 101u);
}

}  // namespace
}  // namespace quillmere
