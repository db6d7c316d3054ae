// The clean mode on Markdown pages: where links go and where they never do, construct
// by construct; the address written so that renderers read it back; then properties on
// generated pages and the Markdown that Debian's packages ship: a renderer (cmark-gfm)
// shows the output as the input with links added and none inside another link or in
// code, unlinking gives the input back, and a second run changes nothing.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "engine/clean/CleanLinker.h"
#include "engine/markdown/MarkdownFormat.h"
#include "engine/markdown/MarkdownLink.h"
#include "engine/markdown/MarkdownMap.h"
#include "tests/support/MarkdownJudge.h"
#include "tests/support/RandomMarkdown.h"

namespace quillmere {
namespace {

ConversionOptions MarkdownOptions() {
  ConversionOptions options;
  options.mode = LinkingMode::kClean;
  options.maxPerKeyword = 0;  // every occurrence, so that a wrong place shows
  return options;
}

std::string Link(std::string_view page, const std::vector<std::string>& keywords, const std::vector<std::string>& urls,
                 const ConversionOptions& options, std::size_t* links = nullptr) {
  ConversionJob job;
  job.keywords = keywords;
  job.urls = urls;
  job.options = options;
  CleanLinker linker(job);
  linker.UseFormat(MarkdownPageFormat());
  std::string out;
  const std::size_t made = linker.Link(page, "page.md", 0, SIZE_MAX, out);
  if (links) *links = made;
  return out;
}

std::string M(std::string_view text) { return "[" + std::string(text) + "](<u> \"\")"; }

TEST(MarkdownLinkerTest, LinksOnlyWhereAReaderSeesText) {
  struct Case {
    std::string name;
    std::string page;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"paragraph", "a kw b\n", "a " + M("kw") + " b\n"},
      {"fence of four holding three", "````\n```\nkw\n```\n````\nkw\n", "````\n```\nkw\n```\n````\n" + M("kw") + "\n"},
      {"tilde fence", "~~~\nkw\n~~~\n", "~~~\nkw\n~~~\n"},
      {"code span of two backticks", "a ``x ` kw`` kw\n", "a ``x ` kw`` " + M("kw") + "\n"},
      {"unmatched backticks are text", "a `` kw\n", "a `` " + M("kw") + "\n"},
      {"link text", "[a kw](http://x.org) kw\n", "[a kw](http://x.org) " + M("kw") + "\n"},
      {"image text", "![kw](i.png)\n", "![kw](i.png)\n"},
      {"reference definition", "[kw]: http://x.org \"kw\"\n\n[kw]\n", "[kw]: http://x.org \"kw\"\n\n[kw]\n"},
      {"YAML front matter", "---\ntitle: kw\n---\nkw\n", "---\ntitle: kw\n---\n" + M("kw") + "\n"},
      {"TOML front matter", "+++\ntitle = \"kw\"\n+++\nkw\n", "+++\ntitle = \"kw\"\n+++\n" + M("kw") + "\n"},
      {"not front matter further down", "x\n\n---\n\nkw\n", "x\n\n---\n\n" + M("kw") + "\n"},
      {"shortcode", "a {{< x kw >}} b {{% kw %}}\n", "a {{< x kw >}} b {{% kw %}}\n"},
      {"template tags", "a {% if kw %} {{ kw }} b\n", "a {% if kw %} {{ kw }} b\n"},
      {"math", "$kw$ and $$kw$$\n", "$kw$ and $$kw$$\n"},
      {"wiki link", "[[kw]] and [[a|kw]]\n", "[[kw]] and [[a|kw]]\n"},
      {"heading skipped by default", "# kw\n\nkw\n===\n", "# kw\n\nkw\n===\n"},
      {"autolink", "<http://kw.org>\n", "<http://kw.org>\n"},
      {"bare URL", "see http://a.org/kw and www.kw.org or me@kw.org\n",
       "see http://a.org/kw and www.kw.org or me@kw.org\n"},
      {"footnote label and its note", "a[^kw]\n\n[^kw]: note kw\n", "a[^kw]\n\n[^kw]: note " + M("kw") + "\n"},
      {"indented code", "    kw\n", "    kw\n"},
      {"table cell", "| a | b |\n|---|---|\n| kw | x |\n", "| a | b |\n|---|---|\n| " + M("kw") + " | x |\n"},
      {"list item", "- kw\n", "- " + M("kw") + "\n"},
      {"block quote", "> kw\n", "> " + M("kw") + "\n"},
      {"emphasis inside", "*kw* and **kw**\n", "*" + M("kw") + "* and **" + M("kw") + "**\n"},
      {"emphasis inside a word", "a*kw*b\n", "a*kw*b\n"},
      {"raw HTML block", "<div>\nkw\n</div>\n", "<div>\nkw\n</div>\n"},
      {"inline anchor", "<a href=\"x\">kw</a> kw\n", "<a href=\"x\">kw</a> " + M("kw") + "\n"},
      {"image bang before", "!kw\n", "!kw\n"},
      {"escape before", "\\kw\n", "\\kw\n"},
      {"bracket before", "[x]kw\n", "[x]kw\n"},
      {"entity beside", "&amp;kw\n", "&amp;" + M("kw") + "\n"},
      {"CR LF kept", "a\r\nkw\r\n\r\n- kw\r\n", "a\r\n" + M("kw") + "\r\n\r\n- " + M("kw") + "\r\n"},
      {"byte order mark", "\xEF\xBB\xBF---\nt: kw\n---\nkw\n", "\xEF\xBB\xBF---\nt: kw\n---\n" + M("kw") + "\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Link(c.page, {"kw"}, {"u"}, MarkdownOptions()), c.expected) << c.name;
}

TEST(MarkdownLinkerTest, KeywordsNeverSpanEmphasisOrMarkup) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"*a*b\n", "ab"},            // across an emphasis marker
      {"a\nb\n", "a\nb"},          // across a line end
      {"a_b c\n", "a_b"},          // an underscore may turn into emphasis
      {"a [b] c\n", "a [b]"},      // brackets
      {"x `a` y\n", "`a`"},        // backticks
  };
  for (const auto& [page, keyword] : cases) {
    EXPECT_EQ(Link(page, {keyword}, {"u"}, MarkdownOptions()), page) << keyword;
  }
}

TEST(MarkdownLinkerTest, HeadingsFollowTheSkippedElements) {
  ConversionOptions options = MarkdownOptions();
  options.skippedElements = {"h1", "blockquote"};
  EXPECT_EQ(Link("# kw\n## kw\n> kw\n", {"kw"}, {"u"}, options), "# kw\n## " + M("kw") + "\n> kw\n");
}

TEST(MarkdownLinkerTest, WithoutTheMarkTheTitleIsLeftOut) {
  ConversionOptions options = MarkdownOptions();
  options.markLinks = false;
  EXPECT_EQ(Link("kw\n", {"kw"}, {"u"}, options), "[kw](<u>)\n");
}

// Every renderer must read the address back as typed: the judge's reading of the
// destination, with only the bytes percent-encoded that had to be.
TEST(MarkdownLinkerTest, TheAddressReadsBackAsTyped) {
  struct Case {
    std::string url;
    std::string read;
  };
  const std::vector<Case> cases = {
      {"https://example.org/a_(b)*c*", "https://example.org/a_(b)*c*"},
      {"https://example.org/a b", "https://example.org/a%20b"},
      {"https://example.org/<x>", "https://example.org/%3Cx%3E"},
      {"https://example.org/a\\b", "https://example.org/a%5Cb"},
      {"https://example.org/?a=1&copy;b=2&c", "https://example.org/?a=1&copy;b=2&c"},
      {"https://example.org/a|b`c", "https://example.org/a%7Cb%60c"},
      {"https://example.org/\"q\"", "https://example.org/\"q\""},
      {"https://example.org/é", "https://example.org/é"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(markdown_judge::ReadDestination(MarkdownDestination(c.url)), c.read) << c.url;
  }
}

TEST(MarkdownLinkerTest, ExistingLinksCountAgainstTheLimits) {
  ConversionOptions options = MarkdownOptions();
  options.maxPerKeyword = 1;
  EXPECT_EQ(Link("[kw](x) kw\n", {"kw"}, {"u"}, options), "[kw](x) kw\n");
  options.maxPerKeyword = 0;
  options.maxPerUrl = 1;
  EXPECT_EQ(Link("[a](u) kw\n", {"kw"}, {"u"}, options), "[a](u) kw\n");
}

TEST(MarkdownLinkerTest, UnlinkTakesOutOnlyMarks) {
  const std::string page = "```\n[kw](<u> \"\")\n```\n[kw](<u>) [kw](<u> \"t\") [kw](<u> \"\") `[kw](<u> \"\")`\n";
  std::string out;
  EXPECT_EQ(UnlinkMarkdown(page, out), 1u);
  EXPECT_EQ(out, "```\n[kw](<u> \"\")\n```\n[kw](<u>) [kw](<u> \"t\") kw `[kw](<u> \"\")`\n");
  // The marks hold no batch: a run asked for one batch's links leaves them.
  out.clear();
  EXPECT_EQ(UnlinkMarkdown(page, out, nullptr, "b1"), 0u);
  EXPECT_EQ(out, page);
}

// The promises, on one page.
void ExpectPromises(const std::string& page, const std::vector<std::string>& keywords, const ConversionOptions& options,
                    const std::string& name) {
  const std::vector<std::string> urls = {"https://example.org/a", "https://example.org/b c", "u"};
  std::size_t links = 0;
  const std::string out = Link(page, keywords, urls, options, &links);
  // Unlinking gives the page back.
  std::string back;
  EXPECT_EQ(UnlinkMarkdown(out, back), links) << name;
  ASSERT_EQ(back, page) << name;
  // A second run changes nothing.
  EXPECT_EQ(Link(out, keywords, urls, options), out) << name;
  // A renderer shows the output as the page, with the inserted links added, none of them
  // inside another link or in code.
  std::set<std::string> hrefs;
  for (const std::string& url : urls) hrefs.insert(markdown_judge::RenderedHref(MarkdownDestination(url)));
  const markdown_judge::Unwrapped rendered = markdown_judge::Unwrap(markdown_judge::Render(out), hrefs);
  const markdown_judge::Unwrapped original = markdown_judge::Unwrap(markdown_judge::Render(page), hrefs);
  EXPECT_EQ(rendered.html, original.html) << name << "\n--- input:\n" << page << "\n--- output:\n" << out;
  EXPECT_EQ(rendered.nested, original.nested) << name;
}

TEST(MarkdownLinkerProperties, GeneratedPages) {
  std::mt19937 random(20240611);
  for (int i = 0; i < 400; ++i) {
    const std::string page = RandomMarkdown(random);
    ConversionOptions options = MarkdownOptions();
    options.maxPerKeyword = random() % 3;
    options.ignoreCase = random() % 2 == 0;
    options.wholeWords = random() % 4 != 0;
    ExpectPromises(page, MarkdownKeywords(), options, "generated page " + std::to_string(i));
    if (HasFailure()) break;
  }
}

// Debian's packages ship Markdown under /usr/share/doc (some gzipped, left out here).
TEST(MarkdownLinkerProperties, RealPages) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator("/usr/share/doc", error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (it->is_regular_file(error) && name.size() > 3 && name.substr(name.size() - 3) == ".md" &&
        it->file_size(error) < 200'000) {
      files.push_back(it->path());
    }
  }
  if (files.empty()) GTEST_SKIP() << "no Markdown under /usr/share/doc";
  std::sort(files.begin(), files.end());
  // Words every such page has, so that links go in.
  const std::vector<std::string> keywords = {"the", "Debian", "file", "version", "use", "install", "package"};
  for (const std::filesystem::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    ConversionOptions options = MarkdownOptions();
    options.maxPerKeyword = 3;
    ExpectPromises(bytes.str(), keywords, options, file.string());
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace quillmere
