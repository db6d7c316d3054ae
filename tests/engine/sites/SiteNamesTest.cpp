// The names a site's pages go by, from their markup to what becomes of each name: one
// table of sites, each row a few page starts and the names every page ends up with.

#include "engine/sites/SiteNames.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/sites/PageNames.h"

namespace quillmere {
namespace {

// A page's start with `head` in its head and `body` after <body>.
std::string Page(const std::string& head, const std::string& body = "") {
  // `head` always precedes `body`, so a meta tag passed in `head` comes before any heading passed
  // in `body`; the row on a keyword after the first heading has to put its meta tag in `body` for
  // that reason. With the default empty body the page has no h1, and its names can come only from
  // its head.
  return "<!DOCTYPE html><html><head>" + head + "</head><body>" + body + "<p>Text.</p></body></html>";
}
// The text goes in unescaped, so a row can hand over references such as `&eacute;` and see them
// decoded in the resulting name.
std::string Title(const std::string& title) { return "<title>" + title + "</title>"; }

// Each page's names as "text (status)", in the page's order, names that link written
// without a status; "-> N" after a used name when it is not the page's own keyword.
std::vector<std::vector<std::string>> NamesOf(const SiteMap& site) {
  // Holds one entry per page in the order of `site.pages`, so a row's expected lists line up with
  // its pages by position.
  std::vector<std::vector<std::string>> all;
  for (std::uint32_t p = 0; p < site.pages.size(); ++p) {
    // The entry is added before the page's names are looked at, so a page without names still
    // yields an empty list; the row with the empty declaration expects exactly that, `{{}}`. The
    // reference stays valid because `all` grows again only in the next round.
    std::vector<std::string>& names = all.emplace_back();
    for (const PageName& name : site.pages[p].names) {
      std::string shown = name.text;
      // The wording in brackets comes from StatusName, so changing a status text there means
      // changing the expected strings in the table too. A name with status kAmbiguous is shown as
      // "Tomatoes (ambiguous)", a used one as plain "Tomatoes".
      if (name.status != PageName::Status::kUsed) shown += " (" + std::string(StatusName(name.status)) + ")";
      names.push_back(shown);
    }
  }
  return all;
}

// Takes the pages through both steps in memory: each page's names are read by themselves first,
// then MakeSiteMap settles them with all pages at hand.
SiteMap Read(const std::vector<std::string>& pages, const ConversionOptions& options,
             const std::vector<std::string>& userKeywords = {}) {
  std::vector<ReadPage> read;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    // Gives p0.html, p1.html and so on, so no two pages of a row share a file name and the names
    // follow the row's order.
    const std::string name = "p" + std::to_string(i) + ".html";
    // The reading gets neither the options nor the other pages, so whatever depends on those, such
    // as the least length or a name shared by two pages, can only be decided in MakeSiteMap.
    read.push_back({name, name, ReadPageNames(pages[i])});
  }
  return MakeSiteMap(read, options, userKeywords);
}

// Each row is checked twice: the names as text against the table, then the keyword entries behind
// the used and ambiguous names, which the text does not show.
TEST(SiteNamesTest, TheRulesOfNames) {
  using Names = std::vector<std::vector<std::string>>;
  const struct {
    const char* rule;
    std::vector<std::string> pages;
    Names expected;
    // The default does nothing but is still callable, since calling an empty std::function would
    // throw. Rows are filled by position, so one that sets `userKeywords` must write out a
    // `change` as well, as the last row does.
    std::function<void(ConversionOptions&)> change = [](ConversionOptions&) {};
    std::vector<std::string> userKeywords = {};
  } cases[] = {
      // The site's name joined to most titles, at either end, by any of the separators.
      {"a site name after \" | \"",
       {Page(Title("Raised Beds | Acme Garden")), Page(Title("Compost Basics | Acme Garden"))},
       {{"Raised Beds"}, {"Compost Basics"}}},
      {"a site name before \" :: \"",
       {Page(Title("Acme :: Raised Beds")), Page(Title("Acme :: Compost Basics")), Page(Title("Acme"))},
       {{"Raised Beds"}, {"Compost Basics"}, {"Acme"}}},
      {"\" - \" and \" \u2013 \" and \" \u2014 \"",
       {Page(Title("Raised Beds - Acme")), Page(Title("Compost Basics \u2013 Acme")),
        Page(Title("Seed Saving \u2014 Acme"))},
       {{"Raised Beds"}, {"Compost Basics"}, {"Seed Saving"}}},
      {"a part only one title has stays",
       {Page(Title("Raised Beds | Acme")), Page(Title("Compost Basics")), Page(Title("Seed Saving"))},
       {{"Raised Beds | Acme"}, {"Compost Basics"}, {"Seed Saving"}}},
      {"a dash inside a word is no separator",
       {Page(Title("Step-by-step Sowing")), Page(Title("Step-by-step Pruning"))},
       {{"Step-by-step Sowing"}, {"Step-by-step Pruning"}}},
      // Section numbers at the start, as documentation numbers its pages.
      {"section numbers",
       {Page(Title("5.1. More on Lists")), Page(Title("F.3. Grammar Rules")), Page(Title("Chapter 5. Data Models")),
        Page(Title("Appendix B. Glossary Terms")), Page(Title("Section 2: Garden Tools")), Page(Title("7. Errors"))},
       {{"More on Lists"}, {"Grammar Rules"}, {"Data Models"}, {"Glossary Terms"}, {"Garden Tools"}, {"Errors"}}},
      {"numbers that are no section numbers",
       {Page(Title("2024 Harvest Report")), Page(Title("A. Smith's Orchard")), Page(Title("3.5 inch Pots")),
        Page(Title("Chapter Introduction"))},
       {{"2024 Harvest Report"}, {"A. Smith's Orchard"}, {"3.5 inch Pots"}, {"Chapter Introduction"}}},
      // The first heading, the same way; its markup and permalink sign left out.
      {"the first h1",
       {Page(Title("Raised Beds | Acme"),
             "<h1>4.2. Building <em>Raised</em>\n  Beds<a class=headerlink href=\"#b\">\u00b6</a></h1><h1>Other</h1>"),
        Page(Title("Compost | Acme"), "<div><h1>Compost Basics</h2>")},
       {{"Raised Beds", "Building Raised Beds"}, {"Compost", "Compost Basics"}}},
      {"a heading that repeats the title",
       {Page(Title("Raised Beds"), "<h1>Raised Beds</h1>")}, {{"Raised Beds", "Raised Beds (repeated)"}}},
      {"references decoded, blanks joined",
       {Page(Title("Caf&eacute; &amp;\t Tea&nbsp;Room"))}, {{"Caf\u00e9 & Tea Room"}}},
      // The page's keywords, and its own declaration, which wins.
      {"meta keywords",
       {Page(Title("Raised Beds") + "<META NAME=Keywords CONTENT=\"cedar boards, , soil mix ,\">")},
       {{"Raised Beds", "cedar boards", "soil mix"}}},
      {"a declaration replaces the page's other names",
       {Page(Title("Raised Beds") + "<meta name=\"keywords\" content=\"soil mix\">" +
             "<meta name=\"quillmere-keywords\" content=\"garden beds, cedar\">",
             "<h1>Beds</h1>")},
       {{"garden beds", "cedar"}}},
      {"an empty declaration: no names",
       {Page(Title("Raised Beds") + "<meta name=\"quillmere-keywords\" content=\"\">")}, {{}}},
      {"a declared name wins over another page's title",
       {Page(Title("Soil Mix")), Page(Title("Beds") + "<meta name=\"quillmere-keywords\" content=\"Soil Mix\">")},
       {{"Soil Mix (outranked)"}, {"Soil Mix"}}},
      {"a keyword after the first heading is not read",
       {Page(Title("Raised Beds"), "<h1>Beds and more</h1><meta name=\"keywords\" content=\"late entry\">")},
       {{"Raised Beds", "Beds and more"}}},
      // Names of several pages.
      {"a name of two pages links to neither",
       {Page(Title("Tomatoes")), Page(Title("Peppers"), "<h1>Tomatoes</h1>"), Page(Title("Onions"))},
       {{"Tomatoes (ambiguous)"}, {"Peppers", "Tomatoes (ambiguous)"}, {"Onions"}}},
      {"or to the first in run order",
       {Page(Title("Tomatoes")), Page(Title("Peppers"), "<h1>Tomatoes</h1>")},
       {{"Tomatoes"}, {"Peppers", "Tomatoes (ambiguous)"}},
       [](ConversionOptions& o) { o.firstClaimWins = true; }},
      {"names differing in case are two names",
       {Page(Title("Tomatoes")), Page(Title("TOMATOES"))}, {{"Tomatoes"}, {"TOMATOES"}}},
      {"unless case is ignored, in every script",
       {Page(Title("Tomatoes")), Page(Title("TOMATOES")), Page(Title("Stra\u00dfe")), Page(Title("STRASSE"))},
       {{"Tomatoes (ambiguous)"}, {"TOMATOES (ambiguous)"}, {"Stra\u00dfe (ambiguous)"}, {"STRASSE (ambiguous)"}},
       [](ConversionOptions& o) { o.ignoreCase = true; }},
      // Names that are not used.
      {"too short, in characters",
       {Page(Title("Peas") + "<meta name=keywords content=\"Kale, \u00c9t\u00e9\">")},
       {{"Peas", "Kale", "\u00c9t\u00e9 (too short)"}}},
      {"a shorter least length",
       {Page(Title("Peas") + "<meta name=keywords content=\"Kale, \u00c9t\u00e9\">")},
       {{"Peas (too short)", "Kale (too short)", "\u00c9t\u00e9 (too short)"}},
       [](ConversionOptions& o) { o.minNameLength = 5; }},
      {"more than eight words",
       {Page(Title("One two three four five six seven eight")),
        Page(Title("One two three four five six seven eight nine"))},
       {{"One two three four five six seven eight"}, {"One two three four five six seven eight nine (too long)"}}},
      {"only stop words",
       {Page(Title("About Us"), "<h1>Home</h1>"), Page(Title("What is new?")), Page(Title("The Garden"))},
       {{"About Us (stop words)", "Home (stop words)"}, {"What is new? (stop words)"}, {"The Garden"}}},
      {"the user's stop words replace the built-in list",
       {Page(Title("About Us")), Page(Title("The Garden"))}, {{"About Us"}, {"The Garden (stop words)"}},
       [](ConversionOptions& o) { o.stopWords = std::vector<std::string>{"the ", "", "GARDEN"}; }},
      {"a keyword of the user's list keeps its URL",
       {Page(Title("Raised Beds")), Page(Title("Compost"))}, {{"Raised Beds (user keyword)"}, {"Compost"}},
       [](ConversionOptions&) {}, {"Raised Beds"}},
  };
  for (const auto& c : cases) {
    // Made anew for each row, so what one row's `change` sets cannot reach the next.
    ConversionOptions options;
    options.mode = LinkingMode::kClean;
    options.linkPages = true;
    // Runs after the common settings, so a row has the last word on every option.
    c.change(options);
    const SiteMap site = Read(c.pages, options, c.userKeywords);
    // An EXPECT, so a failing row is reported by its rule and the rows after it still run. The
    // order of the names within a page counts too.
    EXPECT_EQ(NamesOf(site), c.expected) << c.rule;
    // Every name that may link is a keyword of the page it links to; an ambiguous one
    // links to none, or with firstClaimWins to its first page.
    for (std::uint32_t p = 0; p < site.pages.size(); ++p) {
      for (const PageName& name : site.pages[p].names) {
        if (name.status == PageName::Status::kUsed) {
          // An ASSERT, because the next line uses this value as an index; a failure here ends the
          // whole test, later rows included.
          ASSERT_LT(name.keyword, site.keywords.size()) << c.rule;
          // In the row where a declared name wins, the used "Soil Mix" stands on the second page,
          // so its keyword must name page 1.
          EXPECT_EQ(site.keywords[name.keyword].page, p) << c.rule;
        }
        // Names with any other status, such as too short or outranked, are checked by their text
        // alone.
        if (name.status == PageName::Status::kAmbiguous) {
          // With "Tomatoes" on pages 0 and 1, the keyword must have kNoPage by default. With
          // firstClaimWins it must have page 0, although the name being checked is the ambiguous
          // one on page 1.
          EXPECT_EQ(site.keywords[name.keyword].page, options.firstClaimWins ? site.keywords[name.keyword].pages[0] : kNoPage)
              << c.rule;
          // Holds in both modes: the keyword goes on listing every claim, even when the first page
          // has won the name.
          EXPECT_GT(site.keywords[name.keyword].pages.size(), 1u) << c.rule;
        }
      }
    }
  }
}

}  // namespace
}  // namespace quillmere
