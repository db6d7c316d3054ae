// Folder trees through quillmere-cli: a tree run against the flat runs of its folders,
// renamed pages followed across folders, a complete site with --copy-others, shards,
// --unlink, a dry run, and the options' mistakes. The site is tests/support/SiteTree.h.

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <map>

#include <nlohmann/json.hpp>

#include "tests/support/RunCli.h"
#include "tests/support/SiteTree.h"
#include "tests/support/TempFolder.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using support::CliResult;
using support::ReadFile;
using support::TempFolder;
using support::WriteFile;
using Tree = std::map<std::string, std::string>;

class TreeCliTest : public ::testing::Test {
 protected:
  TreeCliTest() {
    char buffer[PATH_MAX];
    root_ = realpath(temp_.Path().c_str(), buffer);
    site_ = support::MakeSiteTree(root_);
    WriteFile(root_ + "/kw.txt", "Quillmere\n");
    WriteFile(root_ + "/url.txt", "https://quillmere.example/\n");
  }

  CliResult Run(const std::string& arguments) {
    return support::RunCli(temp_, root_, arguments, "XDG_CACHE_HOME='" + root_ + "/cache'");
  }
  CliResult RunOk(const std::string& arguments) {
    const CliResult result = Run(arguments);
    EXPECT_EQ(result.exitCode, 0) << arguments << "\n" << result.err;
    return result;
  }

  // Makes the destination folder `name` (a run never creates its destination).
  std::string Destination(const std::string& name) {
    fs::create_directories(root_ + "/" + name);
    return name;
  }

  // Every plain file under `folder` (links and hidden entries left out) by its path.
  static Tree Files(const std::string& folder) {
    Tree files;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
      if (it->path().filename().string()[0] == '.' || it->is_symlink()) {
        if (it->is_directory()) it.disable_recursion_pending();
        continue;
      }
      if (it->is_regular_file()) files[it->path().lexically_relative(folder)] = ReadFile(it->path());
    }
    return files;
  }

  TempFolder temp_;
  std::string root_;
  std::string site_;
};

TEST_F(TreeCliTest, TreeRunEqualsTheFlatRunsOfItsFoldersFileForFile) {
  // With one URL every link goes to it, so a file's output does not depend on the
  // files converted before it, and the runs must agree byte for byte.
  for (const std::string mode : {"classic", "clean"}) {
    // The runs stamp one batch, so that their marks agree too.
    const std::string lists =
        " --mode " + mode + (mode == "clean" ? " --batch tree" : "") + " --no-html -k kw.txt -u url.txt ";
    fs::remove_all(site_ + "/out");
    fs::create_directory(site_ + "/out");
    RunOk("--recursive --exclude drafts" + lists + "site site/out");
    Tree flat;
    for (const std::string folder : {"", "blog", "blog/2024", "shop"}) {
      const std::string destination = root_ + "/flat/" + folder;
      fs::create_directories(destination);
      RunOk(lists + "'" + site_ + "/" + folder + "' '" + destination + "'");
    }
    const Tree tree = Files(site_ + "/out");
    EXPECT_EQ(tree, Files(root_ + "/flat")) << mode;
    std::vector<std::string> names;
    for (const auto& [name, bytes] : tree) names.push_back(name);
    std::vector<std::string> expected = support::SiteTreePages();
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected) << mode;
    fs::remove_all(root_ + "/flat");
  }
}

TEST_F(TreeCliTest, RenamedPagesAreFollowedAcrossFolders) {
  fs::remove(site_ + "/out");
  RunOk("--recursive --mode clean --html -k kw.txt -u url.txt site " + Destination("out"));
  const Tree out = Files(root_ + "/out");
  EXPECT_TRUE(out.contains("blog/2024/post.html"));
  EXPECT_TRUE(out.contains("notes.html"));
  const std::string& home = out.at("index.html");
  EXPECT_NE(home.find("href=\"shop/offers.html\""), std::string::npos);
  EXPECT_NE(home.find("href=\"/blog/2024/post.html?x=1#c\""), std::string::npos);
  const std::string& post = out.at("blog/2024/post.html");
  EXPECT_NE(post.find("href=\"../../shop/offers.html#a\""), std::string::npos);
  EXPECT_NE(post.find("href=\"https://example.com/about.htm\""), std::string::npos);  // another site
  const std::string& shop = out.at("shop/index.html");
  EXPECT_NE(shop.find("href=\"../about.html\""), std::string::npos);
  EXPECT_NE(shop.find("href=\"offers.html?q=1\""), std::string::npos);
  EXPECT_NE(shop.find("href=\"/shop/offers.html\""), std::string::npos);
  // The page whose base points elsewhere keeps its addresses.
  EXPECT_NE(out.at("blog/2024/based.html").find("href=\"../../about.htm\""), std::string::npos);
}

TEST_F(TreeCliTest, CopyOthersMakesTheCompleteSiteByteForByte) {
  // Clean mode with nothing to link changes no byte, so the destination must be the
  // source tree itself, less what a run does not follow.
  fs::remove(site_ + "/out");
  const CliResult result =
      RunOk("--recursive --copy-others --exclude drafts --mode clean --no-html --report report.json site " +
            Destination("out"));
  Tree expected = Files(site_);
  std::erase_if(expected, [](const auto& entry) { return entry.first.starts_with("drafts/"); });
  EXPECT_EQ(Files(root_ + "/out"), expected);
  const nlohmann::json report = nlohmann::json::parse(ReadFile(root_ + "/report.json"));
  EXPECT_EQ(report["totals"]["files"], support::SiteTreePages().size());
  EXPECT_EQ(report["copied"]["files"], 3);
  EXPECT_EQ(report["copied"]["names"], (std::vector<std::string>{"logo.png", "shop/img/photo.jpg", "style.css"}));
  EXPECT_EQ(report["files"][1]["name"], "blog/2024/based.htm");

  // A file copied over a converted file's output would lose it: it is left alone.
  fs::remove_all(root_ + "/out");
  WriteFile(site_ + "/shop/offers.html", "an older copy");
  const CliResult clash =
      RunOk("--recursive --copy-others --exclude drafts -f '*.htm' site " + Destination("out"));
  EXPECT_NE(clash.err.find("not copied: a converted file is written under the same name (shop/offers.html)"),
            std::string::npos)
      << clash.err;
  EXPECT_NE(ReadFile(root_ + "/out/shop/offers.html"), "an older copy");
  EXPECT_EQ(ReadFile(root_ + "/out/shop/index.html"), ReadFile(site_ + "/shop/index.html"));  // copied
}

TEST_F(TreeCliTest, ShardsOfATreeRunEqualOneRun) {
  fs::remove(site_ + "/out");
  const std::string options = "--recursive --copy-others --exclude drafts --seed 7 -k kw.txt -u url.txt ";
  for (const std::string mode : {"classic", "clean"}) {
    // The single run stamps the batch that the plan gives its shards.
    const std::string batch = mode == "clean" ? "--batch tree " : "";
    RunOk(options + batch + "--mode " + mode + " site " + Destination("one"));
    RunOk(options + batch + "--mode " + mode + " --write-plan plan site " + Destination("shards"));
    for (const char* shard : {"1/3", "2/3", "3/3"}) {
      RunOk(options + "--mode " + mode + " --plan plan --shard " + shard + " site shards");
    }
    EXPECT_EQ(Files(root_ + "/shards"), Files(root_ + "/one")) << mode;
    fs::remove_all(root_ + "/one");
    fs::remove_all(root_ + "/shards");
  }
}

TEST_F(TreeCliTest, UnlinkGivesTheTreeBack) {
  fs::remove(site_ + "/out");
  RunOk("--recursive --mode clean --no-html -k kw.txt -u url.txt site " + Destination("linked"));
  RunOk("--recursive --unlink --no-html linked " + Destination("back"));
  Tree expected = Files(site_);
  std::erase_if(expected, [](const auto& entry) {
    return !(entry.first.ends_with(".htm") || entry.first.ends_with(".html") || entry.first.ends_with(".txt"));
  });
  EXPECT_NE(Files(root_ + "/linked"), expected);
  EXPECT_EQ(Files(root_ + "/back"), expected);
}

TEST_F(TreeCliTest, DryRunCreatesNoFolder) {
  fs::remove(site_ + "/out");
  const CliResult result =
      RunOk("--recursive --copy-others --dry-run -k kw.txt -u url.txt site " + Destination("out"));
  EXPECT_TRUE(fs::is_empty(root_ + "/out"));
  EXPECT_NE(result.out.find("9 of 9 files"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("3 of 3 other files would be copied"), std::string::npos) << result.out;

  // A file standing where a folder must go fails the run, as a real run would.
  WriteFile(root_ + "/out/shop", "a file");
  EXPECT_EQ(Run("--recursive --dry-run -k kw.txt -u url.txt site out").exitCode, 1);
}

TEST_F(TreeCliTest, TheChecksSpeakOfTheTree) {
  // A flat run hears what it leaves in the sub-folders.
  const CliResult flat = RunOk("-k kw.txt -u url.txt site " + Destination("flat"));
  EXPECT_NE(flat.err.find("warning: 6 files in 4 sub-folders match the filter but will not be converted: blog/, "
                          "blog/2024/, drafts/ and shop/."),
            std::string::npos)
      << flat.err;
  EXPECT_EQ(RunOk("--recursive -k kw.txt -u url.txt site " + Destination("tree")).err.find("sub-folders match"),
            std::string::npos);

  // A tree run into a folder that holds its source would read its own outputs: refused
  // before anything is written.
  const CliResult above = Run("--recursive -k kw.txt -u url.txt site .");
  EXPECT_EQ(above.exitCode, 2);
  EXPECT_NE(above.err.find("The destination folder holds the source folder"), std::string::npos) << above.err;
  EXPECT_FALSE(fs::exists(root_ + "/index.html"));
}

TEST_F(TreeCliTest, PagesLinkedToEachOther) {
  WriteFile(site_ + "/blog/2024/tips.htm", support::SitePage("Garden Tips", "<p>See the Offers, the Shop, the Blog.</p>"));
  fs::remove(site_ + "/out");
  RunOk("--recursive --exclude drafts --mode clean --link-pages --no-new-window --no-hide-status "
        "--batch b1 --report report.json site " + Destination("linked"));
  const std::string tips = ReadFile(root_ + "/linked/blog/2024/tips.html");
  for (const char* link : {"<a href=\"../../shop/offers.html\" data-quillmere=\"b1\">Offers</a>",
                           "<a href=\"../../shop/index.html\" data-quillmere=\"b1\">Shop</a>",
                           "<a href=\"../index.html\" data-quillmere=\"b1\">Blog</a>"}) {
    EXPECT_NE(tips.find(link), std::string::npos) << link << "\n" << tips;
  }
  // The report's site map: each page's names and what became of them, the links between
  // pages (those already there too), and the pages no other page links to.
  const nlohmann::json site = nlohmann::json::parse(ReadFile(root_ + "/report.json"))["site"];
  EXPECT_EQ(site["pages"][0]["name"], "about.htm");
  EXPECT_EQ(site["pages"][0]["names"][0], (nlohmann::json{{"name", "About"}, {"from", "title"}, {"status", "stop words"}}));
  EXPECT_EQ(site["links"][0], (nlohmann::json{{"from", "about.htm"}, {"to", "shop/index.html"}, {"inserted", 0},
                                              {"existing", 1}}));
  EXPECT_EQ(site["unlinked"], (nlohmann::json{"blog/2024/based.htm", "blog/2024/tips.htm", "notes.txt"}));

  // The CSV rows of links to pages carry the name and the address written.
  RunOk("--recursive --exclude drafts --mode clean --link-pages --report links.csv site " + Destination("again"));
  EXPECT_NE(ReadFile(root_ + "/links.csv").find("blog/2024/tips.htm,4,Offers,../../shop/offers.html,"),
            std::string::npos)
      << ReadFile(root_ + "/links.csv");
}

TEST_F(TreeCliTest, MistakesInTheOptions) {
  struct Case {
    const char* arguments;
    const char* message;
  };
  WriteFile(root_ + "/stop.txt", "the\n");
  for (const Case& c : {Case{"--exclude drafts site out", "--exclude names sub-folders; it needs --recursive"},
                        Case{"--recursive --exclude / site out", "--exclude needs a pattern"},
                        Case{"--link-pages site out", "clean-mode settings need --mode clean"},
                        Case{"--mode clean --stop-words stop.txt site out", "need --link-pages"},
                        Case{"--mode clean --link-pages --ambiguous most site out", "--ambiguous"},
                        Case{"--mode clean --link-pages --stop-words none.txt site out", "cannot read stop words file"}}) {
    const CliResult result = Run(c.arguments);
    EXPECT_EQ(result.exitCode, 2) << c.arguments;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
}

}  // namespace
}  // namespace quillmere
