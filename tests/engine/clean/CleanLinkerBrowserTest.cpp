// Clean-mode output as a browser reads it, with Gumbo (an HTML5 parser) as the judge:
// every inserted link is an <a> element of its own, holding just the text it was put
// around, never inside another link, a skipped element, the head, raw text or foreign
// content, and its address reads back as the URL was typed.

#include <gtest/gtest.h>
#include <gumbo.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>

#include "engine/clean/CleanLinker.h"
#include "tests/support/RandomPage.h"
#include "tests/support/TempFolder.h"

namespace quillmere {
namespace {

// Gumbo gives elements it has no tag for an empty normalized name, so for those the name is cut
// out of the source tag and lower-cased; a custom element can then match an entry of
// skippedElements.
std::string TagName(const GumboNode* node) {
  if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE) return "";
  const GumboElement& element = node->v.element;
  if (element.tag != GUMBO_TAG_UNKNOWN) return gumbo_normalized_tagname(element.tag);
  GumboStringPiece original = element.original_tag;
  // Narrows `original` in place from the whole tag, brackets and attributes included, to just the
  // name.
  gumbo_tag_from_original_text(&original);
  std::string name(original.data, original.length);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

struct Finding {
  std::size_t links = 0;
  // Gathered over the whole tree; the test prints the first one.
  std::vector<std::string> problems;
};

// Depth-first walk. `ancestors` holds the names of the elements open around `node`, outermost
// first, and is the same again on return, so siblings see the same stack.
void Check(const GumboNode* node, const std::set<std::string>& forbidden, const std::set<std::string>& urls,
           std::vector<std::string>& ancestors, Finding& finding) {
  if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE) return;
  const GumboElement& element = node->v.element;
  const std::string name = TagName(node);
  if (name == "a" && gumbo_get_attribute(&element.attributes, "data-quillmere") != nullptr) {
    ++finding.links;
    for (const std::string& ancestor : ancestors) {
      if (forbidden.count(ancestor) != 0) finding.problems.push_back("a link inside <" + ancestor + ">");
    }
    // An <a> within <svg> has the same name, so only the namespace tells it apart.
    if (element.tag_namespace != GUMBO_NAMESPACE_HTML) finding.problems.push_back("a link in foreign content");
    const GumboAttribute* href = gumbo_get_attribute(&element.attributes, "href");
    // Gumbo has already resolved character references in the value, so "&amp;amp;" in the output
    // compares as the "&" of the typed URL.
    if (href == nullptr || urls.count(href->value) == 0) {
      finding.problems.push_back("an address that is not a URL of the list: " + std::string(href ? href->value : "(none)"));
    }
    // The length is tested first, so an empty link is reported without reading a child that is not
    // there.
    if (element.children.length != 1 || static_cast<const GumboNode*>(element.children.data[0])->type == GUMBO_NODE_ELEMENT) {
      finding.problems.push_back("a link that holds more than its text");
    }
  }
  // Pushed only after the element's own check, otherwise each link would count as lying inside an
  // <a>.
  ancestors.push_back(name);
  for (unsigned i = 0; i < element.children.length; ++i) {
    Check(static_cast<const GumboNode*>(element.children.data[i]), forbidden, urls, ancestors, finding);
  }
  ancestors.pop_back();
}

// The tree points into `output` and is freed before the return; the finding holds its own strings
// and outlives it.
Finding Judge(const std::string& output, const ConversionJob& job) {
  std::set<std::string> forbidden = {"a", "head", "script", "style", "textarea", "title", "template",
                                     "noscript", "iframe", "xmp", "noembed", "noframes", "svg", "math"};
  forbidden.insert(job.options.skippedElements.begin(), job.options.skippedElements.end());
  const std::set<std::string> urls(job.urls.begin(), job.urls.end());
  GumboOutput* parsed = gumbo_parse_with_options(&kGumboDefaultOptions, output.data(), output.size());
  Finding finding;
  std::vector<std::string> ancestors;
  Check(parsed->root, forbidden, urls, ancestors, finding);
  gumbo_destroy_output(&kGumboDefaultOptions, parsed);
  return finding;
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  // Moves on by one byte, so overlapping matches count too: "aa" is found twice in "aaa".
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

TEST(CleanLinkerBrowserTest, EveryInsertedLinkStandsAloneInVisibleText) {
  std::mt19937 random(31);
  std::size_t links = 0;
  std::vector<std::string> pages;
  for (int i = 0; i < 2000; ++i) pages.push_back(support::RandomPage(random));
  for (const char* folder : {QUILLMERE_SOURCE_DIR "/examples/site", "/tmp/quillmere-bench/site"}) {
    std::error_code error;
    std::size_t taken = 0;
    // With an error code, a folder that does not exist gives no entries instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
      if (entry.is_regular_file() && taken++ < 100) pages.push_back(support::ReadFile(entry.path().string()));
    }
  }
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const std::string& page = pages[i];
    // Pages with server blocks are not HTML to a browser, and pages that already hold
    // the marker would be judged on links the run did not make.
    if (page.find("<?") != std::string::npos || page.find("<%") != std::string::npos ||
        page.find("data-quillmere") != std::string::npos || page.find('\0') != std::string::npos) {
      continue;
    }
    ConversionJob job;
    job.keywords = {"garden", "seeds", "the", "New York", "café", "x", "a", "class", "body", "compost", "C++"};
    job.urls = {"https://x.org/?a=1&b=\"2\"", "/g<>.html", "u"};
    job.options.mode = LinkingMode::kClean;
    // The periods 2, 3 and 5 share no factor, so 30 pages in a row meet every combination. Page 0
    // has the body rule, no keyword limit (0) and ignored case; page 1 has none of the body rule,
    // a limit of 1 and exact case.
    job.options.onlyWithinBody = i % 2 == 0;
    job.options.maxPerKeyword = i % 3;
    job.options.ignoreCase = i % 5 == 0;
    CleanLinker linker(job);
    std::string output;
    const std::size_t inserted = linker.Link(page, "page.html", static_cast<std::uint32_t>(i), SIZE_MAX, output);
    const Finding finding = Judge(output, job);
    ASSERT_TRUE(finding.problems.empty()) << finding.problems[0] << " in " << ::testing::PrintToString(output);
    // Fewer links in the tree means one was swallowed, say by a comment or an attribute; more
    // means the parser cloned a misnested <a>.
    ASSERT_EQ(finding.links, inserted) << ::testing::PrintToString(output);
    ASSERT_EQ(Count(output, "data-quillmere"), inserted);
    links += inserted;
  }
  // Without a floor the test would also pass if nothing were ever linked.
  EXPECT_GT(links, 300u) << "the pages should have given many links";
}

}  // namespace
}  // namespace quillmere
