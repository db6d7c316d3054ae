#pragma once
// Random pages for property tests of the HTML-aware linking: fragments of real-looking
// markup (links, skipped elements, comments holding tags, scripts holding "</a>",
// server-side blocks, character references, CR LF, UTF-8, stray "<" and "&") strung
// together with words that keyword lists can hit, in several scripts and spellings
// (cases, NFC and NFD, letters whose folded form is longer, text without spaces).

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace quillmere::support {

// Words the pages are made of; keyword lists for the tests are drawn from them too.
inline const std::vector<std::string>& PageWords() {
  static const std::vector<std::string> words = {
      "garden", "Garden", "compost", "seeds", "raised beds", "C++", ".NET", "café", "caf&eacute;", "Q&A",
      "AT&amp;T", "a", "the", "href", "class", "target", "blank", "div", "span", "x", "New York", "York",
      "New", "naïve", "über", "_id", "2026", "e-mail", "mail", "amp", "nbsp", "quot", "script", "body",
      // Other scripts and spellings: under ignoreCase these meet each other's forms.
      "Über", "ÜBER", "Straße", "STRASSE", "strasse", "GROẞ", "Maß", "ΛΌΓΟΣ", "λόγος", "λόγοσ", "Москва",
      "МОСКВА", "İstanbul", "ISTANBUL", "ıstanbul", "i\u0307", "cafe\u0301", "CAFE\u0301", "CAFÉ", "e\u0301",
      "\u0301", "东京", "東京", "我住在东京。", "私は東京に住んでいます", "コンピューター", "ข้าว", "ฉันชอบกินข้าวผัด",
      "مرحبا", "بالعالم", "\u212Aelvin", "ﬁ", "fi", "ǅ", "ǆ", "❤️", "🎉", "™", "&gtBAR", "&pound=", "&AElig", "&notit;"};
  return words;
}

inline std::string RandomPage(std::mt19937& random) {
  static const std::vector<std::string> markup = {
      "<p>", "</p>", "<b>", "</b>", "<a href=\"/x.htm\">", "<a href=x.htm>", "</a>", "<A HREF='y'>", "</A>",
      "<h1>", "</h1>", "<code>", "</code>", "<pre>", "</pre>", "<nav>", "</nav>", "<body>", "</body>",
      "<body class=\"main\">", "<head>", "</head>", "<title>garden</title>", "<br>", "<br/>", "<BR>",
      "<!-- <a href=x>garden</a> -->", "<!-->", "<!--->", "<!-- a -- b --!>", "<!DOCTYPE html>",
      "<script>var s = '</a> garden <b>';</script>", "<script><!--<script>garden</script>x</script>",
      "<style>p > a { color: red }</style>", "<textarea>garden <a></textarea>", "<?php echo '>'; ?>",
      "<? if ($a > 1) ?>", "<% = garden %>", "<img alt=\"garden > seeds\" src=g.png>",
      "<input value='a > b' disabled>", "<div data-x=\"<a>\">", "</div>", "<template>garden</template>",
      "<svg><text>garden</text></svg>", "<math><mi>x</mi></math>", "<![CDATA[garden]]>",
      "<select><option>garden<option>seeds</select>", "<ul><li>garden<li>seeds</ul>", "<table><td>garden</table>",
      "&amp;", "&nbsp;", "&lt;", "&#233;", "&#x41;", "&copy", "&", "<", " < ", ">", "\r\n", "\n", "\r", "\t",
      " ", " ", " ", ", ", ". ", "é", "ü", "\xe2\x80\x94", "\xff", std::string(1, '\0'), "<a name=\"top\">",
      "<iframe src=\"f.htm\"></iframe>", "<noscript><a>garden</a></noscript>", "<kbd>Ctrl</kbd>",
      "</ >", "</>", "<p/>", "<a href=\"u1\">garden</a>", "<?xml version=\"1.0\"?>"};
  const std::vector<std::string>& words = PageWords();
  std::string page;
  const int pieces = std::uniform_int_distribution<int>(0, 60)(random);
  for (int i = 0; i < pieces; ++i) {
    const int kind = std::uniform_int_distribution<int>(0, 9)(random);
    if (kind < 4) {
      page += markup[std::uniform_int_distribution<std::size_t>(0, markup.size() - 1)(random)];
    } else if (kind < 9) {
      page += words[std::uniform_int_distribution<std::size_t>(0, words.size() - 1)(random)];
    } else {
      page += static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random));
    }
  }
  return page;
}

// A keyword list of up to `most` words of the pages, with repeats now and then.
inline std::vector<std::string> RandomKeywords(std::mt19937& random, int most) {
  const std::vector<std::string>& words = PageWords();
  std::vector<std::string> keywords;
  const int count = std::uniform_int_distribution<int>(0, most)(random);
  for (int i = 0; i < count; ++i) keywords.push_back(words[std::uniform_int_distribution<std::size_t>(0, words.size() - 1)(random)]);
  return keywords;
}

}  // namespace quillmere::support
