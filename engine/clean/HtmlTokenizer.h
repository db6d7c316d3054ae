#pragma once
// Finds where text and tags lie in a page the way an HTML5 parser's tokenizer does
// (WHATWG HTML, "Tokenization"), without copying or changing a byte: every token is a
// range of offsets into the page. Comments, doctypes, the markers around CDATA sections,
// bogus comments and server-side blocks ("<?...?>", "<%...%>", which may hold ">") are
// skipped whole: no text, no tag, only an OnSkipped call. After a start tag of script,
// style, textarea, title, xmp, iframe, noembed, noframes, noscript or plaintext (outside
// svg and math) the tokenizer reads that element's raw text up to its matching end tag,
// as a browser with scripting on does.
//
// Server-side blocks are this program's own rule, for pages that are templates: "<?" and
// "<%" start a block wherever they stand (in text, in raw text, anywhere inside a tag,
// inside an attribute value, which then runs on after the block) except in comments,
// doctypes and CDATA sections; the block ends after the next "?>" or "%>" respectively,
// or at the end of the page.
//
// Inside svg and math, a nesting of foreign elements is kept the way the tree builder
// keeps it (integration points such as foreignObject, and the HTML start tags that break
// out of foreign content); there "<![CDATA[" opens a CDATA section and script, style or
// title are ordinary elements whose text comes as kData.

#include <cstddef>
#include <span>
#include <string_view>

#include "engine/base/Heartbeat.h"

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

// What a skipped range is. kDropped: bytes a browser throws away, "</>" and a tag cut
// off by the end of the page.
enum class HtmlSkipKind { kComment, kDoctype, kCdataMarker, kServerBlock, kDropped };

class HtmlVisitor {
 public:
  virtual ~HtmlVisitor() = default;
  // A maximal run of text, [start, end), never empty. Character references stay as
  // written. A "<" that starts no tag is part of the text around it.
  virtual void OnText(std::size_t start, std::size_t end, HtmlTextKind kind) = 0;
  virtual void OnTag(const HtmlTag& tag) = 0;
  // A range that is neither text nor tag, [start, end), never empty. Text runs, tags and
  // skipped ranges together cover the page, in order, without overlapping.
  virtual void OnSkipped(std::size_t /*start*/, std::size_t /*end*/, HtmlSkipKind /*kind*/) {}
};

// Reports the page's text runs and tags to `visitor` in page order. A tag cut off by the
// end of the page is not reported (a browser drops it too).
void TokenizeHtml(std::string_view page, HtmlVisitor& visitor);
// The same, telling `heart` (when given) how far into the page the tokens have come; it
// may stop the walk by throwing.
void TokenizeHtml(std::string_view page, HtmlVisitor& visitor, Heartbeat* heart);

}  // namespace quillmere
