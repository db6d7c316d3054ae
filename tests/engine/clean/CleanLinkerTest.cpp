// The clean linking mode on single pages: where links may go, which occurrences count,
// the limits, the markup, line breaks; then its properties on generated and real pages.

#include "engine/clean/CleanLinker.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <random>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "engine/ListLines.h"
#include "engine/base/Text.h"
#include "engine/clean/Unlinker.h"
#include "tests/support/EncodedText.h"
#include "tests/support/RandomJob.h"
#include "tests/support/RandomPage.h"
#include "tests/support/TempFolder.h"

namespace quillmere {
namespace {

// Clean-mode options with the markup kept short: no target, no status attribute, and
// every text outside <head> eligible unless a case asks for the body rule.
ConversionOptions Short() {
  ConversionOptions options;
  options.mode = LinkingMode::kClean;
  options.onlyWithinBody = false;
  return options;
}

std::string Clean(std::string_view page, const std::vector<std::string>& keywords,
                  const std::vector<std::string>& urls, const ConversionOptions& options,
                  std::string_view outputName = "page.html", std::uint32_t state = 0) {
  ConversionJob job;
  job.keywords = keywords;
  job.urls = urls;
  job.options = options;
  CleanLinker linker(job);
  std::string out;
  linker.Link(page, outputName, state, SIZE_MAX, out);
  return out;
}

std::string L(std::string_view text, std::string_view url = "u") {
  return "<a href=\"" + std::string(url) + "\" data-quillmere>" + std::string(text) + "</a>";
}

struct Case {
  std::string page;
  std::vector<std::string> keywords;
  std::string expected;
};

void ExpectCases(const std::vector<Case>& cases, const ConversionOptions& options) {
  for (const Case& c : cases) {
    EXPECT_EQ(Clean(c.page, c.keywords, {"u"}, options), c.expected) << ::testing::PrintToString(c.page);
  }
}

TEST(CleanLinkerTest, LinksOnlyTextAReaderSees) {
  ExpectCases(
      {
          {"garden", {"garden"}, L("garden")},
          {"<img alt=\"garden > seeds\" src=garden.png> garden", {"garden"}, "<img alt=\"garden > seeds\" src=garden.png> " + L("garden")},
          {"<input value='a > garden'>garden", {"garden"}, "<input value='a > garden'>" + L("garden")},
          {"<!-- <b>garden</b> --> garden", {"garden"}, "<!-- <b>garden</b> --> " + L("garden")},
          {"<!--> garden", {"garden"}, "<!--> " + L("garden")},
          {"<script>s = '</a> garden';</script>garden", {"garden"}, "<script>s = '</a> garden';</script>" + L("garden")},
          {"<style>garden{}</style><title>garden</title><textarea>garden</textarea>", {"garden"},
           "<style>garden{}</style><title>garden</title><textarea>garden</textarea>"},
          {"<?php if ($garden > 1) { ?>garden<?php } ?>", {"garden"}, "<?php if ($garden > 1) { ?>" + L("garden") + "<?php } ?>"},
          {"<% garden > 2 %> garden", {"garden"}, "<% garden > 2 %> " + L("garden")},
          {"<p title=\"<?= $garden ?>\">garden</p>", {"garden"}, "<p title=\"<?= $garden ?>\">" + L("garden") + "</p>"},
          {"<a href=x>our garden</a> garden", {"garden"}, "<a href=x>our garden</a> " + L("garden")},
          {"<A HREF=x><b>garden</b></A>", {"garden"}, "<A HREF=x><b>garden</b></A>"},
          {"<a name=top>garden", {"garden"}, "<a name=top>garden"},
          {"<h2>garden</h2><code>garden</code><nav><p>garden</p></nav>garden", {"garden"},
           "<h2>garden</h2><code>garden</code><nav><p>garden</p></nav>" + L("garden")},
          {"<select><option>garden<option>seeds</select> seeds", {"garden", "seeds"},
           "<select><option>garden<option>seeds</select> " + L("seeds")},
          {"<template>garden</template><svg><text>garden</text></svg><math>garden</math>garden", {"garden"},
           "<template>garden</template><svg><text>garden</text></svg><math>garden</math>" + L("garden")},
          {"<head><meta charset=utf-8>garden</head>garden", {"garden"}, "<head><meta charset=utf-8>garden</head>" + L("garden")},
          {"<noscript>garden</noscript><iframe>garden</iframe>", {"garden"}, "<noscript>garden</noscript><iframe>garden</iframe>"},
          {"gar<b>den</b> garden", {"garden"}, "gar<b>den</b> " + L("garden")},
          // A formatting element's end tag leaves the blocks opened inside it open.
          {"<code>x<pre>y</code>garden</pre>garden", {"garden"}, "<code>x<pre>y</code>garden</pre>" + L("garden")},
          // ... and another element's end tag is ignored while a block stands open inside it.
          {"<kbd><pre>x</kbd>y</pre>garden</kbd>garden", {"garden"}, "<kbd><pre>x</kbd>y</pre>garden</kbd>" + L("garden")},
          // "</" at the very end is text, but "</" before the link's end tag would not be.
          {"our garden</", {"garden</", "garden"}, "our " + L("garden") + "</"},
          {"garden <", {"garden <"}, L("garden <")},
      },
      Short());
}

TEST(CleanLinkerTest, OnlyWithinBody) {
  ConversionOptions options = Short();
  options.onlyWithinBody = true;
  ExpectCases(
      {
          {"garden<body>garden</body>garden", {"garden"}, "garden<body>" + L("garden") + "</body>garden"},
          {"<html><head><title>x</title></head>\n<body class=a>\n<p>garden</p>", {"garden"},
           "<html><head><title>x</title></head>\n<body class=a>\n<p>" + L("garden") + "</p>"},
          // No <body> tag at all: a fragment, an include or a text file is body throughout.
          {"<p>garden</p>", {"garden"}, "<p>" + L("garden") + "</p>"},
          {"<head><link rel=x>garden</head><p>garden", {"garden"}, "<head><link rel=x>garden</head><p>" + L("garden")},
          {"<!-- <body> --> garden", {"garden"}, "<!-- <body> --> " + L("garden")},
      },
      options);
}

TEST(CleanLinkerTest, WholeWordsAndCase) {
  ConversionOptions whole = Short();
  ExpectCases(
      {
          {"gardens garden-path", {"garden"}, "gardens " + L("garden") + "-path"},
          {"xgarden garden_x garden2", {"garden"}, "xgarden garden_x garden2"},
          {"Gärten gärten garten", {"garten"}, "Gärten gärten " + L("garten")},
          {"C++ and C++11 and xC++", {"C++"}, L("C++") + " and " + L("C++") + "11 and xC++"},
          {"ASP.NET .NET", {".NET"}, "ASP" + L(".NET") + " " + L(".NET")},
          {"caf&eacute; caf", {"caf"}, "caf&eacute; " + L("caf")},
          // The "amp" after "&amp;" is a word a reader sees; the one inside it is not.
          {"&amp;amp; amp", {"amp"}, "&amp;" + L("amp") + "; " + L("amp")},
          {"AT&amp;T", {"AT&amp;T"}, L("AT&amp;T")},
          {"Garden garden", {"garden"}, "Garden " + L("garden")},
          {"New York City, New York", {"New York", "New York City", "York"},
           L("New York City") + ", " + L("New York")},
      },
      [&] {
        ConversionOptions o = whole;
        o.maxPerKeyword = 0;
        return o;
      }());
  ConversionOptions parts = Short();
  parts.wholeWords = false;
  parts.maxPerKeyword = 0;
  ExpectCases({{"gardens xgarden", {"garden"}, L("garden") + "s x" + L("garden")}}, parts);
  ConversionOptions caseless = Short();
  caseless.ignoreCase = true;
  caseless.maxPerKeyword = 0;
  ExpectCases({{"Garden GARDEN gärden", {"garden"}, L("Garden") + " " + L("GARDEN") + " gärden"},
               // Unicode case, not only ASCII: the page's own spelling is what gets linked.
               {"ÉTÉ été", {"été"}, L("ÉTÉ") + " " + L("été")}},
              caseless);
}

// Words and case by script. Under ignoreCase every row also holds the other way round
// (the page's spelling is what gets linked); combining marks are written out as
// escapes so that NFD text stays visible.
TEST(CleanLinkerTest, WordsAndCaseInEveryScript) {
  ConversionOptions caseless = Short();
  caseless.ignoreCase = true;
  caseless.maxPerKeyword = 0;
  ExpectCases(
      {
          // Latin with accents, Greek with final sigma, Cyrillic.
          {"Über ÜBER über uber", {"über"}, L("Über") + " " + L("ÜBER") + " " + L("über") + " uber"},
          {"ÉCOLE École", {"école"}, L("ÉCOLE") + " " + L("École")},
          {"ΛΌΓΟΣ λόγος λόγοσ", {"λόγος"}, L("ΛΌΓΟΣ") + " " + L("λόγος") + " " + L("λόγοσ")},
          {"МОСКВА Москва", {"москва"}, L("МОСКВА") + " " + L("Москва")},
          // German sharp s under full folding; the capital one and the Kelvin sign fold too.
          {"STRASSE Straße GROẞ", {"straße", "groß"}, L("STRASSE") + " " + L("Straße") + " " + L("GROẞ")},
          {"\u212Aelvin", {"kelvin"}, L("\u212Aelvin")},
          // An "s" of a folded "ß" is no "s" of the page: no link cuts a character's form.
          {"Maß", {"mas"}, "Maß"},
          // Turkish under the default folding: I ~ i, but İ folds to i + dot and ı stays ı.
          {"ISTANBUL İstanbul ıstanbul", {"istanbul"}, L("ISTANBUL") + " İstanbul ıstanbul"},
          {"İSTANBUL", {"i\u0307stanbul"}, L("İSTANBUL")},
          // NFC and NFD spellings match each other; a letter never loses its accent.
          {"cafe\u0301 caf\u00E9", {"caf\u00E9"}, L("cafe\u0301") + " " + L("caf\u00E9")},
          {"CAFE\u0301", {"cafe\u0301"}, L("CAFE\u0301")},
          {"cafe\u0301 caf\u00E9", {"cafe"}, "cafe\u0301 caf\u00E9"},
          {"An\u0303o", {"año"}, L("An\u0303o")},
          // Scripts written without spaces: no boundary at a Han, kana or Thai edge.
          {"我住在东京。", {"东京"}, "我住在" + L("东京") + "。"},
          {"私は東京に住んでいます。", {"東京", "住んで"}, "私は" + L("東京") + "に" + L("住んで") + "います。"},
          {"コンピューターを使う", {"コンピューター"}, L("コンピューター") + "を使う"},
          {"ฉันชอบกินข้าวผัด", {"ข้าว"}, "ฉันชอบกิน" + L("ข้าว") + "ผัด"},
          // Marks in another order than the canonical one, Hangul and kana written with
          // conjoining letters and voicing marks: canonically the same text.
          {"กินขุ้ง", {"ขุ้ง"}, "กิน" + L("ขุ้ง")},
          {"\u1112\u1161\u11AB\u1100\u116E\u11A8 한국", {"한국"}, L("\u1112\u1161\u11AB\u1100\u116E\u11A8") + " " + L("한국")},
          {"か\u3099っこう", {"がっこう"}, L("か\u3099っこう")},
          {"我的IPHONE很好", {"iphone"}, "我的" + L("IPHONE") + "很好"},
          // Arabic is written with spaces: a word inside another stays unlinked.
          {"مرحبا بالعالم", {"مرحبا", "العالم"}, L("مرحبا") + " بالعالم"},
          // Emoji and symbols are no letters; a variation selector goes with its emoji.
          {"I❤️Paris, 🎉PARIS🎉 ©Paris™", {"paris"}, "I❤️" + L("Paris") + ", 🎉" + L("PARIS") + "🎉 ©" + L("Paris") + "™"},
      },
      caseless);
  ConversionOptions exact = Short();
  exact.maxPerKeyword = 0;
  ExpectCases(
      {
          {"concatenate cat", {"cat"}, "concatenate " + L("cat")},
          {"e-mail mail", {"e-mail"}, L("e-mail") + " mail"},
          {"the dog's bone", {"dog"}, "the " + L("dog") + "'s bone"},
          {"Ärger ärger", {"ärger"}, "Ärger " + L("ärger")},
          {"東京タワー", {"東京"}, L("東京") + "タワー"},
          {"ναός ναό", {"ναό"}, "ναός " + L("ναό")},
          {"nai\u0308ve", {"nai"}, "nai\u0308ve"},
          {"e\u0301t\u00E9", {"e"}, "e\u0301t\u00E9"},
          // Character references read as an HTML5 parser reads them in text, legacy names
          // without ";" included: a link never cuts one.
          {"FOO&gtBAR", {"gtBAR"}, "FOO&gtBAR"},
          {"FOO&gtBAR", {"BAR"}, "FOO&gt" + L("BAR")},
          {"ZZ&pound=23", {"pound"}, "ZZ&pound=23"},
          {"ZZ&AElig=", {"AElig"}, "ZZ&AElig="},
          {"&notit; &notin;", {"it", "in"}, "&not" + L("it") + "; &notin;"},
          {"&foo; &#;", {"foo"}, "&" + L("foo") + "; &#;"},
          {"caf&eacute caf", {"caf"}, "caf&eacute " + L("caf")},
          {"x&#769;y &#x41;BC", {"x", "BC"}, "x&#769;y &#x41;BC"},
      },
      exact);
}

// Pages in their own encoding, by script: found as a reader sees them, linked in their
// own bytes with the markup in their encoding, every other byte as it was. Rows are
// written in UTF-8 and put into the page's encoding through ICU.
TEST(CleanLinkerTest, PagesInTheirOwnEncoding) {
  ConversionOptions exact = Short();
  exact.maxPerKeyword = 0;
  ConversionOptions caseless = exact;
  caseless.ignoreCase = true;
  const struct {
    const char* encoding;
    std::string page;
    std::vector<std::string> keywords;
    std::string expected;
    const ConversionOptions& options;
  } cases[] = {
      {"Shift_JIS", "<meta charset=shift_jis><p>私は東京に住んでいます。", {"東京", "住んで"},
       "<meta charset=shift_jis><p>私は" + L("東京") + "に" + L("住んで") + "います。", exact},
      {"EUC-JP", "<meta http-equiv=Content-Type content='text/html; charset=EUC-JP'>コンピューターを使う",
       {"コンピューター"}, "<meta http-equiv=Content-Type content='text/html; charset=EUC-JP'>" + L("コンピューター") + "を使う",
       exact},
      // Latin-1 is read as windows-1252, as browsers do.
      {"windows-1252", "<meta charset=iso-8859-1>Über die STRASSE zur ÉCOLE, ‘über’", {"über", "straße", "école"},
       "<meta charset=iso-8859-1>" + L("Über") + " die " + L("STRASSE") + " zur " + L("ÉCOLE") + ", ‘" + L("über") + "’",
       caseless},
      {"windows-1252", "<meta charset=windows-1252>café caféine", {"café"},
       "<meta charset=windows-1252>" + L("café") + " caféine", exact},
      {"GBK", "<meta charset=gb2312>我住在东京。", {"东京"}, "<meta charset=gb2312>我住在" + L("东京") + "。", exact},
      {"gb18030", "<meta charset=gb18030>我住在东京🎉", {"东京"}, "<meta charset=gb18030>我住在" + L("东京") + "🎉", exact},
      {"Big5", "<meta charset=big5>我住在東京。", {"東京"}, "<meta charset=big5>我住在" + L("東京") + "。", exact},
      {"EUC-KR", "<meta charset=euc-kr>서울에 삽니다 서울", {"서울"}, "<meta charset=euc-kr>서울에 삽니다 " + L("서울"), exact},
      {"KOI8-R", "<meta charset=koi8-r>МОСКВА и Москва, Москвариум", {"москва"},
       "<meta charset=koi8-r>" + L("МОСКВА") + " и " + L("Москва") + ", Москвариум", caseless},
      {"ISO-8859-7", "<meta charset=iso-8859-7>ΛΌΓΟΣ λόγος", {"λόγος"},
       "<meta charset=iso-8859-7>" + L("ΛΌΓΟΣ") + " " + L("λόγος"), caseless},
      {"windows-874", "<meta charset=tis-620>ฉันชอบกินข้าวผัด", {"ข้าว"}, "<meta charset=tis-620>ฉันชอบกิน" + L("ข้าว") + "ผัด",
       exact},
      // UTF-16, by its byte order mark: the markup is written in UTF-16 too.
      {"UTF-16LE", "\uFEFF<p>私は東京に住んでいます。", {"東京"}, "\uFEFF<p>私は" + L("東京") + "に住んでいます。", exact},
      {"UTF-16BE", "\uFEFF<p>ΛΌΓΟΣ 🎉", {"λόγος"}, "\uFEFF<p>" + L("ΛΌΓΟΣ") + " 🎉", caseless},
      // Nothing goes before the declaration, which must stay within a browser's reach.
      {"windows-1252", "garden <meta charset=windows-1252> garden", {"garden"},
       "garden <meta charset=windows-1252> " + L("garden"), exact},
      {"UTF-8", "garden <meta charset=utf-8> garden", {"garden"}, "garden <meta charset=utf-8> " + L("garden"), exact},
      // A page whose encoding text cannot be inserted into without changing other bytes
      // is left as it is.
      {"ISO-2022-JP", "<meta charset=iso-2022-jp>garden 東京", {"garden", "東京"}, "<meta charset=iso-2022-jp>garden 東京",
       exact},
  };
  for (const auto& c : cases) {
    const std::string page = support::Encoded(c.page, c.encoding);
    EXPECT_EQ(Clean(page, c.keywords, {"u"}, c.options), support::Encoded(c.expected, c.encoding))
        << c.encoding << ": " << c.page;
  }

  // A keyword the page's encoding cannot write is not looked for there, and said; a URL
  // goes in with its characters outside ASCII percent-encoded (as a browser sends them
  // from any page).
  ConversionJob job;
  job.keywords = {"東京", "Tokyo", "Straße"};
  job.urls = {"https://x.org/café?q=東京"};
  job.options = exact;
  CleanLinker linker(job);
  std::string out;
  linker.Link("<meta charset=windows-1252>Tokyo, Stra\xDF" "e", "page.html", 0, SIZE_MAX, out);
  const std::string link = "<a href=\"https://x.org/caf%C3%A9?q=%E6%9D%B1%E4%BA%AC\" data-quillmere>";
  EXPECT_EQ(out, "<meta charset=windows-1252>" + link + "Tokyo</a>, " + link + "Stra\xDF" + "e</a>");
  EXPECT_TRUE(linker.LastReading().decoded);
  EXPECT_EQ(std::vector<std::uint32_t>(linker.LastReading().unwritableForms.begin(), linker.LastReading().unwritableForms.end()),
            std::vector<std::uint32_t>{0});
  // A second run over the output counts those links as links to that URL.
  std::string again;
  job.options.maxPerUrl = 2;
  CleanLinker limited(job);
  limited.Link(out, "page.html", 0, SIZE_MAX, again);
  EXPECT_EQ(again, out);

  // A page's text in UTF-8 and its map back count within the memory the page may take:
  // two bytes of text for each "é" of this page, and the map, pass the limit its output
  // would keep within.
  const std::string wide = "<meta charset=windows-1252>" + std::string(3000, '\xE9');
  EXPECT_THROW(linker.Link(wide, "page.html", 0, wide.size() + 100, out), std::bad_alloc);

  // Bytes that are not valid in the encoding stay as they are; the rest is linked.
  const std::string broken = support::Encoded("<meta charset=shift_jis>東京", "Shift_JIS") + "\xA0" +
                             support::Encoded(" 東京\xE3", "Shift_JIS");
  out.clear();
  linker.Link(broken, "page.html", 0, SIZE_MAX, out);
  EXPECT_TRUE(linker.LastReading().invalidBytes);
  EXPECT_EQ(out, support::Encoded("<meta charset=shift_jis>" + L("東京", "https://x.org/caf%C3%A9?q=%E6%9D%B1%E4%BA%AC"),
                                  "Shift_JIS") +
                     "\xA0" + support::Encoded(" " + L("東京", "https://x.org/caf%C3%A9?q=%E6%9D%B1%E4%BA%AC"), "Shift_JIS"));
}

TEST(CleanLinkerTest, LimitsCountTheLinksAlreadyThere) {
  struct LimitCase {
    std::size_t perKeyword, perUrl, perFile;
    std::string page;
    std::vector<std::string> keywords;
    std::vector<std::string> urls;
    std::string expected;
  } cases[] = {
      {1, 0, 0, "garden garden", {"garden"}, {"u"}, L("garden") + " garden"},
      {2, 0, 0, "garden garden garden", {"garden"}, {"u"}, L("garden") + " " + L("garden") + " garden"},
      {0, 0, 0, "garden garden", {"garden"}, {"u"}, L("garden") + " " + L("garden")},
      {1, 0, 0, "<a href=elsewhere>garden</a> garden", {"garden"}, {"u"}, "<a href=elsewhere>garden</a> garden"},
      {0, 1, 0, "<a href=u>here</a> garden", {"garden"}, {"u"}, "<a href=u>here</a> garden"},
      {0, 1, 0, "garden seeds", {"garden", "seeds"}, {"u"}, L("garden") + " seeds"},
      {0, 0, 1, "garden seeds", {"garden", "seeds"}, {"u"}, L("garden") + " seeds"},
      {0, 0, 2, "<a href=u>garden</a> seeds garden", {"garden", "seeds"}, {"u"}, "<a href=u>garden</a> " + L("seeds") + " garden"},
      {0, 0, 1, "<a href=other>unrelated</a> garden", {"garden"}, {"u"}, "<a href=other>unrelated</a> " + L("garden")},
      {0, 1, 0, "<a href=\"a&amp;b\">x</a> garden", {"garden"}, {"a&b"}, "<a href=\"a&amp;b\">x</a> garden"},
  };
  for (const LimitCase& c : cases) {
    ConversionOptions options = Short();
    options.maxPerKeyword = c.perKeyword;
    options.maxPerUrl = c.perUrl;
    options.maxPerFile = c.perFile;
    EXPECT_EQ(Clean(c.page, c.keywords, c.urls, options), c.expected) << c.page;
  }
}

TEST(CleanLinkerTest, MarkupReadsBackAsTyped) {
  ConversionOptions options = Short();
  EXPECT_EQ(Clean("garden", {"garden"}, {"https://x.org/?a=1&b=\"2\"<>\r"}, options),
            "<a href=\"https://x.org/?a=1&amp;b=&quot;2&quot;&lt;&gt;&#13;\" data-quillmere>garden</a>");
  options.openInNewWindow = true;
  options.noFollow = true;
  options.hideStatusLink = true;
  options.markLinks = false;
  EXPECT_EQ(Clean("garden", {"garden"}, {"u"}, options),
            "<a href=\"u\" target=\"_blank\" rel=\"noopener nofollow\" "
            "onMouseOver=\"window.status=''; return true;\">garden</a>");
  options.openInNewWindow = false;
  options.hideStatusLink = false;
  EXPECT_EQ(Clean("garden", {"garden"}, {"u"}, options), "<a href=\"u\" rel=\"nofollow\">garden</a>");
}

TEST(CleanLinkerTest, LineBreaksGoBeforeLineEndsInText) {
  ConversionOptions options = Short();
  options.insertLineBreaks = true;
  const std::string br = "<br data-quillmere>";
  struct {
    std::string page, expected;
  } cases[] = {
      {"a\nb\n", "a" + br + "\nb" + br + "\n"},
      {"a\r\nb", "a" + br + "\r\nb"},
      {"a\rb", "a" + br + "\rb"},
      {"a<br>\nb<BR/>\r\n", "a<br>\nb<BR/>\r\n"},
      {"<pre>a\nb</pre>\n<script>\nx\n</script><!--\n-->", "<pre>a\nb</pre>" + br + "\n<script>\nx\n</script><!--\n-->"},
      {"<p\nclass=x>a</p>", "<p\nclass=x>a</p>"},
  };
  for (const auto& c : cases) EXPECT_EQ(Clean(c.page, {}, {}, options), c.expected) << ::testing::PrintToString(c.page);
}

TEST(CleanLinkerTest, UrlChoice) {
  ConversionOptions options = Short();
  // Paired: keyword line i links to URL line i; a keyword without a URL line is not linked.
  options.pairUrls = true;
  EXPECT_EQ(Clean("garden seeds compost", {"garden", "seeds", "compost"}, {"g", "s"}, options),
            L("garden", "g") + " " + L("seeds", "s") + " compost");
  // No links to the page itself: a URL whose last segment is the output name.
  EXPECT_EQ(Clean("garden", {"garden"}, {"https://x.org/compost.html?x#y"}, options, "compost.html"), "garden");
  // An empty URL line is the page's own address too.
  EXPECT_EQ(Clean("garden seeds", {"garden", "seeds"}, {"", "s"}, options), "garden " + L("seeds", "s"));
  options.pairUrls = false;
  for (std::uint32_t state = 0; state < 50; ++state) {
    const std::string out = Clean("garden", {"garden"}, {"/a/compost.html", "/b/seeds.html"}, options, "compost.html", state * 7919);
    EXPECT_EQ(out, L("garden", "/b/seeds.html"));
    EXPECT_EQ(Clean("garden", {"garden"}, {"", "/a/compost.html", "", "/b/seeds.html"}, options, "compost.html", state * 7919),
              L("garden", "/b/seeds.html"));
  }
  EXPECT_EQ(Clean("garden", {"garden"}, {"compost.html", "/compost.html#top"}, options, "compost.html"), "garden");
  EXPECT_EQ(Clean("garden", {"garden"}, {""}, options), "garden");
}

// Output with the marked links and line breaks taken out again.
std::string Unlinked(std::string_view page) {
  std::string out;
  UnlinkMarked(page, out);
  return out;
}

// Unlinking gives the page back byte for byte, and a second run changes nothing.
void CheckProperties(std::string_view page, const ConversionJob& job, std::uint32_t state, const std::string& what) {
  CleanLinker linker(job);
  std::string once;
  linker.Link(page, "page.html", state, SIZE_MAX, once);
  std::string twice;
  linker.Link(once, "page.html", state, SIZE_MAX, twice);
  ASSERT_EQ(Unlinked(once), page) << what;
  ASSERT_EQ(twice, once) << what;
}

TEST(CleanLinkerProperties, RoundTripAndIdempotenceOnGeneratedPages) {
  std::mt19937 random(20261216);
  for (int round = 0; round < 3000; ++round) {
    const std::string page = support::RandomPage(random);
    if (page.find("data-quillmere") != std::string::npos) continue;
    ConversionJob job;
    job.keywords = support::RandomKeywords(random, 8);
    job.urls = {"/garden.html", "https://x.org/a?b=1&c=2", "u"};
    job.options = support::RandomCleanOptions(random);
    CheckProperties(page, job, static_cast<std::uint32_t>(random()), "round " + std::to_string(round) + ": " + ::testing::PrintToString(page));
  }
}

// The same on generated pages in other encodings, declared by a <meta> (or for UTF-16
// by a byte order mark), their text put into that encoding and now and then bytes added
// that are not valid in it; and each link holds exactly the bytes of its keyword.
TEST(CleanLinkerProperties, RoundTripAndIdempotenceOnPagesInOtherEncodings) {
  std::mt19937 random(20260321);
  const char* const encodings[] = {"Shift_JIS", "EUC-JP", "windows-1252", "GBK", "gb18030", "Big5",
                                   "EUC-KR",    "KOI8-R", "ISO-8859-7",   "UTF-16LE", "UTF-16BE", "ISO-2022-JP"};
  bool linkedAny = false;  // so that the property is not held by pages without links
  for (int round = 0; round < 1500; ++round) {
    const char* encoding = encodings[std::uniform_int_distribution<std::size_t>(0, std::size(encodings) - 1)(random)];
    const bool wide = std::string_view(encoding).starts_with("UTF-16");
    std::string page = support::Encoded((wide ? "\uFEFF" : "<meta charset=" + std::string(encoding) + ">") +
                                            support::RandomPage(random),
                                        encoding);
    for (int bad = std::uniform_int_distribution<int>(-4, 2)(random); bad > 0; --bad) {
      const std::size_t at = std::uniform_int_distribution<std::size_t>(wide ? 2 : 0, page.size())(random);
      page.insert(at, 1, static_cast<char>(std::uniform_int_distribution<int>(0x80, 0xFF)(random)));
    }
    if (support::Decoded(page, encoding).find("data-quillmere") != std::string::npos) continue;
    ConversionJob job;
    job.keywords = support::RandomKeywords(random, 8);
    job.urls = {"/garden.html", "https://x.org/caf\u00E9?q=\u6771"};
    job.options = support::RandomCleanOptions(random);
    const std::string what = std::string(encoding) + " round " + std::to_string(round) + ": " + ::testing::PrintToString(page);
    CheckProperties(page, job, static_cast<std::uint32_t>(random()), what);
    CleanLinker linker(job);
    std::string out;
    linker.Link(page, "page.html", 1, SIZE_MAX, out);
    for (const CleanLinker::Inserted& link : linker.Links()) {
      const std::size_t start = linker.PageOffset(link.start);
      const std::string linked = page.substr(start, linker.PageOffset(link.end) - start);
      if (!job.options.ignoreCase) {
        ASSERT_EQ(support::Decoded(linked, encoding), linker.Forms().Texts()[link.form]) << what;
      }
      linkedAny |= linker.LastReading().decoded;
    }
  }
  EXPECT_TRUE(linkedAny) << "no page in another encoding got a link";
}

// Unicode's canonical caseless form, NFD(casefold(NFD(text))), worked out the other way
// ICU offers (UTF-16 strings, the whole text at once) to judge the linker's own.
std::string JudgeCaselessForm(std::string_view text) {
  UErrorCode error = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(error);
  icu::UnicodeString string = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
  string = nfd->normalize(nfd->normalize(string, error).foldCase(), error);
  std::string out;
  string.toUTF8String(out);
  return LowerAscii(out);
}

TEST(CleanLinkerProperties, CaselessLinksWrapExactlyTheBytesThatFoldToTheKeyword) {
  std::mt19937 random(20260320);
  bool linkedAny = false;  // so that the property is not held by pages without links
  for (int round = 0; round < 3000; ++round) {
    const std::string page = support::RandomPage(random);
    ConversionJob job;
    job.keywords = support::RandomKeywords(random, 8);
    job.urls = {"u"};
    job.options = support::RandomCleanOptions(random);
    job.options.ignoreCase = true;
    // Each link is judged against its keyword's own spelling: no plurals or variants.
    job.options.variants = false;
    job.options.plurals = "";
    job.options.maxPerKeyword = 0;
    job.options.maxPerFile = 0;
    job.options.maxPerUrl = 0;
    job.options.pairUrls = false;
    // Only valid UTF-8 has a caseless form to compare.
    if (FirstLineNotUtf8({page}) != 0 || FirstLineNotUtf8(job.keywords) != 0) continue;
    CleanLinker linker(job);
    std::string out;
    linker.Link(page, "page.html", 1, SIZE_MAX, out);
    for (const CleanLinker::Inserted& link : linker.Links()) {
      const std::string_view linked = std::string_view(page).substr(link.start, link.end - link.start);
      ASSERT_EQ(JudgeCaselessForm(linked), JudgeCaselessForm(job.keywords[link.keyword]))
          << "round " << round << ": " << ::testing::PrintToString(page) << " at " << link.start;
      linkedAny |= JudgeCaselessForm(linked) != LowerAscii(std::string(linked));
    }
  }
  EXPECT_TRUE(linkedAny) << "no generated page had a link whose spelling differs from its caseless form";
}

// The example site and, when it has been made, the benchmark corpus.
std::vector<std::filesystem::path> RealPages() {
  std::vector<std::filesystem::path> pages;
  for (const char* folder : {QUILLMERE_SOURCE_DIR "/examples/site", "/tmp/quillmere-bench/site"}) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
      if (entry.is_regular_file()) pages.push_back(entry.path());
      if (pages.size() >= 200) break;
    }
  }
  return pages;
}

TEST(CleanLinkerProperties, RoundTripAndIdempotenceOnRealPages) {
  std::mt19937 random(7);
  const std::vector<std::filesystem::path> pages = RealPages();
  ASSERT_FALSE(pages.empty());
  for (const std::filesystem::path& path : pages) {
    const std::string page = support::ReadFile(path.string());
    ConversionJob job;
    // Common words, so that pages get many links, and markup words, which must not.
    job.keywords = {"the", "garden", "and", "class", "href", "div", "of", "a", "in", "to", "is", "seeds"};
    job.urls = {"https://x.org/one", "/two.html"};
    for (int settings = 0; settings < 3; ++settings) {
      job.options = support::RandomCleanOptions(random);
      CheckProperties(page, job, 12345, path.string());
    }
  }
}

}  // namespace
}  // namespace quillmere
