#pragma once
// Finds where text and tags lie in a page the way an HTML5 parser's tokenizer does
// (WHATWG HTML, "Tokenization"), without copying or changing a byte: every token is a
// range of offsets into the page. Comments, doctypes, CDATA sections, bogus comments
// and server-side blocks ("<?...?>", "<%...%>", which may hold ">") are skipped whole and
// reported to nobody. After a start tag of script, style, textarea, title, xmp, iframe,
// noembed, noframes, noscript or plaintext (outside svg and math) the tokenizer reads that
// element's raw text up to its matching end tag, as a browser with scripting on does.

#include <cstddef>
#include <span>
#include <string_view>

namespace quillmere {

struct HtmlAttribute {
  std::string_view name;   // as written (any case), a view into the page
  std::size_t valueStart;  // the value's bytes as written, without quotes; for an
  std::size_t valueEnd;    //   attribute without a value both are the end of its name
  char quote;              // '"' or '\'' for a quoted value, 0 otherwise
};

struct HtmlTag {
  bool isEnd;                 // "</name ...>"
  std::string_view name;      // lower-cased ASCII; valid during the callback only
  std::size_t start;          // offset of the "<"
  std::size_t end;            // one past the closing ">"
  bool selfClosing;           // ends with "/>"
  std::span<const HtmlAttribute> attributes;  // in page order; valid during the callback only
};

// Where a run of text stands: ordinary text (the data state) or the raw text of an
// element that a browser does not parse for tags.
enum class HtmlTextKind { kData, kRcdata, kRawText, kScript, kPlainText, kCdata };

class HtmlVisitor {
 public:
  virtual ~HtmlVisitor() = default;
  // A maximal run of text, [start, end), never empty. Character references stay as
  // written. A "<" that starts no tag is part of the text around it.
  virtual void OnText(std::size_t start, std::size_t end, HtmlTextKind kind) = 0;
  virtual void OnTag(const HtmlTag& tag) = 0;
};

// Reports the page's text runs and tags to `visitor` in page order. A tag cut off by the
// end of the page is not reported (a browser drops it too).
void TokenizeHtml(std::string_view page, HtmlVisitor& visitor);

}  // namespace quillmere
