// The tree a run takes: which files of which folders, in which order, what is not
// followed, and what a flat run leaves behind in sub-folders.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <filesystem>

#include "engine/EInOutError.h"
#include "sources/SourceFileList.h"
#include "sources/SourceTree.h"
#include "tests/support/SiteTree.h"
#include "tests/support/TempFolder.h"

namespace quillmere {
namespace {

using support::TempFolder;
using Names = std::vector<std::string>;

class SourceTreeTest : public ::testing::Test {
 protected:
  SourceTreeTest() {
    char buffer[PATH_MAX];
    site_ = support::MakeSiteTree(realpath(temp_.Path().c_str(), buffer));
    rules_.filter = SourceFileList::kDefaultMask;
    rules_.recursive = true;
    rules_.excludes = {"drafts"};
    rules_.destinationFolder = site_ + "/out";
  }

  TempFolder temp_;
  std::string site_;
  TreeRules rules_;
};

TEST_F(SourceTreeTest, TakesTheTreeInPathOrderAndFollowsNoLoopHiddenExcludedOrDestination) {
  // The destination holds an earlier run's output, which must never be read again.
  support::WriteFile(site_ + "/out/index.html", "old output");
  const SourceTree tree = ReadSourceTree(site_, rules_);
  EXPECT_EQ(tree.files, support::SiteTreePages());
  EXPECT_EQ(tree.others, (Names{"logo.png", "shop/img/photo.jpg", "style.css"}));
  EXPECT_EQ(tree.folders, 5u);  // the top, blog, blog/2024, shop, shop/img
}

TEST_F(SourceTreeTest, TopFolderListsExactlyAsTheWindowsList) {
  // Overlapping masks find a file twice, in the order the masks found it; mixed case
  // sorts without regard to case.
  support::WriteFile(site_ + "/Zeta.HTM", "z");
  support::WriteFile(site_ + "/alpha.html", "a");
  const std::string start = std::filesystem::current_path();
  for (const std::string filter : {"*.htm*;index.*", "*", "*.txt", ""}) {
    SourceFileList list;
    list.ApplyFolderPath(site_ + "/");
    list.SetMask(filter);
    TreeRules flat = rules_;
    flat.filter = filter;
    flat.recursive = false;
    const SourceTree tree = ReadSourceTree(site_, flat);
    EXPECT_EQ(tree.files, list.Names()) << filter;
    EXPECT_EQ(tree.folders, 1u);
    flat.recursive = true;
    // The tree run's top-folder files are those same files, in the same order.
    Names top;
    for (const std::string& name : ReadSourceTree(site_, flat).files) {
      if (name.find('/') == std::string::npos) top.push_back(name);
    }
    EXPECT_EQ(top, list.Names()) << filter;
  }
  std::filesystem::current_path(start);
}

TEST_F(SourceTreeTest, ExcludePatternsLeaveOutWholeFolders) {
  struct Case {
    Names excludes;
    Names expected;
  };
  const Case cases[] = {
      {{"drafts", "blog"}, {"about.htm", "index.html", "notes.txt", "shop/index.html", "shop/offers.htm"}},
      {{"**/2024", "drafts", "shop"}, {"about.htm", "blog/index.html", "index.html", "notes.txt"}},
      {{"*", "/drafts/"}, {"about.htm", "index.html", "notes.txt"}},
      {{"blog/*", "d?afts"},
       {"about.htm", "blog/index.html", "index.html", "notes.txt", "shop/index.html", "shop/offers.htm"}},
  };
  for (const Case& c : cases) {
    rules_.excludes = c.excludes;
    EXPECT_EQ(ReadSourceTree(site_, rules_).files, c.expected) << c.excludes[0];
  }
}

TEST_F(SourceTreeTest, CountsWhatAFlatRunLeavesInSubfolders) {
  rules_.excludes.clear();
  const LeftInSubfolders left = CountLeftInSubfolders(site_, rules_);
  // blog/2024 (2), blog (1), shop (2), drafts (1); not the hidden folder, the loop or
  // the destination, and not shop/img, which holds no page.
  EXPECT_EQ(left.files, 6u);
  EXPECT_EQ(left.folders, (std::vector<std::string>{"blog", "blog/2024", "drafts", "shop"}));

  TempFolder flat;
  support::WriteFile(flat / "a.html", "a");
  std::filesystem::create_directory(flat / "images");
  support::WriteFile(flat / "images/a.png", "png");
  EXPECT_EQ(CountLeftInSubfolders(flat.Path(), rules_).files, 0u);
}

TEST_F(SourceTreeTest, AFolderThatIsNotThereIsAnError) {
  try {
    ReadSourceTree(site_ + "/missing", rules_);
    FAIL() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode(), ENOENT);
  }
}

}  // namespace
}  // namespace quillmere
