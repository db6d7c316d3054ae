// Addresses that follow a renamed page: bare names in a flat run; relative and
// "/"-rooted paths across folders in a tree run; and a page whose <base href> points
// elsewhere, whose addresses stay as written.

#include "engine/clean/RenamedAddresses.h"

#include <gtest/gtest.h>

#include <climits>

#include "engine/clean/CleanLinker.h"

namespace quillmere {
namespace {

// Both runs share index.html, about.htm and "a b.htm". The tree run adds pages in folders, while
// the flat run has offers.htm beside the others. No keywords are set, so a linker built from this
// job has no links of its own to add.
ConversionJob SiteJob(bool tree) {
  ConversionJob job;
  job.options.mode = LinkingMode::kClean;
  // This option is what renames the pages: about.htm is written as about.html and post.php as
  // post.html, while index.html keeps its name and so gives nothing to rewrite.
  job.options.convertToHtml = true;
  job.options.recursive = tree;
  job.fileNames = tree ? std::vector<std::string>{"index.html", "about.htm", "a b.htm", "shop/offers.htm",
                                                  "shop/v1.2/old.htm", "blog/2024/post.php"}
                       : std::vector<std::string>{"index.html", "about.htm", "a b.htm", "offers.htm"};
  return job;
}

struct Case {
  // An output path, so already with its new ending: the page read from blog/2024/post.php appears
  // here as blog/2024/post.html. Relative addresses are resolved from its folder.
  const char* page;     // the linking page's output path
  const char* address;  // as written
  const char* expected; // "" : left as written
};

// Rewrite gives no value when an address is to stay as written. The table writes that as "", so
// value_or brings both to one form, and a row cannot tell no value from an empty rewritten
// address.
void ExpectCases(const RenamedAddresses& renamed, std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    const std::optional<std::string> rewritten = renamed.Rewrite(c.address, c.page);
    EXPECT_EQ(rewritten.value_or(""), c.expected) << c.page << ": " << c.address;
  }
}

// An address is resolved against the linking page's folder to find the page it means, but only the
// ending changes in the text. From blog/2024/post.html, "../../shop/./v1.2/../offers.htm" leads to
// shop/offers.htm, which is renamed, and the answer keeps the dots and detours as they were
// written. Query, fragment and "%20" are kept in the same way.
TEST(RenamedAddressesTest, TreeRunFollowsPathsAcrossFolders) {
  const ConversionJob job = SiteJob(true);
  ExpectCases(RenamedAddresses(job),
              {
                  {"index.html", "about.htm", "about.html"},
                  {"index.html", "./about.htm?x=1#top", "./about.html?x=1#top"},
                  {"index.html", "shop/offers.htm", "shop/offers.html"},
                  {"index.html", "shop/v1.2/old.htm", "shop/v1.2/old.html"},  // only the file's own name is cut
                  {"shop/offers.html", "../about.htm#a", "../about.html#a"},
                  {"blog/2024/post.html", "../../shop/offers.htm", "../../shop/offers.html"},
                  {"blog/2024/post.html", "/shop/offers.htm?q", "/shop/offers.html?q"},  // the source folder is the root
                  {"blog/2024/post.html", "../../shop/./v1.2/../offers.htm", "../../shop/./v1.2/../offers.html"},
                  {"shop/offers.html", "../a%20b.htm", "../a%20b.html"},
                  {"shop/offers.html", "offers.htm", "offers.html"},
                  {"blog/2024/post.html", "../../index.html", ""},  // not renamed
                  {"index.html", "offers.htm", ""},                  // no such page in this folder
                  {"index.html", "../about.htm", ""},                // above the site's root
                  {"index.html", "https://example.com/about.htm", ""},
                  {"index.html", "//example.com/about.htm", ""},
                  {"index.html", "mailto:about.htm", ""},
                  {"index.html", "shop%2Foffers.htm", ""},  // an escaped "/" is part of a name
                  {"index.html", "shop//offers.htm", ""},
                  {"index.html", "shop\\offers.htm", ""},
                  {"index.html", "shop/", ""},
              });
}

// Without folders a leading "./" is still accepted, but a path that starts at "/" or passes
// through a folder is left alone, even where "sub/../about.htm" would come back to a page of the
// run.
TEST(RenamedAddressesTest, FlatRunFollowsBareNamesOnly) {
  const ConversionJob job = SiteJob(false);
  ExpectCases(RenamedAddresses(job), {
                                         {"index.html", "about.htm", "about.html"},
                                         {"index.html", "./offers.htm#x", "./offers.html#x"},
                                         {"index.html", "a%20b.htm", "a%20b.html"},
                                         {"index.html", "/about.htm", ""},
                                         {"index.html", "sub/../about.htm", ""},
                                         {"index.html", "index.html", ""},
                                     });
  // The same pages without the conversion keep their names, so there is nothing to look up and the
  // set is empty.
  ConversionJob keepNames = job;
  keepNames.options.convertToHtml = false;
  EXPECT_TRUE(RenamedAddresses(keepNames).Empty());
}

TEST(RenamedAddressesTest, ShardKnowsThePagesOfTheWholeRun) {
  ConversionJob shard = SiteJob(true);
  // The full list has to be copied before fileNames is cut down to the shard's own page.
  // offers.htm is then known through runFileNames alone, and the link to it must still follow the
  // rename.
  shard.runFileNames = shard.fileNames;
  shard.fileNames = {"index.html"};
  EXPECT_EQ(RenamedAddresses(shard).Rewrite("shop/offers.htm", "index.html").value_or(""), "shop/offers.html");
}

// The linking page lies in shop/, so "../about.htm" means the renamed page at the root as long as
// the base is the page's own folder. A base of "./" keeps it there and a base with only a target
// changes nothing, while "../" or another site moves the starting point.
TEST(RenamedAddressesTest, BaseElsewhereKeepsThePagesAddresses) {
  const ConversionJob job = SiteJob(true);
  CleanLinker linker(job);
  struct BaseCase {
    const char* base;
    bool follows;
  };
  for (const BaseCase& c : {BaseCase{"", true}, BaseCase{"<base target=\"_top\">", true},
                            BaseCase{"<base href=\"./\">", true}, BaseCase{"<base href=\"https://example.com/\">", false},
                            BaseCase{"<base href=\"../\">", false}}) {
    const std::string page = std::string("<head>") + c.base + "</head><body><a href=\"../about.htm\">A</a></body>";
    std::string out;
    linker.Link(page, "shop/offers.html", 0, SIZE_MAX, out);
    const bool followed = out.find("../about.html\"") != std::string::npos;
    EXPECT_EQ(followed, c.follows) << c.base;
    // Not following is checked on the whole output: the page must come back byte for byte, not
    // merely without the new address.
    if (!c.follows) {
      EXPECT_EQ(out, page);
    }
  }
}

}  // namespace
}  // namespace quillmere
