#include "engine/markdown/MarkdownLink.h"

#include <md4c.h>

#include <cstdint>
#include <exception>
#include <new>
#include <vector>

#include "engine/base/Text.h"
#include "engine/markdown/MarkdownMap.h"

namespace quillmere {
namespace {

constexpr std::string_view kMarkedEnd = "> \"\")";

// Whether a reference (&name; or &#...;) starts at url[at], which holds "&".
bool StartsReference(std::string_view url, std::size_t at) {
  std::size_t k = at + 1;
  if (k < url.size() && url[k] == '#') ++k;
  const std::size_t first = k;
  while (k < url.size() && k - first < 32 &&
         ((url[k] >= 'a' && url[k] <= 'z') || (url[k] >= 'A' && url[k] <= 'Z') || (url[k] >= '0' && url[k] <= '9'))) {
    ++k;
  }
  return k > first && k < url.size() && url[k] == ';';
}

bool IsAsciiPunctuation(char c) {
  return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}

}  // namespace

std::string MarkdownDestination(std::string_view url) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(url.size());
  for (std::size_t i = 0; i < url.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(url[i]);
    // The bytes that would end the destination, escape a byte, or (in a table) end the
    // cell, and every control byte; an "&" only where it would read as a reference.
    if (c <= ' ' || c == 0x7F || c == '<' || c == '>' || c == '\\' || c == '|' || c == '`') {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else if (c == '&' && StartsReference(url, i)) {
      out += "&amp;";
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string MarkdownLinkOpen() { return "["; }

std::string MarkdownLinkClose(std::string_view url, bool marked) {
  std::string close = "](<" + MarkdownDestination(url);
  close += marked ? kMarkedEnd : std::string_view(">)");
  return close;
}

bool MarkdownWraps(std::string_view page, std::size_t start, std::size_t end) {
  if (start >= end || end > page.size()) return false;
  for (std::size_t i = start; i < end; ++i) {
    switch (page[i]) {
      case '[': case ']': case '\\': case '`': case '*': case '_': case '~': case '<': case '>':
      case '$': case '&': case '|': case '!': case '{': case '}': case '\n': case '\r':
        return false;
      default: break;
    }
  }
  // "!" makes an image of the link, "\" escapes its bracket, "]" could join it to a
  // bracket before as a reference. Emphasis delimiters beside the text keep their
  // meaning only where whitespace (or the line's edge) stands on their other side, so
  // that a bracket next to them changes neither side of their run.
  const auto delimiter = [](char c) { return c == '*' || c == '_' || c == '~'; };
  if (start > 0) {
    const char before = page[start - 1];
    if (delimiter(before)) {
      std::size_t run = start - 1;
      while (run > 0 && page[run - 1] == before) --run;
      if (run > 0 && !IsSpaceTabOrLineEnd(page[run - 1])) return false;
    } else if (IsAsciiPunctuation(before) && before != '(' && before != '"' && before != '\'' && before != ',' &&
               before != '.' && before != ':' && before != ';' && before != '/' && before != '-') {
      return false;
    }
  }
  // A "$" in the same paragraph may pair with another into math differently once the
  // link's brackets stand between them; such paragraphs (within 4 KB) are left alone.
  for (std::size_t at = start; at > 0 && start - at < 4096; --at) {
    if (page[at - 1] == '$') return false;
    if (page[at - 1] == '\n' && at > 1 && (page[at - 2] == '\n' || (page[at - 2] == '\r' && at > 2 && page[at - 3] == '\n'))) break;
  }
  for (std::size_t at = end; at < page.size() && at - end < 4096; ++at) {
    if (page[at] == '$') return false;
    if (page[at] == '\n' && at + 1 < page.size() && (page[at + 1] == '\n' || (page[at + 1] == '\r' && at + 2 < page.size() && page[at + 2] == '\n'))) break;
  }
  // A "](" or "<" earlier in the same word may open a destination or a tag that md4c
  // rejected but that the link's own ")" or ">" would complete for another renderer.
  for (std::size_t at = start; at > 0 && !IsSpaceTabOrLineEnd(page[at - 1]); --at) {
    if ((page[at - 1] == '(' && at > 1 && page[at - 2] == ']') || page[at - 1] == '<') return false;
    if (start - at > 4096) break;
  }
  if (end < page.size()) {
    const char after = page[end];
    if (delimiter(after)) {
      std::size_t run = end + 1;
      while (run < page.size() && page[run] == after) ++run;
      if (run < page.size() && !IsSpaceTabOrLineEnd(page[run])) return false;
    } else if (IsAsciiPunctuation(after) && after != ')' && after != '"' && after != '\'' && after != ',' &&
               after != '.' && after != ':' && after != ';' && after != '?' && after != '!' && after != '/' &&
               after != '-') {
      return false;
    }
  }
  return true;
}

namespace {

// Finds the marked links: a link whose text is one run of the page right after "[" and
// right before "](<", whose destination holds no "<", ">" or line end and ends in
// "> \"\")".
class MarkFinder {
 public:
  struct Cut {
    std::size_t start;
    std::size_t end;
  };

  MarkFinder(std::string_view page, Heartbeat* heart) : page_(page), pulse_(heart, page.size()) {}

  void Parse(std::size_t from) {
    MD_PARSER parser{};
    parser.flags = MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH | MD_FLAG_PERMISSIVEAUTOLINKS | MD_FLAG_LATEXMATHSPANS |
                   MD_FLAG_WIKILINKS;
    parser.enter_block = [](MD_BLOCKTYPE, void*, void*) { return 0; };
    parser.leave_block = [](MD_BLOCKTYPE, void*, void*) { return 0; };
    parser.enter_span = [](MD_SPANTYPE type, void*, void* self) {
      auto* finder = static_cast<MarkFinder*>(self);
      finder->spans_.push_back({type == MD_SPAN_A, SIZE_MAX, SIZE_MAX, true});
      return 0;
    };
    parser.leave_span = [](MD_SPANTYPE, void*, void* self) {
      return static_cast<MarkFinder*>(self)->LeaveSpan();
    };
    parser.text = [](MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* self) {
      static_cast<MarkFinder*>(self)->Text(type, text, size);
      return 0;
    };
    const int result = md_parse(page_.data() + from, static_cast<MD_SIZE>(page_.size() - from), &parser, this);
    if (failure_) std::rethrow_exception(failure_);
    if (result != 0) throw std::bad_alloc();
  }

  std::vector<Cut> cuts;

 private:
  struct Span {
    bool link;
    std::size_t textStart;
    std::size_t textEnd;
    bool oneRun;  // its text so far is one stretch of the page, nothing else inside
  };

  void Text(MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size) {
    if (spans_.empty()) return;
    for (Span& span : spans_) {
      if (&span == &spans_.back()) break;
      span.oneRun = false;  // text inside an inner span
    }
    Span& span = spans_.back();
    if (type != MD_TEXT_NORMAL || text < page_.data() || text + size > page_.data() + page_.size() || size == 0) {
      span.oneRun = false;
      return;
    }
    const std::size_t start = static_cast<std::size_t>(text - page_.data());
    if (span.textStart == SIZE_MAX) {
      span.textStart = start;
    } else if (span.textEnd != start) {
      span.oneRun = false;
    }
    span.textEnd = start + size;
  }

  int LeaveSpan() {
    try {
      // md4c 0.4.8 may leave a span it never entered (a permissive autolink among broken
      // markup); there is nothing to find then.
      if (spans_.empty()) return 0;
      const Span span = spans_.back();
      spans_.pop_back();
      for (Span& outer : spans_) outer.oneRun = false;
      if (!span.link || !span.oneRun || span.textStart == SIZE_MAX) return 0;
      pulse_.At(span.textStart);
      if (span.textStart == 0 || page_[span.textStart - 1] != '[') return 0;
      const std::string_view after = page_.substr(span.textEnd);
      if (after.substr(0, 3) != "](<") return 0;
      const std::size_t close = after.find_first_of("<>\n\r", 3);
      if (close == std::string_view::npos || after.substr(close, kMarkedEnd.size()) != kMarkedEnd) return 0;
      cuts.push_back({span.textStart - 1, span.textStart});
      cuts.push_back({span.textEnd, span.textEnd + close + kMarkedEnd.size()});
    } catch (...) {
      failure_ = std::current_exception();
      return 1;
    }
    return 0;
  }

  std::string_view page_;
  Pulse pulse_;
  std::vector<Span> spans_;
  std::exception_ptr failure_;
};

}  // namespace

std::size_t UnlinkMarkdown(std::string_view page, std::string& out, Heartbeat* heart, std::string_view batch,
                           std::size_t limit) {
  if (page.size() > limit) throw std::bad_alloc();
  HeartbeatPart finding(heart, 0.0, 0.8);
  MarkFinder finder(page, heart ? &finding : nullptr);
  // Markdown marks hold no batch id, so a run asked for one batch's links leaves them.
  if (batch.empty()) {
    std::size_t from = FrontMatterEnd(page);
    if (from == 0 && page.substr(0, 3) == "\xEF\xBB\xBF") from = 3;
    finder.Parse(from);
  }
  out.reserve(out.size() + page.size());
  std::size_t copied = 0;
  for (const MarkFinder::Cut& cut : finder.cuts) {
    out.append(page.substr(copied, cut.start - copied));
    copied = cut.end;
  }
  out.append(page.substr(copied));
  if (heart) heart->Beat(1.0);
  return finder.cuts.size() / 2;
}

}  // namespace quillmere
