#pragma once
// Gumbo, an HTML5 parser, as the judge of the HTML tokenizer: what the tokenizer made of
// each byte of a page (Roles) against where Gumbo's tree puts text, comments and tags,
// as far as Gumbo can judge (GumboJudge). Shared by the tokenizer's tests and its fuzz
// target.

#include <gumbo.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/clean/HtmlTokenizer.h"

namespace quillmere::support {

// What the tokenizer made of each byte of a page.
enum ByteRole : unsigned char { kNothing, kText, kDecodedText, kTag, kComment, kDoctype, kCdataMarker, kServerBlock, kDropped };

class Roles : public HtmlVisitor {
 public:
  explicit Roles(std::size_t size) : of(size, kNothing), tagEnds(size + 1, false) {}

  struct Tag {
    std::size_t start;
    std::string name;
    bool isEnd;
  };
  std::vector<unsigned char> of;
  std::vector<bool> tagEnds;
  std::vector<Tag> tags;

  void OnText(std::size_t start, std::size_t end, HtmlTextKind kind) override {
    // Character references are decoded in data and RCDATA only.
    Fill(start, end, kind == HtmlTextKind::kData || kind == HtmlTextKind::kRcdata ? kDecodedText : kText);
  }
  void OnTag(const HtmlTag& tag) override {
    Fill(tag.start, tag.end, kTag);
    tagEnds[tag.end] = true;
    tags.push_back({tag.start, std::string(tag.name), tag.isEnd});
  }
  void OnSkipped(std::size_t start, std::size_t end, HtmlSkipKind kind) override {
    static const ByteRole roles[] = {kComment, kDoctype, kCdataMarker, kServerBlock, kDropped};
    Fill(start, end, roles[static_cast<int>(kind)]);
  }

 private:
  void Fill(std::size_t start, std::size_t end, ByteRole role) { std::fill(of.begin() + start, of.begin() + end, role); }
};

inline bool IsTextRole(unsigned char role) { return role == kText || role == kDecodedText; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The lower-cased name of the tag whose name begins at `at`.
inline std::string TagNameAt(std::string_view page, std::size_t at) {
  std::string name;
  for (; at < page.size() && std::string_view(" \t\n\f\r/>").find(page[at]) == std::string_view::npos; ++at) {
    name += Lower(page[at]);
  }
  return name;
}

// Gumbo's view of a page against the tokenizer's. Gumbo gives each text node the span of
// the page from its first character to the token that ended it, so a span also holds the
// tokens its tree builder ignored on the way (a stray end tag, a doctype in the body,
// "</>"); the count of "<" in the node's decoded text tells whether it read any of that
// markup as text.
//
// Gumbo has no scripting, so it parses noscript as markup where a browser (and we) read
// raw text; Gumbo reads a copy of the page in which noscript tags are named noframes, an
// element read as raw text in the same places (the names are as long, so offsets hold).
// On a page that also holds noframes tags the copy would let one close the other, so
// there the judging stops at the first noscript tag.
//
// Where Gumbo cannot judge, the judge looks only at the page before that point (Cut()):
// - server-side blocks are our own rule (an HTML5 parser reads "<?" as a bogus comment
//   up to the first ">"), and <plaintext>, where we stop reading markup as Gumbo does, is
//   left out as well;
// - Gumbo's tree builder ignores most start tags in a select (an older rule; browsers now
//   parse a select's content like the body's) and after a frameset (where the tokenizer
//   still switches to raw text), so a raw-text, svg or math start tag there ends the judging;
// - inside svg and math the tokenizer keeps the nesting only as far as well-formed content
//   and the tree builder's main rules go: it does not follow the HTML tree builder's
//   implied end tags inside an integration point, nor an end tag that Gumbo ignores but
//   we take for the end of the svg, nor Gumbo's older reading of </p> and </br> there.
//   Gumbo's tree shows where it closed elements, and that is where the judging stops.
class GumboJudge {
 public:
  GumboJudge(std::string_view page, const Roles& roles)
      : page_(page), gumboPage_(page), roles_(roles), gumbo_(page.size(), 0), closedAt_(page.size() + 1, false),
        framesetAt_(page.size()), cut_(page.size()) {
    const auto find = [this](std::string_view mark, std::size_t from) {
      return static_cast<std::size_t>(std::search(gumboPage_.begin() + static_cast<std::ptrdiff_t>(from), gumboPage_.end(),
                                                  mark.begin(), mark.end(), [](char a, char b) { return Lower(a) == b; }) -
                                      gumboPage_.begin());
    };
    for (std::string_view mark : {"<?", "<%", "<plaintext"}) cut_ = std::min(cut_, find(mark, 0));
    const bool noframes = find("<noframes", 0) < gumboPage_.size() || find("</noframes", 0) < gumboPage_.size();
    for (std::string_view mark : {"<noscript", "</noscript"}) {
      if (noframes) cut_ = std::min(cut_, find(mark, 0));
      for (std::size_t at = find(mark, 0); at < gumboPage_.size(); at = find(mark, at + mark.size())) {
        gumboPage_.replace(at + mark.size() - 8, 8, "noframes");
      }
    }
    GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, gumboPage_.data(), gumboPage_.size());
    Walk(output->document);
    gumbo_destroy_output(&kGumboDefaultOptions, output);
    static const std::string_view ignoredInSelect[] = {"style", "title", "xmp", "iframe", "noembed", "noframes",
                                                       "noscript", "plaintext", "svg", "math"};
    static const std::string_view ignoredInFrameset[] = {"style", "title", "textarea", "script", "xmp", "iframe",
                                                         "noembed", "noscript", "plaintext", "svg", "math"};
    for (const Roles::Tag& tag : roles_.tags) {
      const auto inside = [&](const std::pair<std::size_t, std::size_t>& extent) {
        return tag.start > extent.first && tag.start < extent.second;
      };
      const auto among = [&](const auto& names) { return std::find(std::begin(names), std::end(names), tag.name) != std::end(names); };
      bool unjudged = false;
      if (tag.isEnd) {
        unjudged = !closedAt_[tag.start] && std::any_of(foreignExtents_.begin(), foreignExtents_.end(), inside);
      } else {
        unjudged = (among(ignoredInSelect) && std::any_of(selectExtents_.begin(), selectExtents_.end(), inside)) ||
                   (among(ignoredInFrameset) && tag.start > framesetAt_);
      }
      if (unjudged) cut_ = std::min(cut_, tag.start);
    }
  }

  // Where the judging must stop: the page's size when Gumbo can judge all of it.
  std::size_t Cut() const { return cut_; }

  // Empty when Gumbo and the tokenizer agree, else the first difference.
  std::string Verdict() {
    for (std::size_t i = 0; i < page_.size() && problem_.empty(); ++i) {
      const char c = page_[i];
      // Whitespace (which Gumbo drops in places) and NUL (dropped in the body) aside.
      if (c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == '\0') continue;
      const unsigned char ours = roles_.of[i];
      const bool inText = (gumbo_[i] & kInText) != 0;
      const bool inComment = (gumbo_[i] & kInComment) != 0;
      if (IsTextRole(ours) && !inText) Fail("our text is no text to Gumbo", i);
      if (ours == kComment && !inComment) Fail("our comment is no comment to Gumbo", i);
      if (inComment && ours != kComment && ours != kDropped) Fail("Gumbo's comment is no comment to us", i);
      if (inText && !IsTextRole(ours) && ours != kTag && ours != kDoctype && ours != kCdataMarker && ours != kDropped) {
        Fail("Gumbo's text is no text to us", i);
      }
    }
    return problem_;
  }

 private:
  enum : unsigned char { kInText = 1, kInComment = 2 };

  struct Element {
    std::string name;
    bool foreign;
    bool integrationPoint;  // an svg or math element that holds HTML
  };

  void Fail(const std::string& what, std::size_t at) {
    if (problem_.empty()) problem_ = what + " at offset " + std::to_string(at);
  }
  std::size_t Offset(const char* p) const { return static_cast<std::size_t>(p - gumboPage_.data()); }

  void Walk(const GumboNode* node) {
    if (node->type == GUMBO_NODE_DOCUMENT) {
      for (unsigned i = 0; i < node->v.document.children.length; ++i) Walk(static_cast<const GumboNode*>(node->v.document.children.data[i]));
      return;
    }
    if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE) return WalkElement(node->v.element);
    const GumboText& text = node->v.text;
    const std::size_t start = Offset(text.original_text.data);
    const std::size_t end = start + text.original_text.length;
    const unsigned char mark = node->type == GUMBO_NODE_COMMENT ? kInComment : kInText;
    for (std::size_t i = start; i < end; ++i) gumbo_[i] |= mark;
    if (mark == kInComment) return;
    std::size_t decoded = 0, literal = 0, references = 0;
    for (const char* c = text.text; *c != '\0'; ++c) decoded += *c == '<';
    for (std::size_t i = start; i < end; ++i) {
      if (!IsTextRole(roles_.of[i])) continue;
      literal += page_[i] == '<';
      // &lt; &LT &#60; &#x3C; &nvlt; and the like
      if (page_[i] == '&' && roles_.of[i] == kDecodedText && i + 1 < page_.size() &&
          std::string_view("#lLn").find(page_[i + 1]) != std::string_view::npos) {
        ++references;
      }
    }
    if (decoded < literal || decoded > literal + references) {
      Fail("Gumbo's text node holds " + std::to_string(decoded) + " '<', ours " + std::to_string(literal), start);
    }
  }

  void WalkElement(const GumboElement& element) {
    CheckTag(element.original_tag);
    CheckTag(element.original_end_tag);
    Element self;
    self.name = element.original_tag.length > 1 ? TagNameAt(page_, Offset(element.original_tag.data) + 1)
                                                 : gumbo_normalized_tagname(element.tag);
    self.foreign = element.tag_namespace != GUMBO_NAMESPACE_HTML;
    static const std::string_view svgPoints[] = {"foreignobject", "desc", "title"};
    static const std::string_view mathPoints[] = {"mi", "mo", "mn", "ms", "mtext"};
    const bool svg = element.tag_namespace == GUMBO_NAMESPACE_SVG;
    const bool math = element.tag_namespace == GUMBO_NAMESPACE_MATHML;
    self.integrationPoint = (svg && std::find(std::begin(svgPoints), std::end(svgPoints), self.name) != std::end(svgPoints)) ||
                            (math && std::find(std::begin(mathPoints), std::end(mathPoints), self.name) != std::end(mathPoints));
    if (math && self.name == "annotation-xml") {
      const GumboAttribute* encoding = gumbo_get_attribute(&element.attributes, "encoding");
      std::string value = encoding != nullptr ? encoding->value : "";
      std::transform(value.begin(), value.end(), value.begin(), Lower);
      self.integrationPoint = value == "text/html" || value == "application/xhtml+xml";
    }
    const bool outermost = self.foreign && std::none_of(open_.begin(), open_.end(), [](const Element& e) { return e.foreign; });
    const std::size_t closed = element.end_pos.offset;
    if (closed < page_.size()) closedAt_[closed] = true;
    if (element.original_tag.length > 0) {
      const std::size_t start = Offset(element.original_tag.data);
      if (outermost) foreignExtents_.emplace_back(start, closed);
      if (element.tag == GUMBO_TAG_SELECT && !self.foreign) selectExtents_.emplace_back(start, closed);
      if (element.tag == GUMBO_TAG_FRAMESET && !self.foreign) framesetAt_ = std::min(framesetAt_, start);
    }
    const bool opensAtClose = element.original_tag.length > 0 && Offset(element.original_tag.data) == closed;  // void, "/>"
    if (closed < page_.size() && !opensAtClose && InForeign(self) && !ClosedAsWeDo(self, closed)) cut_ = std::min(cut_, closed);
    // An HTML element right inside an svg/math element that is no integration point: Gumbo's
    // older reading of </p> and </br> there, which now leave the svg or math instead.
    if (!self.foreign && !open_.empty() && open_.back().foreign && !open_.back().integrationPoint) {
      cut_ = std::min(cut_, closed);
    }
    open_.push_back(self);
    for (unsigned i = 0; i < element.children.length; ++i) Walk(static_cast<const GumboNode*>(element.children.data[i]));
    open_.pop_back();
  }

  bool InForeign(const Element& self) const {
    return self.foreign || std::any_of(open_.begin(), open_.end(), [](const Element& e) { return e.foreign; });
  }

  // Whether the token at `at`, which closed `self` inside svg or math, closes it in our
  // nesting too: its own end tag; the end tag of an element further out inside the
  // outermost svg or math element, reached without changing between svg/math and HTML
  // elements on the way; or, for an svg/math element, an HTML start tag (one that breaks
  // out of foreign content). The end tag of an element outside is left to the tables:
  // which names stand for one is a guess of ours that Gumbo cannot judge.
  bool ClosedAsWeDo(const Element& self, std::size_t at) const {
    if (page_.compare(at, 2, "</") == 0) {
      const std::string name = TagNameAt(page_, at + 2);
      if (name == self.name) return true;
      bool allForeign = self.foreign, allHtml = !self.foreign;
      for (std::size_t i = open_.size(); i-- > 0 && InForeignAt(i);) {
        const Element& e = open_[i];
        if (e.name == name) return allForeign || allHtml;
        allForeign &= e.foreign;
        allHtml &= !e.foreign;
      }
      return false;
    }
    return self.foreign && page_.compare(at, 1, "<") == 0;
  }

  // Whether open_[i] is an svg/math element or lies inside one.
  bool InForeignAt(std::size_t i) const {
    return std::any_of(open_.begin(), open_.begin() + static_cast<std::ptrdiff_t>(i) + 1, [](const Element& e) { return e.foreign; });
  }

  // A tag Gumbo made an element of must be one of ours; it may begin with bytes a browser
  // drops, such as "</>", which Gumbo counts to the next token.
  void CheckTag(const GumboStringPiece& tag) {
    if (tag.length == 0 || tag.data == nullptr) return;
    const std::size_t start = Offset(tag.data);
    const std::size_t end = start + tag.length;
    if (!roles_.tagEnds[end]) return Fail("Gumbo's tag ends where none of ours does", start);
    for (std::size_t i = start; i < end; ++i) {
      if (roles_.of[i] != kTag && roles_.of[i] != kDropped) return Fail("Gumbo's tag holds bytes that are no tag to us", i);
    }
  }

  std::string_view page_;
  std::string gumboPage_;  // what Gumbo reads
  const Roles& roles_;
  std::vector<unsigned char> gumbo_;
  std::vector<bool> closedAt_;  // where Gumbo closed an element before the end of the page
  std::vector<std::pair<std::size_t, std::size_t>> foreignExtents_;  // outermost svg/math elements
  std::vector<std::pair<std::size_t, std::size_t>> selectExtents_;
  std::size_t framesetAt_;
  std::vector<Element> open_;
  std::size_t cut_;
  std::string problem_;
};

}  // namespace quillmere::support
