// The HTML tokenizer: a table of pages and the calls they must give, then Gumbo, a full
// HTML5 parser, as the judge of where text and comments lie, on the example site, on
// generated pages and on the benchmark corpus when it has been written.

#include "engine/clean/HtmlTokenizer.h"

#include <gtest/gtest.h>
#include <gumbo.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/support/GumboJudge.h"
#include "tests/support/TempFolder.h"

namespace quillmere {
namespace {

using namespace std::string_literals;

// Records the calls as one line: text as d'...' (kinds d r w s p c: data, RCDATA, RAWTEXT,
// script, PLAINTEXT, CDATA), tags as <name attr=value attr="value"> with the quotes as
// written (" />" when self-closing), skipped ranges as {kind bytes}; and checks the
// promises every page must keep, whatever it holds.
class Recorder : public HtmlVisitor {
 public:
  // Keeps a view of the page, not a copy, so the page's bytes must outlive the recorder. With
  // render false the promises are still checked but no line is built, which is how Judge uses it.
  explicit Recorder(std::string_view page, bool render = true) : page_(page), render_(render) {}

  std::string rendering;
  std::string fault;  // the first broken promise, empty when none

  // Looks at covered_ before Cover moves it: a run that starts where the last text run ended
  // should have been part of that run. So "a < b" must come as one run from 0 to 5, not as 0 to 2
  // and 2 to 5.
  void OnText(std::size_t start, std::size_t end, HtmlTextKind kind) override {
    if (lastWasText_ && start == covered_) Fault("two text runs touch", start);
    Cover(start, end);
    lastWasText_ = true;
    if (!render_) return;
    // The kind's number is the index into these letters, so their order must follow the order of
    // the HtmlTextKind enumerators.
    rendering += "drwspc"[static_cast<int>(kind)];
    rendering += "'" + std::string(page_.substr(start, end - start)) + "' ";
  }

  void OnTag(const HtmlTag& tag) override {
    Cover(tag.start, tag.end);
    // Without this reset, the text right after a tag would look like a second run touching the
    // first, because covered_ then equals its start.
    lastWasText_ = false;
    // The shortest tag is three bytes, as in "<b>". The end is one past the ">", which is why the
    // last byte is read at tag.end - 1.
    if (tag.end - tag.start < 3 || page_[tag.start] != '<' || page_[tag.end - 1] != '>') Fault("a tag's bounds", tag.start);
    if (std::any_of(tag.name.begin(), tag.name.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
      Fault("a name not in lower case", tag.start);
    }
    // The furthest place taken so far. It starts at the "<", so the first attribute name has to
    // begin later than that.
    std::size_t after = tag.start;
    for (const HtmlAttribute& attribute : tag.attributes) {
      // Attribute names must be views into the page itself, in the page's own case, or this
      // subtraction means nothing. The tag's name is given in lower case instead, so "<DIV
      // Class=X>" is written as "<div Class=X>".
      const std::size_t nameStart = static_cast<std::size_t>(attribute.name.data() - page_.data());
      // Places must run name, value, end of tag, with a gap after the attribute before. In "<a
      // b='c'd=e>" the first value spans 6 to 7 and the next name starts at 8, past the closing
      // quote at 7. The quotes are looked up in the else branch, once the places are known to be
      // in order, so those reads stay within the tag.
      if (nameStart <= after || attribute.valueStart < nameStart + attribute.name.size() ||
          attribute.valueEnd < attribute.valueStart || attribute.valueEnd >= tag.end) {
        Fault("an attribute out of place", nameStart);
      } else if (attribute.quote != 0 && (page_[attribute.valueStart - 1] != attribute.quote ||
                                          page_[attribute.valueEnd] != attribute.quote)) {
        Fault("a quoted value without its quotes", attribute.valueStart);
      }
      // For an attribute in good order this is its valueEnd. The maximum keeps the bound from
      // falling behind the name when valueEnd is out of place.
      after = std::max(nameStart, attribute.valueEnd);
    }
    if (!render_) return;
    rendering += tag.isEnd ? "</" : "<";
    rendering += tag.name;
    for (const HtmlAttribute& attribute : tag.attributes) {
      rendering += " " + std::string(attribute.name);
      const std::size_t nameEnd = static_cast<std::size_t>(attribute.name.data() - page_.data()) + attribute.name.size();
      // An attribute without "=" has its value end where its name ends, so "disabled" is written
      // bare. In "href=>" the empty value lies past the "=", so "href=" is written. Blanks around
      // "=" are not kept: value = "v" becomes value="v".
      if (attribute.valueEnd > nameEnd) {
        const std::string quote = attribute.quote != 0 ? std::string(1, attribute.quote) : "";
        rendering += "=" + quote;
        rendering += page_.substr(attribute.valueStart, attribute.valueEnd - attribute.valueStart);
        rendering += quote;
      }
    }
    rendering += tag.selfClosing ? " /> " : "> ";
  }

  void OnSkipped(std::size_t start, std::size_t end, HtmlSkipKind kind) override {
    Cover(start, end);
    // A comment between two stretches of text makes them separate runs, so the text after it may
    // start at covered_.
    lastWasText_ = false;
    if (!render_) return;
    // Indexed by the kind's number, so the names must stay in the order of the HtmlSkipKind
    // enumerators.
    static const char* const names[] = {"comment", "doctype", "cdata", "server", "dropped"};
    rendering += "{" + std::string(names[static_cast<int>(kind)]) + " ";
    rendering += page_.substr(start, end - start);
    rendering += "} ";
  }

  // Called after the tokenizer returns.
  void Finish() {
    // An empty page passes without a single call, since covered_ starts at 0 and the page's size
    // is 0.
    if (covered_ != page_.size()) Fault("the calls end before the page", covered_);
    // Drops the blank that follows the last entry, so that cases can be written without one. The
    // line is empty for an empty page or when not rendering, and pop_back on an empty string is
    // undefined.
    if (!rendering.empty()) rendering.pop_back();
  }

 private:
  // Makes the calls tile the page: each starts where the one before ended and holds at least one
  // byte. For "a<b>c" the ranges are 0 to 1, 1 to 4 and 4 to 5. Bytes passed over in silence, or
  // reported twice, show up as a start that differs from covered_.
  void Cover(std::size_t start, std::size_t end) {
    if (start != covered_ || end <= start || end > page_.size()) Fault("calls out of order, overlapping or empty", start);
    covered_ = end;
  }
  void Fault(const std::string& what, std::size_t at) {
    // Later faults often follow from the first, so the first one is kept.
    if (fault.empty()) fault = what + " at " + std::to_string(at);
  }

  std::string_view page_;
  bool render_;
  std::size_t covered_ = 0;
  bool lastWasText_ = false;
};

// The rendering is returned even after a broken promise, so a failing case shows both the promise
// and the calls. EXPECT is needed here, as gtest's ASSERT macros work only in functions that
// return void.
std::string Tokens(std::string_view page) {
  Recorder recorder(page);
  TokenizeHtml(page, recorder);
  recorder.Finish();
  EXPECT_EQ(recorder.fault, "") << page;
  return recorder.rendering;
}

// Strings rather than character pointers, so that a page can hold NUL bytes, given with the s
// suffix.
struct Case {
  std::string page;
  std::string tokens;
};

// Declared early because ExpectTokens calls it. An empty result means that nothing is wrong.
std::string Judge(std::string_view page);

// Each case must give its calls, and Gumbo must agree with them as far as it can judge.
void ExpectTokens(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(Tokens(c.page), c.tokens) << "page: " << c.page;
    EXPECT_EQ(Judge(c.page), "") << "page: " << c.page;
  }
}

// What follows "<" or "</" decides the outcome. In "<<b>>" the first "<" meets another "<" and is
// text, the second opens the tag, and the last ">" is text again. "</" at the end of the page
// stays text, "</>" is dropped, and "</ b>" is a comment.
TEST(HtmlTokenizerTest, TextAndTags) {
  ExpectTokens({
      {"", ""},
      {"plain", "d'plain'"},
      {"a<b>c</b>d", "d'a' <b> d'c' </b> d'd'"},
      {"<DIV Class=X>t</Div>", "<div Class=X> d't' </div>"},
      // A "<" that opens no tag is text, and the run goes on through it.
      {"a < b <3 <= c", "d'a < b <3 <= c'"},
      {"x<", "d'x<'"},
      {"x</", "d'x</'"},
      {"<\xC3\xA9>", "d'<\xC3\xA9>'"},
      {"<<b>>", "d'<' <b> d'>'"},
      {"a</>b", "d'a' {dropped </>} d'b'"},
      // "</" and something other than a letter: a bogus comment up to the first ">".
      {"a</ b>c</3 x>d", "d'a' {comment </ b>} d'c' {comment </3 x>} d'd'"},
      {"<p>one<br/>two</p>", "<p> d'one' <br /> d'two' </p>"},
      {"<a><b></b></a>", "<a> <b> </b> </a>"},
  });
}

// A slash directly after an unquoted value belongs to that value, so "<a href=x/>" has the value
// "x/" and is not self-closing, while "<a href=x />" is. Between names a slash only separates:
// "<a/b/ c>" has the attributes b and c. An "=" where a name should start becomes part of the
// name, as in "=b".
TEST(HtmlTokenizerTest, Attributes) {
  ExpectTokens({
      // ">" and "<" inside a quoted value do not end the tag.
      {"<a title=\"1 > 0\" alt='<b>'>x</a>", "<a title=\"1 > 0\" alt='<b>'> d'x' </a>"},
      {"<a href=x/>y", "<a href=x/> d'y'"},
      {"<a href=x />y", "<a href=x /> d'y'"},
      {"<img src=a.png alt=b=c>", "<img src=a.png alt=b=c>"},
      {"<input disabled value = \"v\" checked>", "<input disabled value=\"v\" checked>"},
      {"<a b='c'd=e>", "<a b='c' d=e>"},
      {"<a =b c\"d=e>", "<a =b c\"d=e>"},
      {"<a href=>x", "<a href=> d'x'"},
      {"<a/b/ c>", "<a b c>"},
      {"<a b=\"x\"/>", "<a b=\"x\" />"},
      {"<a\tb\r\nc\fd>", "<a b c d>"},
      {"</p class=\"a>b\">x", "</p class=\"a>b\"> d'x'"},
      {"<A HREF='X'>", "<a HREF='X'>"},
  });
}

// "<!-->" and "<!--->" are whole comments, but "<!---!>" is not, so that one runs on to the next
// "-->". Doctypes and bogus comments end at the first ">", even one inside quotes, and the rest of
// the declaration is then read as text.
TEST(HtmlTokenizerTest, CommentsAndDeclarations) {
  ExpectTokens({
      {"a<!-- <b>x</b> -->c", "d'a' {comment <!-- <b>x</b> -->} d'c'"},
      {"<!-->a", "{comment <!-->} d'a'"},
      {"<!--->a", "{comment <!--->} d'a'"},
      {"<!---->a", "{comment <!---->} d'a'"},
      {"<!-- x --!>a", "{comment <!-- x --!>} d'a'"},
      {"<!-- x --->a", "{comment <!-- x --->} d'a'"},
      {"<!-- -- > - -> --!->a-->b", "{comment <!-- -- > - -> --!->a-->} d'b'"},
      {"<!---!>a-->b", "{comment <!---!>a-->} d'b'"},
      {"<!--<!-->a", "{comment <!--<!-->} d'a'"},
      {"<!x <b> y>z", "{comment <!x <b>} d' y>z'"},
      {"<!>a<!->b", "{comment <!>} d'a' {comment <!->} d'b'"},
      {"<!DOCTYPE html>x", "{doctype <!DOCTYPE html>} d'x'"},
      {"<!doctype html public \"a>b\">c", "{doctype <!doctype html public \"a>} d'b\">c'"},
      {"<!DocType>x", "{doctype <!DocType>} d'x'"},
      // Outside svg and math a CDATA section is a bogus comment that ends at the first ">".
      {"<![CDATA[a>b]]>c", "{comment <![CDATA[a>} d'b]]>c'"},
  });
}

// The content ends at an end tag of the same name followed by a blank, "/" or ">", so "</stylex>"
// does not end a style. Comment marks hide nothing here: in "<title><!-- </title> -->" the title
// ends inside the marks and " -->" is text. The slash of "<title/>" is reported but does not stop
// raw text from following.
TEST(HtmlTokenizerTest, RawTextElements) {
  ExpectTokens({
      {"<title>a <b>&amp;</b></title>x", "<title> r'a <b>&amp;</b>' </title> d'x'"},
      {"<TEXTAREA><p></textarea ><p>", "<textarea> r'<p>' </textarea> <p>"},
      {"<style>p > a { }</a></style>x", "<style> w'p > a { }</a>' </style> d'x'"},
      {"<style>a</stylex>b</STYLE>c", "<style> w'a</stylex>b' </style> d'c'"},
      {"<style>a</style/>b", "<style> w'a' </style /> d'b'"},
      {"<style>a</style foo=\"x>y\">b", "<style> w'a' </style foo=\"x>y\"> d'b'"},
      {"<xmp><b></xmp><iframe><b></iframe><noembed><b></noembed>",
       "<xmp> w'<b>' </xmp> <iframe> w'<b>' </iframe> <noembed> w'<b>' </noembed>"},
      {"<noframes><b></noframes><noscript><b></noscript>",
       "<noframes> w'<b>' </noframes> <noscript> w'<b>' </noscript>"},
      {"<title><!-- </title> -->", "<title> r'<!-- ' </title> d' -->'"},
      {"<title/>a</title>", "<title /> r'a' </title>"},
      {"<textarea></textarea>", "<textarea> </textarea>"},
      {"<plaintext>a</plaintext><b>", "<plaintext> p'a</plaintext><b>'"},
      // The content of a select is read like the body's (Gumbo predates that).
      {"<select><option>a<style><b></style></select>", "<select> <option> d'a' <style> w'<b>' </style> </select>"},
  });
}

// An inner "<script" counts only after an open "<!--" and when a blank, "/" or ">" follows it. In
// "<!--<script></script>x</script>y" the first end tag undoes the inner "<script" and the second
// ends the script, leaving "y" as text. "<!-->" opens and closes at once, so a "<script" after it
// changes nothing.
TEST(HtmlTokenizerTest, Scripts) {
  ExpectTokens({
      {"<script>if (a<b) x = \"</a>\";</script>y", "<script> s'if (a<b) x = \"</a>\";' </script> d'y'"},
      {"<script>a</script >b", "<script> s'a' </script> d'b'"},
      {"<script>a</scriptx>b</script>", "<script> s'a</scriptx>b' </script>"},
      {"<SCRIPT>a</ScRiPt>", "<script> s'a' </script>"},
      // "<!--" alone: "</script>" still ends the script.
      {"<script><!-- a </script> -->", "<script> s'<!-- a ' </script> d' -->'"},
      // "<script" inside "<!--": the first "</script>" only leaves that state.
      {"<script><!--<script></script>x</script>y", "<script> s'<!--<script></script>x' </script> d'y'"},
      {"<script><!--<script>--></script>y", "<script> s'<!--<script>-->' </script> d'y'"},
      {"<script><!--<scripts></script>y", "<script> s'<!--<scripts>' </script> d'y'"},
      {"<script><!-->a<script></script>b", "<script> s'<!-->a<script>' </script> d'b'"},
      {"<script><!-- -> <script> </script>", "<script> s'<!-- -> <script> </script>'"},
      {"<script><!--<script ->--></script>", "<script> s'<!--<script ->-->' </script>"},
      {"<script>a</script", "<script> s'a</script'"},
  });
}

// CDATA sections and style elements serve as probes for where the tokenizer thinks it is. Directly
// in svg or math, "<![CDATA[x]]>" gives text of kind c and "<style><g>" gives two tags; in HTML
// the first is a comment and the second raw text. The section's marks are skipped ranges of their
// own, so an empty section gives two skips and no text between them.
TEST(HtmlTokenizerTest, SvgAndMath) {
  ExpectTokens({
      {"<svg><![CDATA[a<b>]]></svg>x", "<svg> {cdata <![CDATA[} c'a<b>' {cdata ]]>} </svg> d'x'"},
      {"<math><![CDATA[]]></math>", "<math> {cdata <![CDATA[} {cdata ]]>} </math>"},
      {"<svg><![CDATA[x", "<svg> {cdata <![CDATA[} c'x'"},
      {"<svg></svg><![CDATA[x]]>", "<svg> </svg> {comment <![CDATA[x]]>}"},
      // Raw text only for HTML elements.
      {"<svg><style><g></g></style></svg>", "<svg> <style> <g> </g> </style> </svg>"},
      {"<SVG><Title><b>x</b></title></svg>", "<svg> <title> <b> d'x' </b> </title> </svg>"},
      {"<svg/><style><b></style>", "<svg /> <style> w'<b>' </style>"},
      // Integration points hold HTML, and the next CDATA only directly inside them.
      {"<svg><foreignObject><style><b></style><![CDATA[x]]></foreignObject><![CDATA[y]]>",
       "<svg> <foreignobject> <style> w'<b>' </style> {cdata <![CDATA[} c'x' {cdata ]]>} </foreignobject> "
       "{cdata <![CDATA[} c'y' {cdata ]]>}"},
      {"<svg><desc><div><![CDATA[x]]></div></desc></svg>",
       "<svg> <desc> <div> {comment <![CDATA[x]]>} </div> </desc> </svg>"},
      {"<math><mi><title><b></title></mi></math>", "<math> <mi> <title> r'<b>' </title> </mi> </math>"},
      {"<math><mi><mglyph><style><g></style>", "<math> <mi> <mglyph> <style> <g> </style>"},
      {"<math><annotation-xml encoding=\"Text/HTML\"><style><b></style></annotation-xml></math>",
       "<math> <annotation-xml encoding=\"Text/HTML\"> <style> w'<b>' </style> </annotation-xml> </math>"},
      {"<math><annotation-xml><style><g></style></annotation-xml></math>",
       "<math> <annotation-xml> <style> <g> </style> </annotation-xml> </math>"},
      // An HTML start tag like <p> leaves svg; <font> only with color, face or size.
      {"<svg><g><p><![CDATA[x]]>", "<svg> <g> <p> {comment <![CDATA[x]]>}"},
      {"<svg><font><![CDATA[x]]>", "<svg> <font> {cdata <![CDATA[} c'x' {cdata ]]>}"},
      {"<svg><font Size=2><![CDATA[x]]>", "<svg> <font Size=2> {comment <![CDATA[x]]>}"},
      {"<svg><g></p><![CDATA[x]]>", "<svg> <g> </p> {comment <![CDATA[x]]>}"},
      {"<math><annotation-xml></p><style><b></style>", "<math> <annotation-xml> </p> <style> w'<b>' </style>"},
      {"<math><desc><style><g></style></math>", "<math> <desc> <style> <g> </style> </math>"},
      // An end tag of no element inside closes svg, unless no element outside can have its
      // name (an svg element's, body).
      {"<div><svg><g></div><![CDATA[x]]>", "<div> <svg> <g> </div> {comment <![CDATA[x]]>}"},
      {"<my-icon><svg><g></my-icon><![CDATA[x]]>", "<my-icon> <svg> <g> </my-icon> {comment <![CDATA[x]]>}"},
      {"<svg><g></tspan><![CDATA[x]]>", "<svg> <g> </tspan> {cdata <![CDATA[} c'x' {cdata ]]>}"},
      {"<svg></body><![CDATA[x]]>", "<svg> </body> {cdata <![CDATA[} c'x' {cdata ]]>}"},
      {"<svg><g></G><![CDATA[x]]></svg><![CDATA[y]]>",
       "<svg> <g> </g> {cdata <![CDATA[} c'x' {cdata ]]>} </svg> {comment <![CDATA[y]]>}"},
      {"<svg><svg></svg><![CDATA[x]]>", "<svg> <svg> </svg> {cdata <![CDATA[} c'x' {cdata ]]>}"},
  });
}

// A block runs to its own "?>" or "%>", whatever quotes, ">" or end tags it holds, or to the end
// of the page. In text it is a skipped range, and the text after it keeps its kind. Within a tag
// it belongs to the tag's range and gets no call: between attributes it leaves no trace, in a
// value it is part of the value, so "x<?php echo '>'; ?>y" is one unquoted value.
TEST(HtmlTokenizerTest, ServerBlocks) {
  ExpectTokens({
      {"a<?php if ($a > $b) echo '<b>'; ?>b", "d'a' {server <?php if ($a > $b) echo '<b>'; ?>} d'b'"},
      {"a<% if a > b %>b<%= x %>", "d'a' {server <% if a > b %>} d'b' {server <%= x %>}"},
      {"<a <?= $x > 1 ? 'y' : 'n' ?> href=u>t", "<a href=u> d't'"},
      {"<a href=\"<?= $u ?>\" title='<% =\">\" %>'>t",
       "<a href=\"<?= $u ?>\" title='<% =\">\" %>'> d't'"},
      {"<a title=\"<?= $a ? \"x\" : '>' ?>\">t", "<a title=\"<?= $a ? \"x\" : '>' ?>\"> d't'"},
      {"<a href=x<?php echo '>'; ?>y z>t", "<a href=x<?php echo '>'; ?>y z> d't'"},
      {"<a href=<?= $u ?>>t", "<a href=<?= $u ?>> d't'"},
      {"<div<?= $c ?>>t", "<div> d't'"},
      {"<script>a<?php echo '</script>'; ?>b</script>", "<script> s'a' {server <?php echo '</script>'; ?>} s'b' </script>"},
      {"<title>a<% '</title>' %>b</title>", "<title> r'a' {server <% '</title>' %>} r'b' </title>"},
      {"a<?php echo 1;", "d'a' {server <?php echo 1;}"},
      {"<a href=\"<?php x", "{dropped <a href=\"<?php x}"},
      // Not inside comments, doctypes or CDATA sections.
      {"<!-- <?php ?> -->x", "{comment <!-- <?php ?> -->} d'x'"},
      {"<!DOCTYPE <% a %>>x", "{doctype <!DOCTYPE <% a %>} d'>x'"},
      {"<svg><![CDATA[<?x?>]]>", "<svg> {cdata <![CDATA[} c'<?x?>' {cdata ]]>}"},
      {"<?>a?>b", "{server <?>a?>} d'b'"},
  });
}

// A tag cut off by the end is dropped whole, while comments and doctypes keep their kind.
// "</style" at the very end is still raw text, since its name might have gone on; with one blank
// after it the name is complete, and the unfinished tag is dropped.
TEST(HtmlTokenizerTest, PageEndsInsideSomething) {
  ExpectTokens({
      {"a<div", "d'a' {dropped <div}"},
      {"a<div class", "d'a' {dropped <div class}"},
      {"a<div class=", "d'a' {dropped <div class=}"},
      {"a<div class=\"x>y", "d'a' {dropped <div class=\"x>y}"},
      {"a<div class=x", "d'a' {dropped <div class=x}"},
      {"a<br/", "d'a' {dropped <br/}"},
      {"a</p", "d'a' {dropped </p}"},
      {"a<!-- b", "d'a' {comment <!-- b}"},
      {"a<!--", "d'a' {comment <!--}"},
      {"a<!", "d'a' {comment <!}"},
      {"a<!DOCTYPE html", "d'a' {doctype <!DOCTYPE html}"},
      {"a</ x", "d'a' {comment </ x}"},
      {"<style>a</style", "<style> w'a</style'"},
      {"<style>a</style ", "<style> w'a' {dropped </style }"},
      {"<textarea>a", "<textarea> r'a'"},
      {"<script><!--<script>", "<script> s'<!--<script>'"},
  });
}

// Bytes come through unchanged: line ends are not normalised, and NUL or stray bytes stay in text
// and names. Offsets would no longer match the page otherwise. A "<" before a byte above ASCII
// opens no tag.
TEST(HtmlTokenizerTest, Bytes) {
  ExpectTokens({
      {"<p>a\r\nb</p\r\n>\r\n", "<p> d'a\r\nb' </p> d'\r\n'"},
      {"<a\rhref=x\r>y\r", "<a href=x> d'y\r'"},
      {"a\0b<p\0q>c\0"s, "d'a\0b' <p\0q> d'c\0'"s},
      {"caf\xC3\xA9 <p title=\"\xE6\x97\xA5\">\xE6\x97\xA5\xE6\x9C\xAC</p>",
       "d'caf\xC3\xA9 ' <p title=\"\xE6\x97\xA5\"> d'\xE6\x97\xA5\xE6\x9C\xAC' </p>"},
      {"\xFF<\xFE>\x80<b \xC3=\xC3>", "d'\xFF<\xFE>\x80' <b \xC3=\xC3>"},
  });
}

using support::GumboJudge;
using support::Roles;

// Tokenizes `page`, checks the promises of the calls and compares with Gumbo as far as
// Gumbo can judge. Returns what is wrong, or an empty string.
std::string Judge(std::string_view page) {
  // The promises are checked first, because comparing with Gumbo means little if the calls do not
  // cover the page properly.
  Recorder recorder(page, false);
  TokenizeHtml(page, recorder);
  recorder.Finish();
  if (!recorder.fault.empty()) return recorder.fault;
  // When the judge's cut falls short of the end, the page is shortened to the cut and judged
  // afresh. The shorter part is tokenized again because a page that ends earlier can give
  // different calls near its end. The loop stops because each further pass has a shorter part.
  for (std::string_view part = page;;) {
    Roles roles(part.size());
    // The roles must be filled in before the judge is built from them.
    TokenizeHtml(part, roles);
    GumboJudge judge(part, roles);
    if (judge.Cut() >= part.size()) return judge.Verdict();
    part = part.substr(0, judge.Cut());
  }
}

// Random pages made of the pieces that trip tokenizers up.
class PageGenerator {
 public:
  // In one build a seed gives the same page again, so the seed in a failure message is enough to
  // bring the page back.
  explicit PageGenerator(std::uint32_t seed) : random_(seed) {}

  std::string Page() {
    std::string page;
    // Chosen before any piece is made, because the pieces read newline_. One page in three uses
    // "\r\n" throughout its drawn line ends.
    newline_ = Below(3) == 0 ? "\r\n" : "\n";
    if (Below(2) == 0) page += Pick({"<!DOCTYPE html>", "<!doctype HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">"}) + newline_;
    if (Below(2) == 0) page += "<html><head><title>" + Words() + "</title></head>" + newline_ + "<body>";
    const int pieces = 1 + static_cast<int>(Below(40));
    for (int i = 0; i < pieces; ++i) Piece(page, 0);
    // Drawn apart from the opening tags above, so pages also come with only one of the two.
    if (Below(2) == 0) page += "</body></html>" + newline_;
    return page;
  }

 private:
  // Gives 0 to n - 1; n must not be 0.
  std::uint32_t Below(std::uint32_t n) { return random_() % n; }
  // The list must not be empty. Its items are all built before one is chosen, so a call to Words()
  // within the list uses up random numbers even when another item is picked.
  std::string Pick(std::initializer_list<std::string> items) { return *(items.begin() + Below(static_cast<std::uint32_t>(items.size()))); }

  // A name in the case it is written in: lower, upper or mixed.
  std::string Cased(std::string name) {
    // One name in six is all upper case and one in six has each letter drawn by itself; the other
    // four are left as given. Digits and hyphens do not change.
    const std::uint32_t how = Below(6);
    for (char& c : name) {
      if (how == 0 || (how == 1 && Below(2) == 0)) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    return name;
  }

  std::string Words() {
    std::string text;
    const int count = 1 + static_cast<int>(Below(8));
    for (int i = 0; i < count; ++i) {
      if (i > 0) text += Below(10) == 0 ? newline_ : " ";
      // Several of these hold a "<" that opens no tag as it stands. Ending on "x<" can still open
      // one with the piece that follows: "x<" and then "seed" reads as text "x" and the start of a
      // tag.
      text += Pick({"seed", "compost", "garden", "caf\xC3\xA9", "na\xC3\xAFve", "\xE6\x97\xA5\xE6\x9C\xAC", "&amp;",
                    "&lt;b&gt;", "&#60;i>", "&#x3C;", "&lt", "&copy;", "&nbsp;", "&notit;", "a < b", "<3", "x<", "<=",
                    "->", "--", "]]>", "\"q\"", "'s", ">", "=", "/", "<.p>", "< b>"});
    }
    return text;
  }

  std::string Attributes() {
    std::string out;
    const int count = static_cast<int>(Below(4));
    for (int i = 0; i < count; ++i) {
      out += Below(8) == 0 ? newline_ : " ";
      // Names are drawn independently, so a tag can hold the same attribute twice.
      out += Cased(Pick({"href", "class", "id", "title", "data-x", "onclick", "alt", "style", "size", "color"}));
      switch (Below(6)) {
        case 0: break;
        case 1: out += "=\"" + Pick({"a > b", "x", "<b>", "'", "", "/", "a\nb", "&quot;>"}) + "\""; break;
        case 2: out += "='" + Pick({"a > b", "y", "</a>", "\"", "", "-->"}) + "'"; break;
        case 3: out += "=" + Pick({"x", "x/", "a=b", "u.html", "1", "a\"b", "<", "x'"}); break;
        case 4: out += " = \"" + Pick({"v", ">"}) + "\""; break;
        // Adds "x=1" or "/" right behind the closing quote, with no blank between.
        default: out += "=\"v\"" + Pick({"", "x=1", "/"}); break;
      }
    }
    // After an unquoted value a bare "/" becomes part of the value; " /" makes the tag
    // self-closing; " / " does not, as a blank follows the slash.
    if (Below(10) == 0) out += Pick({"/", " /", " / "});
    return out;
  }

  void Element(std::string& out, int depth, const std::string& name) {
    const std::string written = Cased(name);
    out += "<" + written + Attributes() + ">";
    const int children = static_cast<int>(Below(4));
    for (int i = 0; i < children; ++i) Piece(out, depth + 1);
    // One element in eight is left open, so later end tags may not match the innermost element.
    // The case is drawn anew, so "<DIV>" can be closed by "</div>".
    if (Below(8) != 0) out += "</" + Cased(name) + Pick({">", ">", " >", "\n>"});
  }

  void Script(std::string& out) {
    out += "<" + Cased("script") + Pick({">", " type=\"text/javascript\">", " src='a.js'>"});
    const int parts = static_cast<int>(Below(6));
    for (int i = 0; i < parts; ++i) {
      out += Pick({"var a = 1 < 2;", "s = \"</a>\";", "t = '<b>' + \"</p>\";", "if (a<b && c>d) {}", "<!-- x -->",
                   "<!--<script>x</script>-->", "<!-- document.write('<script></script>') -->", "-->", "</scriptx>",
                   "// </style>", "<\\/script>", newline_});
    }
    // After an open "<!--<script>" the end tag below only undoes the inner "<script", and the
    // script runs on into the rest of the page. After "<!--" alone it still ends the script.
    if (Below(20) == 0) out += Pick({"<!--", "<!--<script>"});
    out += "</" + Cased("script") + Pick({">", " >", "\t>", "/>"});
  }

  void RawText(std::string& out) {
    const std::string name = Pick({"style", "title", "textarea", "xmp", "iframe", "noembed", "noframes"});
    out += "<" + Cased(name) + ">";
    const int parts = static_cast<int>(Below(5));
    for (int i = 0; i < parts; ++i) {
      // The start tag and the end tag with an "x" added must both stay text inside the element.
      out += Pick({"p > a { color: red }", "<b>bold</b>", "</a>", "<!-- x -->", "&amp;", "&lt;", "</" + name + "x>",
                   "<" + name + ">", newline_});
    }
    out += "</" + Cased(name) + Pick({">", " >", "/>"});
  }

  void Foreign(std::string& out) {
    if (Below(2) == 0) {
      out += "<" + Cased("svg") + " viewBox=\"0 0 10 10\"><g><path d=\"M0 0\"/><text>" + Words() + "</text>";
      // The font tag with a size leaves svg, so the end tags written after it then meet HTML. The
      // "<p>" at the end of one of the math items does the same there.
      out += Pick({"<![CDATA[a < b]]>", "<![CDATA[<p>x</p>]]>", "<style>g > p { }</style>", "<title>" + Words() + "</title>",
                   "<foreignObject><p>" + Words() + "</p><style><b></style><![CDATA[x]]></foreignObject>",
                   "<desc><div><![CDATA[x]]></div></desc>", "<script>a<b</script>", "<font size=\"1\">"});
      out += "</g></svg>";
    } else {
      out += "<math><mi>x</mi><mo><title><b></title></mo><mtext><b>" + Words() + "</b></mtext>";
      out += Pick({"<![CDATA[a<b]]>", "<annotation-xml encoding=\"text/html\"><style><b></style></annotation-xml>",
                   "<annotation-xml><style><mi>x</mi></style></annotation-xml>",
                   "<mi><mglyph><style><mo>y</mo></style></mglyph></mi>", "<mn><b>1</b></mn><p>"});
      out += "</math>";
    }
  }

  void Piece(std::string& out, int depth) {
    // From depth 4 on, the draw stays within the first six cases, which do not call Piece again.
    // This bounds the nesting at four elements.
    switch (Below(depth < 4 ? 14 : 6)) {
      case 0: case 1: case 2: out += Words(); break;
      case 3: out += newline_; break;
      case 4:
        out += Pick({"<!-- <b>" + Words() + "</b> -->", "<!---->", "<!-->", "<!--->", "<!-- a --!>", "<!-- -- - --->",
                     "<!x <i> y>", "</ x>", "</>", "<![CDATA[x>y]]>", "<!>", "<br/>", "<BR>", "<img src=a.png>",
                     "<hr />", "<!DOCTYPE html>", "</p>", "</span>"});
        break;
      // A lone "<" or "</" joined to words can become a tag, as "<" and "garden" do, or stay text,
      // as "<" and "<3" do.
      case 5: out += Pick({"<", "<<", "</", "&", "\x80", "\xFF"}) + (Below(2) == 0 ? std::string() : Words()); break;
      case 6: case 7: case 8: case 9:
        Element(out, depth, Pick({"p", "div", "span", "a", "b", "i", "em", "ul", "li", "table", "td", "tr", "h1", "font",
                                  "section", "label"}));
        break;
      case 10: Script(out); break;
      case 11: RawText(out); break;
      case 12: Foreign(out); break;
      default: out += Pick({"<input disabled>", "<a href=x/>", "<p/>", "<td>"}); break;
    }
  }

  std::mt19937 random_;
  std::string newline_;
};

TEST(HtmlTokenizerProperties, GeneratedPagesAgreeWithGumbo) {
  for (std::uint32_t seed = 1; seed <= 4000; ++seed) {
    PageGenerator generator(seed);
    const std::string page = generator.Page();
    const std::string verdict = Judge(page);
    ASSERT_EQ(verdict, "") << "seed " << seed << ", page:\n" << page;
  }
}

std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  // A directory is listed in no set order; sorting makes failures, and the choice of every fourth
  // page below, repeatable.
  std::sort(files.begin(), files.end());
  return files;
}

TEST(HtmlTokenizerProperties, ExampleSiteAgreesWithGumbo) {
  const auto folder = std::filesystem::path(QUILLMERE_SOURCE_DIR) / "examples/site";
  const auto files = FilesIn(folder);
  // With no files the loop would compare nothing and the test would pass.
  ASSERT_FALSE(files.empty());
  for (const auto& file : files) EXPECT_EQ(Judge(support::ReadFile(file)), "") << file;
}

TEST(HtmlTokenizerProperties, BenchmarkCorpusAgreesWithGumbo) {
  // Written by bench/run.sh (bench/make_corpus); compared only where it exists. Gumbo
  // reads about 12 MB/s, so every fourth page of the 100 MB keeps this to a few seconds;
  // the pages are all made by the same generator.
  const std::filesystem::path folder = "/tmp/quillmere-bench/site";
  // Must come before FilesIn, since opening a missing folder with directory_iterator throws.
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << folder << " has not been written";
  const auto files = FilesIn(folder);
  for (std::size_t i = 0; i < files.size(); i += 4) ASSERT_EQ(Judge(support::ReadFile(files[i])), "") << files[i];
}

}  // namespace
}  // namespace quillmere
