// The clean linker with written forms: variants share their line's limit and URL, the
// longest form wins at one place, the links tell the form found; plurals; and on
// generated pages, a line's variants link as its first form would in their place,
// unlinking gives the page back and a second run changes nothing.

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "engine/clean/CleanLinker.h"
#include "engine/base/Text.h"
#include "engine/clean/Unlinker.h"
#include "tests/support/RandomJob.h"
#include "tests/support/RandomPage.h"

namespace quillmere {
namespace {

ConversionOptions Forms(bool variants, const char* plurals = "") {
  ConversionOptions options;
  options.mode = LinkingMode::kClean;
  options.onlyWithinBody = false;
  options.variants = variants;
  options.plurals = plurals;
  return options;
}

// What a run made of `page`: each link as "text>url=form", with "+" after a generated
// form, in page order.
std::vector<std::string> Links(std::string_view page, const std::vector<std::string>& keywords,
                               const std::vector<std::string>& urls, const ConversionOptions& options,
                               std::uint32_t state = 0) {
  ConversionJob job;
  job.keywords = keywords;
  job.urls = urls;
  job.options = options;
  CleanLinker linker(job);
  std::string out;
  linker.Link(page, "page.html", state, SIZE_MAX, out);
  std::vector<std::string> links;
  for (const CleanLinker::Inserted& link : linker.Links()) {
    links.push_back(std::string(page.substr(link.start, link.end - link.start)) + ">" + urls[link.url] + "=" +
                    linker.Forms().Texts()[link.form] + (linker.Forms().Generated(link.form) ? "+" : ""));
  }
  return links;
}

TEST(CleanLinkerFormsTest, VariantsAreOneKeyword) {
  ConversionOptions options = Forms(true);
  options.pairUrls = true;
  const std::vector<std::string> urls = {"g", "c", "n"};
  const std::vector<std::string> keywords = {"garden", "colour | color | colours", "New | New York"};
  const struct {
    const char* page;
    std::size_t maxPerKeyword;
    std::vector<std::string> links;
  } cases[] = {
      // One limit for every form of a line, and line i's URL.
      {"the color of colours", 1, {"color>c=color"}},
      {"the color of colours, colour", 0, {"color>c=color", "colours>c=colours", "colour>c=colour"}},
      // A link already in the page with a form as its text counts for the line.
      {"<a href=x>colour</a> color", 1, {}},
      // At one place the longest form wins, whichever line it belongs to.
      {"New York, New", 0, {"New York>n=New York", "New>n=New"}},
      {"colours", 0, {"colours>c=colours"}},
  };
  for (const auto& c : cases) {
    options.maxPerKeyword = c.maxPerKeyword;
    EXPECT_EQ(Links(c.page, keywords, urls, options), c.links) << c.page;
  }

  // Drawn URLs: one per line and file, whichever form is found.
  options.pairUrls = false;
  options.maxPerKeyword = 0;
  for (std::uint32_t state = 0; state < 40; ++state) {
    const std::vector<std::string> links =
        Links("color, colour, colours", {"colour | color | colours"}, {"a", "b", "c", "d"}, options, state * 7919);
    ASSERT_EQ(links.size(), 3u);
    const std::string url = links[0].substr(links[0].find('>'), 2);
    for (const std::string& link : links) EXPECT_EQ(link.substr(link.find('>'), 2), url) << state;
  }

  // Without the option "|" is an ordinary character, and blanks around it are kept.
  ConversionOptions plain = Forms(false);
  plain.pairUrls = true;
  EXPECT_EQ(Links("a|b, a | b, a", {"a|b", "a | b"}, {"u", "v"}, plain),
            (std::vector<std::string>{"a|b>u=a|b", "a | b>v=a | b"}));
}

TEST(CleanLinkerFormsTest, Plurals) {
  ConversionOptions options = Forms(false, "en");
  options.pairUrls = true;
  options.maxPerKeyword = 0;
  const std::vector<std::string> urls = {"u0", "u1", "u2", "u3"};
  const struct {
    std::vector<std::string> keywords;
    const char* page;
    std::vector<std::string> links;
  } cases[] = {
      {{"cat"}, "cats and a cat", {"cats>u0=cats+", "cat>u0=cat"}},
      {{"child", "box"}, "children, boxes, childs", {"children>u0=children+", "boxes>u1=boxes+"}},
      // "!" keeps the keyword as it is, without the "!".
      {{"Google!"}, "Googles and Google!", {"Google>u0=Google"}},
      // A form of the list keeps its line: "cats" is line 1's, not a plural of line 0.
      {{"cat", "cats"}, "cats, cat", {"cats>u1=cats", "cat>u0=cat"}},
      // Multi-word keywords take the plural on their last word.
      {{"raised bed"}, "raised beds", {"raised beds>u0=raised beds+"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Links(c.page, c.keywords, urls, options), c.links) << c.page;

  // With variants too: each form brings its plural, all of them one keyword.
  options.variants = true;
  options.maxPerKeyword = 2;
  EXPECT_EQ(Links("mice, rats, mouse", {"mouse | rat"}, urls, options),
            (std::vector<std::string>{"mice>u0=mice+", "rats>u0=rats+"}));
}

// Letters-only words of the pages that name no tag, attribute or character reference,
// so that where such a word stands, any other letters-only word reads the same to a
// parser.
const std::vector<std::string>& PlainWords() {
  static const std::vector<std::string> words = {"garden", "Garden", "compost", "seeds", "blank", "York", "mail", "the"};
  return words;
}

// A line's variants are found as its first form would be in their place: a page with
// stand-in words ("qzv0a", "qzv0b") linked with lines "garden | qzv0a | qzv0b" gives,
// once the stand-ins are written as "garden", what the page with "garden" in their
// place gives with the plain line "garden".
TEST(CleanLinkerFormsProperties, VariantsLinkAsTheFirstFormInTheirPlace) {
  std::mt19937 random(20261217);
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
  for (int round = 0; round < 1500; ++round) {
    // Lines of distinct first forms, each with up to two stand-ins.
    std::vector<std::string> first;
    std::vector<std::vector<std::string>> standIns;
    const std::size_t lines = 1 + pick(5);
    for (std::size_t l = 0; l < lines; ++l) {
      std::string word = PlainWords()[pick(PlainWords().size())];
      bool taken = false;
      for (const std::string& other : first) taken |= LowerAscii(other) == LowerAscii(word);
      if (taken) continue;
      first.push_back(word);
      standIns.emplace_back();
      for (std::size_t s = pick(3); s > 0; --s) {
        standIns.back().push_back("qzv" + std::to_string(first.size() - 1) + static_cast<char>('a' + s));
      }
    }
    std::vector<std::string> variantLines;
    for (std::size_t l = 0; l < first.size(); ++l) {
      std::string line = first[l];
      for (const std::string& standIn : standIns[l]) line += (pick(2) ? " | " : "|") + standIn;
      variantLines.push_back(line);
    }

    // A generated page with stand-ins put between its pieces, and the same page with
    // each stand-in's first form in its place.
    std::string withStandIns;
    std::string withFirst;
    for (int piece = static_cast<int>(pick(8)); piece >= 0; --piece) {
      const std::string page = support::RandomPage(random);
      withStandIns += page;
      withFirst += page;
      // After a blank, so that no stand-in names a tag or a reference.
      const std::size_t l = pick(first.size());
      if (!standIns[l].empty()) {
        withStandIns += " " + standIns[l][pick(standIns[l].size())];
        withFirst += " " + first[l];
      }
    }
    if (withStandIns.find("data-quillmere") != std::string::npos) continue;

    ConversionJob job;
    job.urls = {"/garden.html", "https://x.org/a?b=1&c=2", "u"};
    job.options = support::RandomCleanOptions(random);
    // Whole words, so that no keyword is found across a stand-in's edge in one page and
    // not across its first form's in the other.
    job.options.wholeWords = true;
    // No plurals: a stand-in's plural is not its first form's, so a letter after it would
    // make a link in one page and none in the other.
    job.options.plurals = "";
    const std::uint32_t state = static_cast<std::uint32_t>(random());
    job.keywords = variantLines;
    job.options.variants = true;
    CleanLinker variants(job);
    std::string got;
    variants.Link(withStandIns, "page.html", state, SIZE_MAX, got);
    for (std::size_t l = 0; l < first.size(); ++l) {
      for (const std::string& standIn : standIns[l]) {
        for (std::size_t at = got.find(standIn); at != std::string::npos; at = got.find(standIn, at)) {
          got.replace(at, standIn.size(), first[l]);
        }
      }
    }
    ConversionJob plainJob = job;
    plainJob.keywords = first;
    plainJob.options.variants = false;
    CleanLinker plain(plainJob);
    std::string expected;
    plain.Link(withFirst, "page.html", state, SIZE_MAX, expected);
    ASSERT_EQ(got, expected) << "round " << round << ": " << ::testing::PrintToString(variantLines) << " "
                             << ::testing::PrintToString(withStandIns);
  }
}

// Unlinking gives the page back and a second run changes nothing, with both options on
// and lists that use "|" and "!".
TEST(CleanLinkerFormsProperties, RoundTripAndIdempotenceWithVariantsAndPlurals) {
  std::mt19937 random(20261218);
  for (int round = 0; round < 2000; ++round) {
    const std::string page = support::RandomPage(random);
    if (page.find("data-quillmere") != std::string::npos) continue;
    ConversionJob job;
    for (const std::string& word : support::RandomKeywords(random, 8)) {
      const int kind = std::uniform_int_distribution<int>(0, 3)(random);
      if (kind == 0 && !job.keywords.empty()) {
        job.keywords.back() += " | " + word;
      } else {
        job.keywords.push_back(kind == 1 ? word + "!" : word);
      }
    }
    job.urls = {"/garden.html", "https://x.org/a?b=1&c=2", "u"};
    job.options = support::RandomCleanOptions(random);
    job.options.variants = true;
    job.options.plurals = "en";
    const std::uint32_t state = static_cast<std::uint32_t>(random());
    CleanLinker linker(job);
    std::string once;
    linker.Link(page, "page.html", state, SIZE_MAX, once);
    std::string twice;
    linker.Link(once, "page.html", state, SIZE_MAX, twice);
    std::string back;
    UnlinkMarked(once, back);
    const std::string what = "round " + std::to_string(round) + ": " + ::testing::PrintToString(job.keywords) + " " +
                             ::testing::PrintToString(page);
    ASSERT_EQ(back, page) << what;
    ASSERT_EQ(twice, once) << what;
  }
}

}  // namespace
}  // namespace quillmere
