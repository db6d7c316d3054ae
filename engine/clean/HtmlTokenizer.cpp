#include "engine/clean/HtmlTokenizer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/Text.h"

namespace quillmere {
namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// Byte classes, looked up once per byte in the loops that cannot use memchr.
enum : std::uint8_t { kSpace = 1, kUpper = 2, kLetter = 4, kEndsName = 8, kEndsValue = 16 };

constexpr std::array<std::uint8_t, 256> MakeClasses() {
  std::array<std::uint8_t, 256> classes{};
  for (int c = 'a'; c <= 'z'; ++c) classes[c] |= kLetter;
  for (int c = 'A'; c <= 'Z'; ++c) classes[c] |= kLetter | kUpper;
  for (unsigned char c : {' ', '\t', '\n', '\f', '\r'}) classes[c] |= kSpace | kEndsName | kEndsValue;
  // "<" ends a name or an unquoted value only when it opens a server-side block; the
  // loops look at the byte after it.
  for (unsigned char c : {'/', '>', '<'}) classes[c] |= kEndsName;
  for (unsigned char c : {'>', '<'}) classes[c] |= kEndsValue;
  return classes;
}
constexpr std::array<std::uint8_t, 256> kClasses = MakeClasses();

inline bool Is(char c, std::uint8_t what) { return (kClasses[static_cast<unsigned char>(c)] & what) != 0; }

// Whether `text` equals `lower` (lower case) without regard to the case of ASCII letters.
bool EqualsFolded(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (LowerAscii(text[i]) != lower[i]) return false;
  }
  return true;
}

enum class Mode : std::uint8_t { kData, kRcdata, kRawText, kScript, kPlainText };

// The state a start tag of this (lower-case) HTML element puts the tokenizer in.
Mode ModeAfterStartTag(std::string_view name) {
  switch (name.size()) {
    case 3:
      if (name == "xmp") return Mode::kRawText;
      break;
    case 5:
      if (name == "title") return Mode::kRcdata;
      if (name == "style") return Mode::kRawText;
      break;
    case 6:
      if (name == "script") return Mode::kScript;
      if (name == "iframe") return Mode::kRawText;
      break;
    case 7:
      if (name == "noembed") return Mode::kRawText;
      break;
    case 8:
      if (name == "textarea") return Mode::kRcdata;
      if (name == "noframes" || name == "noscript") return Mode::kRawText;
      break;
    case 9:
      if (name == "plaintext") return Mode::kPlainText;
      break;
    default:
      break;
  }
  return Mode::kData;
}

HtmlTextKind TextKindOf(Mode mode) {
  switch (mode) {
    case Mode::kRcdata: return HtmlTextKind::kRcdata;
    case Mode::kRawText: return HtmlTextKind::kRawText;
    case Mode::kScript: return HtmlTextKind::kScript;
    case Mode::kPlainText: return HtmlTextKind::kPlainText;
    case Mode::kData: break;
  }
  return HtmlTextKind::kData;
}

template <std::size_t N>
bool IsOneOf(std::string_view name, const std::array<std::string_view, N>& names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// HTML elements that never hold anything, so no end tag is waited for.
constexpr std::array<std::string_view, 19> kVoidElements = {
    "area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr", "image",
    "img", "input", "keygen", "link", "meta", "param", "source", "track", "wbr"};

// Names no element open outside svg and math can have, sorted: those of svg and math
// elements, and of HTML elements that never stay open (void and raw-text elements, and
// body and html, which their end tags do not close).
constexpr std::array<std::string_view, 159> kNeverOpenOutside = {
    "altglyph", "altglyphdef", "altglyphitem", "animate", "animatecolor", "animatemotion", "animatetransform",
    "annotation", "annotation-xml", "area", "base", "basefont", "bgsound", "body", "br", "circle", "clippath",
    "col", "color-profile", "cursor", "defs", "desc", "discard", "ellipse", "embed", "feblend",
    "fecolormatrix", "fecomponenttransfer", "fecomposite", "feconvolvematrix", "fediffuselighting",
    "fedisplacementmap", "fedistantlight", "fedropshadow", "feflood", "fefunca", "fefuncb", "fefuncg",
    "fefuncr", "fegaussianblur", "feimage", "femerge", "femergenode", "femorphology", "feoffset",
    "fepointlight", "fespecularlighting", "fespotlight", "fetile", "feturbulence", "filter", "font-face",
    "font-face-format", "font-face-name", "font-face-src", "font-face-uri", "foreignobject", "frame", "g",
    "glyph", "glyphref", "hatch", "hatchpath", "hkern", "hr", "html", "iframe", "image", "img", "input",
    "keygen", "line", "lineargradient", "link", "maction", "maligngroup", "malignmark", "marker", "mask",
    "math", "menclose", "merror", "mesh", "meshgradient", "meshpatch", "meshrow", "meta", "metadata",
    "mfenced", "mfrac", "mglyph", "mi", "missing-glyph", "mlabeledtr", "mlongdiv", "mmultiscripts", "mn",
    "mo", "mover", "mpadded", "mpath", "mphantom", "mprescripts", "mroot", "mrow", "ms", "mscarries",
    "mscarry", "msgroup", "msline", "mspace", "msqrt", "msrow", "mstack", "mstyle", "msub", "msubsup", "msup",
    "mtable", "mtd", "mtext", "mtr", "munder", "munderover", "noembed", "noframes", "none", "noscript",
    "param", "path", "pattern", "plaintext", "polygon", "polyline", "radialgradient", "rect", "script",
    "semantics", "set", "solidcolor", "source", "stop", "style", "svg", "switch", "symbol", "text",
    "textarea", "textpath", "title", "track", "tref", "tspan", "unknown", "use", "view", "vkern", "wbr",
    "xmp"};

// Start tags that end svg or math content: a page that forgot to close its svg gets its
// ordinary markup back with them.
constexpr std::array<std::string_view, 44> kBreakoutElements = {
    "b", "big", "blockquote", "body", "br", "center", "code", "dd", "div", "dl", "dt",
    "em", "embed", "h1", "h2", "h3", "h4", "h5", "h6", "head", "hr", "i", "img", "li",
    "listing", "menu", "meta", "nobr", "ol", "p", "pre", "ruby", "s", "small", "span",
    "strong", "strike", "sub", "sup", "table", "tt", "u", "ul", "var"};

// The elements open inside the outermost svg or math element, as far as they decide how
// the tokenizer goes on: whether "<![CDATA[" opens a CDATA section, and whether a start
// tag makes an HTML element (so that script, style, title... switch to raw text). Outside
// svg and math the list is empty and costs nothing. HTML elements inside an integration
// point are kept by name only, without the HTML tree builder's implied end tags.
class ForeignNesting {
 public:
  bool Empty() const { return entries_.empty(); }

  // The current node is an svg or math element.
  bool AllowsCdata() const { return !entries_.empty() && entries_.back().space != Space::kHtml; }

  // Takes a start tag; true when it makes an HTML element.
  bool OnStartTag(const HtmlTag& tag, std::string_view page) {
    const std::string_view name = tag.name;
    if (entries_.empty()) {
      if (name != "svg" && name != "math") return true;
      if (!tag.selfClosing) Push(name, name == "svg" ? Space::kSvg : Space::kMath, false);
      return false;
    }
    bool html = TakesHtml(name);
    if (!html && (IsOneOf(name, kBreakoutElements) || (name == "font" && HasFontLook(tag)))) {
      while (!entries_.empty() && !IsIntegrationPoint(entries_.back()) && entries_.back().space != Space::kHtml) Pop();
      html = true;
    }
    if (html) {
      if (name == "svg" || name == "math") {
        if (!tag.selfClosing) Push(name, name == "svg" ? Space::kSvg : Space::kMath, false);
        return false;
      }
      if (!entries_.empty() && !IsOneOf(name, kVoidElements)) Push(name, Space::kHtml, false);
      return true;
    }
    if (!tag.selfClosing) {
      const Space space = entries_.back().space;
      Push(name, space, space == Space::kMath && name == "annotation-xml" && HasHtmlEncoding(tag, page));
    }
    return false;
  }

  void OnEndTag(std::string_view name) {
    if (entries_.empty()) return;
    if (entries_.back().space != Space::kHtml) {
      if (name == "br" || name == "p") {
        // Like the breakout start tags; "</br>" then stands for "<br>", which opens nothing.
        while (!entries_.empty() && !IsIntegrationPoint(entries_.back()) && entries_.back().space != Space::kHtml) Pop();
        if (name == "br" || entries_.empty()) return;
      } else {
        for (std::size_t i = entries_.size(); i-- > 0;) {
          if (NameOf(i) == name) return PopTo(i);
          if (i > 0 && entries_[i - 1].space == Space::kHtml) break;
        }
      }
    }
    // The HTML end tag rule: close the nearest open element of that name, but never past an
    // integration point, which stands for the boundary of the HTML inside it.
    for (std::size_t i = entries_.size(); i-- > 0;) {
      const Entry& entry = entries_[i];
      if (entry.space == Space::kHtml) {
        if (NameOf(i) == name) return PopTo(i);
      } else if (IsIntegrationPoint(entry) || (entry.space == Space::kMath && NameOf(i) == "annotation-xml")) {
        return;
      }
    }
    // No element open inside has that name, so it stands for an element outside, which
    // closes all of them: a custom or unknown element as well as an HTML one.
    if (!std::binary_search(kNeverOpenOutside.begin(), kNeverOpenOutside.end(), name)) {
      entries_.clear();
      names_.clear();
    }
  }

 private:
  enum class Space : std::uint8_t { kHtml, kSvg, kMath };
  struct Entry {
    std::size_t nameAt;
    std::size_t nameLength;
    Space space;
    bool htmlIntegration;  // svg foreignObject, desc, title; math annotation-xml holding HTML
    bool mathText;         // math mi, mo, mn, ms, mtext
  };

  static bool IsIntegrationPoint(const Entry& entry) { return entry.htmlIntegration || entry.mathText; }

  std::string_view NameOf(std::size_t i) const {
    return std::string_view(names_).substr(entries_[i].nameAt, entries_[i].nameLength);
  }

  // Whether a start tag arriving now is read by the HTML rules rather than as foreign content.
  bool TakesHtml(std::string_view name) const {
    const Entry& top = entries_.back();
    if (top.space == Space::kHtml || top.htmlIntegration) return true;
    if (top.mathText) return name != "mglyph" && name != "malignmark";
    return top.space == Space::kMath && name == "svg" && NameOf(entries_.size() - 1) == "annotation-xml";
  }

  static bool HasFontLook(const HtmlTag& tag) {
    for (const HtmlAttribute& attribute : tag.attributes) {
      if (EqualsFolded(attribute.name, "color") || EqualsFolded(attribute.name, "face") ||
          EqualsFolded(attribute.name, "size")) {
        return true;
      }
    }
    return false;
  }

  static bool HasHtmlEncoding(const HtmlTag& tag, std::string_view page) {
    for (const HtmlAttribute& attribute : tag.attributes) {
      if (!EqualsFolded(attribute.name, "encoding")) continue;
      const std::string_view value = page.substr(attribute.valueStart, attribute.valueEnd - attribute.valueStart);
      return EqualsFolded(value, "text/html") || EqualsFolded(value, "application/xhtml+xml");
    }
    return false;
  }

  void Push(std::string_view name, Space space, bool annotationHoldsHtml) {
    Entry entry{names_.size(), name.size(), space, annotationHoldsHtml, false};
    if (space == Space::kSvg) {
      entry.htmlIntegration = name == "foreignobject" || name == "desc" || name == "title";
    } else if (space == Space::kMath) {
      entry.mathText = name == "mi" || name == "mo" || name == "mn" || name == "ms" || name == "mtext";
    }
    names_.append(name);
    entries_.push_back(entry);
  }

  void Pop() {
    names_.resize(entries_.back().nameAt);
    entries_.pop_back();
  }

  void PopTo(std::size_t i) {
    names_.resize(entries_[i].nameAt);
    entries_.resize(i);
  }

  std::vector<Entry> entries_;
  std::string names_;
};

class Tokenizer {
 public:
  Tokenizer(std::string_view page, HtmlVisitor& visitor)
      : page_(page), data_(page.data()), size_(page.size()), visitor_(visitor) {}

  void Run() {
    while (pos_ < size_) {
      switch (mode_) {
        case Mode::kData: ReadData(); break;
        case Mode::kRcdata:
        case Mode::kRawText: ReadRawText(); break;
        case Mode::kScript: ReadScript(); break;
        case Mode::kPlainText: ReadPlainText(); break;
      }
    }
    EndText(size_);
  }

 private:
  std::size_t Find(char c, std::size_t from) const {
    if (from >= size_) return kNone;
    const void* hit = std::memchr(data_ + from, c, size_ - from);
    return hit == nullptr ? kNone : static_cast<std::size_t>(static_cast<const char*>(hit) - data_);
  }

  bool HasAt(std::size_t at, std::string_view word) const {
    return at <= size_ && size_ - at >= word.size() && std::memcmp(data_ + at, word.data(), word.size()) == 0;
  }

  bool HasFoldedAt(std::size_t at, std::string_view lower) const {
    return at <= size_ && size_ - at >= lower.size() && EqualsFolded(page_.substr(at, lower.size()), lower);
  }

  bool IsServerBlockAt(std::size_t at) const {
    return at + 1 < size_ && data_[at] == '<' && (data_[at + 1] == '?' || data_[at + 1] == '%');
  }

  // One past the "?>" or "%>" that closes the block opened at `at`, or the end of the page.
  std::size_t ServerBlockEnd(std::size_t at) const {
    const char mark = data_[at + 1];
    for (std::size_t i = at + 2;;) {
      const std::size_t hit = Find(mark, i);
      if (hit == kNone || hit + 1 >= size_) return size_;
      if (data_[hit + 1] == '>') return hit + 2;
      i = hit + 1;
    }
  }

  // The first byte at or after `i` that is neither whitespace nor inside a server-side block.
  std::size_t SkipSpaceAndBlocks(std::size_t i) const {
    while (i < size_) {
      if (Is(data_[i], kSpace)) {
        ++i;
      } else if (IsServerBlockAt(i)) {
        i = ServerBlockEnd(i);
      } else {
        break;
      }
    }
    return i;
  }

  // Reports the text from the last markup up to `at`.
  void EndText(std::size_t at) {
    if (at > textStart_) visitor_.OnText(textStart_, at, TextKindOf(mode_));
    textStart_ = at;
  }

  void Skip(std::size_t start, std::size_t end, HtmlSkipKind kind) {
    EndText(start);
    visitor_.OnSkipped(start, end, kind);
    textStart_ = end;
  }

  // The end of the quoted value whose first byte is at `i`: the offset of the closing
  // quote, looking past server-side blocks; kNone when the page ends first.
  std::size_t QuotedValueEnd(char quote, std::size_t i) const {
    for (;;) {
      const std::size_t close = Find(quote, i);
      const std::size_t limit = close == kNone ? size_ : close;
      std::size_t lt = i;
      for (;;) {
        const void* hit = std::memchr(data_ + lt, '<', limit - lt);
        if (hit == nullptr) return close;
        lt = static_cast<std::size_t>(static_cast<const char*>(hit) - data_);
        if (IsServerBlockAt(lt)) break;
        ++lt;
      }
      i = ServerBlockEnd(lt);
      if (i >= size_) return kNone;
    }
  }

  // Reads the tag whose "<" is at `start` and whose name begins at `nameStart` into
  // tag_; returns one past its ">", or kNone when the page ends inside it.
  std::size_t ReadTag(std::size_t start, std::size_t nameStart, bool isEnd) {
    std::size_t i = nameStart;
    bool upper = false;
    while (i < size_) {
      const char c = data_[i];
      if (Is(c, kEndsName) && (c != '<' || IsServerBlockAt(i))) break;
      upper |= Is(c, kUpper);
      ++i;
    }
    if (i >= size_) return kNone;
    std::string_view name = page_.substr(nameStart, i - nameStart);
    if (upper) {
      nameBuffer_.assign(name);
      for (char& c : nameBuffer_) c = LowerAscii(c);
      name = nameBuffer_;
    }
    attributes_.clear();
    bool selfClosing = false;
    std::size_t end = kNone;
    while (end == kNone) {
      // Before an attribute name.
      i = SkipSpaceAndBlocks(i);
      if (i >= size_) return kNone;
      if (data_[i] == '>') {
        end = i + 1;
        break;
      }
      if (data_[i] == '/') {
        if (++i >= size_) return kNone;
        if (data_[i] == '>') {
          selfClosing = true;
          end = i + 1;
        }
        continue;
      }
      // An attribute name; its first byte may be "=".
      const std::size_t attributeStart = i;
      for (++i; i < size_; ++i) {
        const char c = data_[i];
        if ((Is(c, kEndsName) && (c != '<' || IsServerBlockAt(i))) || c == '=') break;
      }
      const std::string_view attributeName = page_.substr(attributeStart, i - attributeStart);
      i = SkipSpaceAndBlocks(i);
      if (i >= size_) return kNone;
      if (data_[i] != '=') {
        attributes_.push_back({attributeName, attributeStart + attributeName.size(),
                               attributeStart + attributeName.size(), 0});
        continue;
      }
      // Before the value.
      ++i;
      while (i < size_ && Is(data_[i], kSpace)) ++i;
      if (i >= size_) return kNone;
      const char c = data_[i];
      if (c == '>') {
        attributes_.push_back({attributeName, i, i, 0});
        end = i + 1;
      } else if (c == '"' || c == '\'') {
        const std::size_t close = QuotedValueEnd(c, i + 1);
        if (close == kNone) return kNone;
        attributes_.push_back({attributeName, i + 1, close, c});
        i = close + 1;
        // After a quoted value anything but ">" goes on as before an attribute name.
        if (i >= size_) return kNone;
        if (data_[i] == '>') end = i + 1;
      } else {
        const std::size_t valueStart = i;
        while (i < size_) {
          const char v = data_[i];
          if (Is(v, kEndsValue)) {
            if (v != '<') break;
            if (IsServerBlockAt(i)) {
              i = ServerBlockEnd(i);
              continue;
            }
          }
          ++i;
        }
        if (i >= size_) return kNone;
        attributes_.push_back({attributeName, valueStart, i, 0});
        if (data_[i] == '>') end = i + 1;
      }
    }
    tag_ = HtmlTag{isEnd, name, start, end, selfClosing, attributes_};
    return end;
  }

  // Reads the tag at `start` and reports it, or drops it with the rest of the page.
  // Returns false when the page ended inside it.
  bool TakeTag(std::size_t start, std::size_t nameStart, bool isEnd) {
    const std::size_t end = ReadTag(start, nameStart, isEnd);
    if (end == kNone) {
      Skip(start, size_, HtmlSkipKind::kDropped);
      pos_ = size_;
      return false;
    }
    EndText(start);
    visitor_.OnTag(tag_);
    textStart_ = end;
    pos_ = end;
    if (isEnd) {
      if (!foreign_.Empty()) foreign_.OnEndTag(tag_.name);
      mode_ = Mode::kData;
    } else if (foreign_.OnStartTag(tag_, page_)) {
      mode_ = ModeAfterStartTag(tag_.name);
      if (mode_ != Mode::kData) rawName_.assign(tag_.name);
    }
    return true;
  }

  // Whether an end tag of the element whose raw text is being read begins at `at` (just
  // after "</"): its name in any case, then whitespace, "/" or ">".
  bool IsRawEndTagAt(std::size_t at) const {
    const std::size_t after = at + rawName_.size();
    return after < size_ && HasFoldedAt(at, rawName_) && Is(data_[after], kEndsName) && data_[after] != '<';
  }

  // One past the end of the comment whose "<!--" ends at `i`, or the end of the page.
  std::size_t CommentEnd(std::size_t i) const {
    if (i < size_ && data_[i] == '>') return i + 1;                                // "<!-->"
    if (i + 1 < size_ && data_[i] == '-' && data_[i + 1] == '>') return i + 2;    // "<!--->"
    for (;;) {
      const std::size_t dash = Find('-', i);
      if (dash == kNone) return size_;
      if (dash + 1 < size_ && data_[dash + 1] == '-') {
        std::size_t j = dash + 2;
        while (j < size_ && data_[j] == '-') ++j;
        if (j < size_ && data_[j] == '>') return j + 1;
        if (j + 1 < size_ && data_[j] == '!' && data_[j + 1] == '>') return j + 2;  // "--!>"
        i = j;
      } else {
        i = dash + 1;
      }
    }
  }

  // One past the first ">" at or after `i`, or the end of the page.
  std::size_t PastGreaterThan(std::size_t i) const {
    const std::size_t close = Find('>', i);
    return close == kNone ? size_ : close + 1;
  }

  void ReadData() {
    std::size_t p = pos_;
    for (;;) {
      p = Find('<', p);
      if (p == kNone || p + 1 >= size_) {
        pos_ = size_;
        return;
      }
      const char c = data_[p + 1];
      if (Is(c, kLetter)) {
        TakeTag(p, p + 1, false);
        return;
      }
      if (c == '/') {
        if (p + 2 >= size_) {
          pos_ = size_;  // "</" at the very end is text
          return;
        }
        const char d = data_[p + 2];
        if (Is(d, kLetter)) {
          TakeTag(p, p + 2, true);
          return;
        }
        const std::size_t end = d == '>' ? p + 3 : PastGreaterThan(p + 2);
        Skip(p, end, d == '>' ? HtmlSkipKind::kDropped : HtmlSkipKind::kComment);
        p = end;
      } else if (c == '!') {
        p = ReadMarkupDeclaration(p);
      } else if (c == '?' || c == '%') {
        const std::size_t end = ServerBlockEnd(p);
        Skip(p, end, HtmlSkipKind::kServerBlock);
        p = end;
      } else {
        ++p;  // "<" followed by anything else is text
      }
    }
  }

  // Reads what begins with "<!" at `p`; returns where the data state goes on.
  std::size_t ReadMarkupDeclaration(std::size_t p) {
    const std::size_t i = p + 2;
    if (HasAt(i, "--")) {
      const std::size_t end = CommentEnd(i + 2);
      Skip(p, end, HtmlSkipKind::kComment);
      return end;
    }
    if (HasFoldedAt(i, "doctype")) {
      const std::size_t end = PastGreaterThan(i + 7);
      Skip(p, end, HtmlSkipKind::kDoctype);
      return end;
    }
    if (foreign_.AllowsCdata() && HasAt(i, "[CDATA[")) {
      const std::size_t content = i + 7;
      Skip(p, content, HtmlSkipKind::kCdataMarker);
      std::size_t close = content;
      for (;;) {
        close = Find(']', close);
        if (close == kNone || HasAt(close, "]]>")) break;
        ++close;
      }
      if (close == kNone) close = size_;
      if (close > content) visitor_.OnText(content, close, HtmlTextKind::kCdata);
      textStart_ = close;
      if (close == size_) return size_;
      Skip(close, close + 3, HtmlSkipKind::kCdataMarker);
      return close + 3;
    }
    // A bogus comment, up to the first ">" (which may be the one right after "<!").
    const std::size_t end = PastGreaterThan(i);
    Skip(p, end, HtmlSkipKind::kComment);
    return end;
  }

  // RCDATA and RAWTEXT: text up to the matching end tag.
  void ReadRawText() {
    std::size_t p = pos_;
    for (;;) {
      p = Find('<', p);
      if (p == kNone || p + 1 >= size_) {
        pos_ = size_;
        return;
      }
      const char c = data_[p + 1];
      if (c == '/' && IsRawEndTagAt(p + 2)) {
        TakeTag(p, p + 2, true);
        return;
      }
      if (c == '?' || c == '%') {
        const std::size_t end = ServerBlockEnd(p);
        Skip(p, end, HtmlSkipKind::kServerBlock);
        p = end;
      } else {
        ++p;
      }
    }
  }

  void ReadPlainText() {
    std::size_t p = pos_;
    for (;;) {
      p = Find('<', p);
      if (p == kNone) {
        pos_ = size_;
        return;
      }
      if (IsServerBlockAt(p)) {
        const std::size_t end = ServerBlockEnd(p);
        Skip(p, end, HtmlSkipKind::kServerBlock);
        p = end;
      } else {
        ++p;
      }
    }
  }

  // Letters from `i` on, and whether they spell "script" and are followed by whitespace,
  // "/" or ">". Returns one past that following byte when they are followed by one of
  // those, else the first byte that is no letter (kNone at the end of the page).
  std::size_t ReadScriptWord(std::size_t i, bool& isScript) const {
    const std::size_t start = i;
    while (i < size_ && Is(data_[i], kLetter)) ++i;
    isScript = false;
    if (i >= size_) return kNone;
    if (!Is(data_[i], kEndsName) || data_[i] == '<') return i;
    isScript = EqualsFolded(page_.substr(start, i - start), "script");
    return i + 1;
  }

  // Script data with its escaped ("<!--" ... "-->") and double-escaped ("<script" inside
  // an escaped part) states, where "</script" ends the script only when not double-escaped.
  void ReadScript() {
    enum class State { kPlain, kEscaped, kDoubleEscaped } state = State::kPlain;
    int dashes = 0;  // consecutive "-" just read in the escaped states, at most 2
    std::size_t i = pos_;
    while (i < size_) {
      if (state == State::kPlain) {
        i = Find('<', i);
        if (i == kNone || i + 1 >= size_) break;
        const char c = data_[i + 1];
        if (c == '/' && IsRawEndTagAt(i + 2)) {
          TakeTag(i, i + 2, true);
          return;
        }
        if (c == '!' && HasAt(i + 2, "--")) {
          state = State::kEscaped;
          dashes = 2;
          i += 4;
        } else if (c == '?' || c == '%') {
          const std::size_t end = ServerBlockEnd(i);
          Skip(i, end, HtmlSkipKind::kServerBlock);
          i = end;
        } else {
          ++i;
        }
        continue;
      }
      const char c = data_[i];
      if (c == '-') {
        dashes = std::min(dashes + 1, 2);
        ++i;
        continue;
      }
      const int dashesBefore = dashes;
      dashes = 0;
      if (c == '>') {
        if (dashesBefore == 2) state = State::kPlain;
        ++i;
        continue;
      }
      if (c != '<') {
        ++i;
        continue;
      }
      if (IsServerBlockAt(i)) {
        const std::size_t end = ServerBlockEnd(i);
        Skip(i, end, HtmlSkipKind::kServerBlock);
        i = end;
        continue;
      }
      if (i + 1 >= size_) break;
      const char next = data_[i + 1];
      bool isScript = false;
      if (state == State::kEscaped) {
        if (next == '/' && IsRawEndTagAt(i + 2)) {
          TakeTag(i, i + 2, true);
          return;
        }
        if (next == '/') {
          i += 2;
        } else if (Is(next, kLetter)) {
          i = ReadScriptWord(i + 1, isScript);
          if (isScript) state = State::kDoubleEscaped;
        } else {
          ++i;
        }
      } else if (next == '/') {
        i = ReadScriptWord(i + 2, isScript);
        if (isScript) state = State::kEscaped;
      } else {
        ++i;
      }
    }
    pos_ = size_;
  }

  const std::string_view page_;
  const char* const data_;
  const std::size_t size_;
  HtmlVisitor& visitor_;
  std::size_t pos_ = 0;
  std::size_t textStart_ = 0;  // where the text that has not been reported yet begins
  Mode mode_ = Mode::kData;
  std::string rawName_;  // the element whose raw text is being read
  HtmlTag tag_{};
  std::string nameBuffer_;
  std::vector<HtmlAttribute> attributes_;
  ForeignNesting foreign_;
};

}  // namespace

void TokenizeHtml(std::string_view page, HtmlVisitor& visitor) {
  Tokenizer tokenizer(page, visitor);
  tokenizer.Run();
}

namespace {

// Passes every token on and beats with where it begins. The tokenizer's own stretches
// between tokens are memchr scans, fast enough that a beat per token is often enough.
class BeatingVisitor final : public HtmlVisitor {
 public:
  BeatingVisitor(HtmlVisitor& visitor, Heartbeat* heart, std::size_t size) : visitor_(visitor), pulse_(heart, size) {}
  void OnText(std::size_t start, std::size_t end, HtmlTextKind kind) override {
    pulse_.At(start);
    visitor_.OnText(start, end, kind);
  }
  void OnTag(const HtmlTag& tag) override {
    pulse_.At(tag.start);
    visitor_.OnTag(tag);
  }
  void OnSkipped(std::size_t start, std::size_t end, HtmlSkipKind kind) override {
    pulse_.At(start);
    visitor_.OnSkipped(start, end, kind);
  }

 private:
  HtmlVisitor& visitor_;
  Pulse pulse_;
};

}  // namespace

void TokenizeHtml(std::string_view page, HtmlVisitor& visitor, Heartbeat* heart) {
  if (heart == nullptr) return TokenizeHtml(page, visitor);
  BeatingVisitor beating(visitor, heart, page.size());
  TokenizeHtml(page, beating);
}

}  // namespace quillmere
