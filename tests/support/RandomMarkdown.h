#pragma once
// Generated Markdown pages for the properties of the Markdown path: every construct the
// linker must keep out of (front matter, fences, code spans, links, images, reference
// definitions, autolinks and bare addresses, raw HTML, template tags, math, wiki links,
// footnotes, headings) mixed with the text it may link (paragraphs, lists, quotes,
// table cells, emphasis), with the keywords scattered through all of them, CR LF or LF,
// escapes, entities and the bytes that mean something beside a keyword.

#include <random>
#include <string>
#include <vector>

namespace quillmere {

// The keywords the generated pages use.
inline const std::vector<std::string>& MarkdownKeywords() {
  static const std::vector<std::string> keywords = {"kw", "alpha beta", "café", "Gamma", "x_y", "a*b", "链接"};
  return keywords;
}

inline std::string RandomMarkdown(std::mt19937& random) {
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  static const std::vector<std::string> words = {
      "kw",   "alpha beta", "café",     "Gamma",    "x_y",     "a*b",     "链接",    "plain", "text", "the",
      "kw.",  "(kw)",       "\"kw\"",   "kw,",      "!kw",     "\\kw",    "kw\\",    "]kw",   "kw[",  "*kw*",
      "_kw_", "**kw**",     "~~kw~~",   "a*kw*b",   "&amp;",   "&copy;",  "\\*",     "`kw`",  "``kw ` kw``",
      "<b>kw</b>", "<a href=\"x\">kw</a>", "<span>kw</span>", "[kw](http://a.org)", "[kw][ref]", "[ref]",
      "![kw](i.png)", "<http://kw.org>", "http://kw.org/kw", "www.kw.org", "me@kw.org", "{{< kw >}}",
      "{{ kw }}", "{% kw %}", "$kw$", "$$kw$$", "[[kw]]", "[^kw]", "kw|kw", "x<y", "a > b", "kw!", "kw?",
      "kw:", "-kw-", "kw_", "_kw", "kw*", "*kw", "\tkw", "kw  ", "Gammakw", "kwGamma", "cafékw",
  };
  const std::string eol = pick(3) == 0 ? "\r\n" : "\n";
  const auto line = [&](std::size_t n) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) {
      if (i > 0) text += ' ';
      text += words[pick(words.size())];
    }
    return text;
  };
  std::string page;
  if (pick(4) == 0) page += "---" + eol + "title: " + line(2) + eol + "keywords: [kw]" + eol + "---" + eol;
  if (pick(8) == 0) page += "+++" + eol + "title = \"" + line(1) + "\"" + eol + "+++" + eol;
  const std::size_t blocks = 1 + pick(8);
  for (std::size_t b = 0; b < blocks; ++b) {
    switch (pick(16)) {
      case 0: page += std::string(1 + pick(3), '#') + " " + line(1 + pick(3)) + eol; break;
      case 1: page += "- " + line(1 + pick(4)) + eol + "- " + line(2) + eol; break;
      case 2: page += "> " + line(1 + pick(4)) + eol + line(2) + eol; break;
      case 3: page += "```" + eol + line(3) + eol + "```" + eol; break;
      case 4: page += "````md" + eol + "```" + eol + line(2) + eol + "```" + eol + "````" + eol; break;
      case 5: page += "    " + line(3) + eol; break;
      case 6:
        page += "| " + line(1) + " | b |" + eol + "|---|---|" + eol + "| " + line(2) + " | " + line(1) + " |" + eol;
        break;
      case 7: page += "[ref]: http://ref.org \"" + line(1) + "\"" + eol; break;
      case 8: page += "[^kw]: " + line(3) + eol; break;
      case 9: page += "<div>" + eol + line(2) + eol + "</div>" + eol; break;
      case 10: page += line(2) + eol + "===" + eol; break;
      case 11: page += "1. " + line(3) + eol + "   " + line(2) + eol; break;
      default: page += line(1 + pick(8)) + eol + (pick(2) ? line(1 + pick(4)) + eol : ""); break;
    }
    if (pick(3) != 0) page += eol;
  }
  return page;
}

}  // namespace quillmere
