/*
 * Pins down how a system error code and the path it came with turn into the text of an
 * EInOutError, when a message gets a closing full stop, and where the limit on path length lies.
 * The expected texts are written out in full, so a changed word in a message fails here.
 */
#include "engine/EInOutError.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "engine/base/FilePath.h"
#include "tests/support/TempFolder.h"

namespace quillmere {
namespace {

TEST(EInOutErrorTest, MessageIsChosenByTheSystemErrorCode) {
  support::TempFolder folder;
  const std::string inExistingFolder = folder / "missing.htm";
  // ENOENT alone does not say whether the file or its folder is missing; the folder part of the
  // path decides. "no-such-folder" is not created, so this path gives "Invalid filename", while
  // the one above gives "File not found".
  const std::string inMissingFolder = folder / "no-such-folder/out.html";
  struct Case {
    int err;
    std::string path, expected;
  } cases[] = {
      {ENOENT, inExistingFolder, "File not found"},
      {ENOENT, inMissingFolder, "Invalid filename"},
      {ENOENT, "bare-name-in-current-folder", "File not found"},
      {EMFILE, inExistingFolder, "Too many open files"},
      {ENFILE, inExistingFolder, "Too many open files"},
      {EACCES, inExistingFolder, "File access denied"},
      {EPERM, inExistingFolder, "File access denied"},
      {EROFS, inExistingFolder, "File access denied"},
      {ENOSPC, inExistingFolder, "Disk full"},
      {EDQUOT, inExistingFolder, "Disk full"},
      // Codes that happen to equal a table code must not borrow its message.
      {EIO, inExistingFolder, "I/O error 5"},
      {ESRCH, inExistingFolder, "I/O error 3"},
      {EFBIG, inExistingFolder, "I/O error 27"},
      {ENAMETOOLONG, inExistingFolder, "I/O error 36"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InOutErrorMessage(c.err, c.path), c.expected) << "errno " << c.err;
    try {
      RaiseInOutError(c.err, c.path);
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.ErrorCode(), c.err);
      EXPECT_EQ(e.what(), c.expected);
    }
  }
}

TEST(EInOutErrorTest, FullStopIsAddedUnlessTheLastByteIsAFullStopOrSortsBelowIt) {
  struct Case {
    std::string message, expected;
  } cases[] = {
      {"File not found", "File not found."},
      {"I/O error 5", "I/O error 5."},
      {"Done.", "Done."},
      {"Really!", "Really!"},     // "!" sorts below "."
      {"a-", "a-"},
      {"a ", "a "},
      {"a/", "a/."},              // "/" sorts above "."
      {"caf\xC3\xA9", "caf\xC3\xA9."},  // bytes above 0x7F sort above "."
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(WithFullStop(c.message), c.expected) << c.message;
}

TEST(EInOutErrorTest, PathsLongerThan259BytesAreRefused) {
  // The limit counts bytes and includes 259. JoinPath keeps the slash of a folder "/" and adds its
  // own, which gives "//x".
  EXPECT_NO_THROW(CheckPathLength(std::string(259, 'a')));
  EXPECT_THROW(CheckPathLength(std::string(260, 'a')), EInOutError);
  EXPECT_EQ(JoinPath("/", "x"), "//x");
  EXPECT_EQ(JoinPath("/tmp/a", "b.htm"), "/tmp/a/b.htm");
}

}  // namespace
}  // namespace quillmere
