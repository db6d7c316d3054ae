#include "engine/markdown/MarkdownMap.h"

#include <md4c.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "engine/base/Text.h"

namespace quillmere {
namespace {

constexpr unsigned kParserFlags = MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH | MD_FLAG_PERMISSIVEAUTOLINKS |
                                  MD_FLAG_LATEXMATHSPANS | MD_FLAG_WIKILINKS;

bool StartsWith(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

// The line that starts at `at`: its end (before the line end) and the start of the next.
struct Line {
  std::size_t end;
  std::size_t next;
};
Line LineAt(std::string_view page, std::size_t at) {
  const std::size_t lf = page.find('\n', at);
  if (lf == std::string_view::npos) return {page.size(), page.size()};
  return {lf > at && page[lf - 1] == '\r' ? lf - 1 : lf, lf + 1};
}

// The page's text without trailing blanks.
std::string_view Trimmed(std::string_view line) {
  while (!line.empty() && IsSpaceOrTab(line.back())) line.remove_suffix(1);
  return line;
}

// The HTML name of a block or span, for the skipped elements; empty for those no
// element stands for.
std::string BlockName(MD_BLOCKTYPE type, void* detail) {
  switch (type) {
    case MD_BLOCK_QUOTE: return "blockquote";
    case MD_BLOCK_UL: return "ul";
    case MD_BLOCK_OL: return "ol";
    case MD_BLOCK_LI: return "li";
    case MD_BLOCK_H: return "h" + std::to_string(static_cast<MD_BLOCK_H_DETAIL*>(detail)->level);
    case MD_BLOCK_P: return "p";
    case MD_BLOCK_TABLE: return "table";
    case MD_BLOCK_THEAD: return "thead";
    case MD_BLOCK_TBODY: return "tbody";
    case MD_BLOCK_TR: return "tr";
    case MD_BLOCK_TH: return "th";
    case MD_BLOCK_TD: return "td";
    default: return {};
  }
}
std::string_view SpanName(MD_SPANTYPE type) {
  switch (type) {
    case MD_SPAN_EM: return "em";
    case MD_SPAN_STRONG: return "strong";
    case MD_SPAN_DEL: return "del";
    case MD_SPAN_U: return "u";
    default: return {};
  }
}

// Whether `c` may be part of an HTML tag's name.
bool IsNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

class Mapper {
 public:
  Mapper(std::string_view page, const ConversionOptions& options, PageMap& map, Heartbeat* heart, bool withShaded)
      : page_(page), options_(options), map_(map), pulse_(heart, page.size()), withShaded_(withShaded) {
    // Which blocks and spans are skipped, decided once per page rather than per element.
    for (int type = MD_BLOCK_DOC; type <= MD_BLOCK_TD; ++type) {
      if (type == MD_BLOCK_H) continue;
      skipBlock_[type] = Skipped(BlockName(static_cast<MD_BLOCKTYPE>(type), nullptr)) ||
                         (type == MD_BLOCK_CODE && Skipped("pre"));
    }
    for (unsigned level = 1; level <= 6; ++level) skipHeading_[level] = Skipped("h" + std::to_string(level));
    for (int type = MD_SPAN_EM; type <= MD_SPAN_U; ++type) skipSpan_[type] = Skipped(SpanName(static_cast<MD_SPANTYPE>(type)));
  }

  void Parse(std::size_t from) {
    MD_PARSER parser{};
    parser.abi_version = 0;
    parser.flags = kParserFlags;
    parser.enter_block = [](MD_BLOCKTYPE type, void* detail, void* self) {
      return static_cast<Mapper*>(self)->Guard([&] { static_cast<Mapper*>(self)->EnterBlock(type, detail); });
    };
    parser.leave_block = [](MD_BLOCKTYPE type, void* detail, void* self) {
      return static_cast<Mapper*>(self)->Guard([&] { static_cast<Mapper*>(self)->LeaveBlock(type, detail); });
    };
    parser.enter_span = [](MD_SPANTYPE type, void* detail, void* self) {
      return static_cast<Mapper*>(self)->Guard([&] { static_cast<Mapper*>(self)->EnterSpan(type, detail); });
    };
    parser.leave_span = [](MD_SPANTYPE type, void* detail, void* self) {
      return static_cast<Mapper*>(self)->Guard([&] { static_cast<Mapper*>(self)->LeaveSpan(type, detail); });
    };
    parser.text = [](MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* self) {
      return static_cast<Mapper*>(self)->Guard([&] { static_cast<Mapper*>(self)->Text(type, text, size); });
    };
    const int result = md_parse(page_.data() + from, static_cast<MD_SIZE>(page_.size() - from), &parser, this);
    // An exception from the heartbeat (a cancel) or from growing a list stopped the parser
    // through its return code; it goes on from here, past the C code.
    if (failure_) std::rethrow_exception(failure_);
    if (result != 0) throw std::bad_alloc();
  }

  void Finish() {
    BlockTemplatesAndAddresses();
  }

 private:
  template <typename Step>
  int Guard(Step step) {
    try {
      step();
      return 0;
    } catch (...) {
      failure_ = std::current_exception();
      return 1;
    }
  }

  bool Skipped(std::string_view name) const {
    if (name.empty()) return false;
    const std::vector<std::string>& skipped = options_.skippedElements;
    return std::find(skipped.begin(), skipped.end(), name) != skipped.end();
  }

  void EnterBlock(MD_BLOCKTYPE type, void* detail) {
    if (type == MD_BLOCK_CODE) ++code_;
    if (type == MD_BLOCK_HTML) ++html_;
    const bool skipped = type == MD_BLOCK_H ? skipHeading_[std::min(6u, static_cast<MD_BLOCK_H_DETAIL*>(detail)->level)]
                                            : type >= 0 && type <= MD_BLOCK_TD && skipBlock_[type];
    skippedBlocks_.push_back(skipped);
    if (skippedBlocks_.back()) ++skipped_;
  }
  void LeaveBlock(MD_BLOCKTYPE type, void*) {
    if (type == MD_BLOCK_CODE) --code_;
    if (type == MD_BLOCK_HTML) --html_;
    if (!skippedBlocks_.empty()) {
      if (skippedBlocks_.back()) --skipped_;
      skippedBlocks_.pop_back();
    }
  }

  void EnterSpan(MD_SPANTYPE type, void* detail) {
    switch (type) {
      case MD_SPAN_A: {
        ++link_;
        const auto* a = static_cast<MD_SPAN_A_DETAIL*>(detail);
        PageMap::Anchor anchor;
        anchor.hasHref = true;
        anchor.href = Held(a->href.text, a->href.size);
        map_.anchors.push_back(std::move(anchor));
        anchors_.push_back(map_.anchors.size() - 1);
        break;
      }
      case MD_SPAN_IMG:
      case MD_SPAN_WIKILINK: ++link_; anchors_.push_back(SIZE_MAX); break;
      case MD_SPAN_CODE: ++code_; break;
      case MD_SPAN_LATEXMATH:
      case MD_SPAN_LATEXMATH_DISPLAY: ++math_; break;
      default:
        if (type >= 0 && type <= MD_SPAN_U && skipSpan_[type]) ++skipped_;
    }
  }
  void LeaveSpan(MD_SPANTYPE type, void*) {
    switch (type) {
      // md4c 0.4.8 may leave a span it never entered (a permissive autolink among broken
      // markup): the counts never go below nothing.
      case MD_SPAN_A:
      case MD_SPAN_IMG:
      case MD_SPAN_WIKILINK:
        if (link_ > 0) --link_;
        if (!anchors_.empty()) anchors_.pop_back();
        break;
      case MD_SPAN_CODE: if (code_ > 0) --code_; break;
      case MD_SPAN_LATEXMATH:
      case MD_SPAN_LATEXMATH_DISPLAY: if (math_ > 0) --math_; break;
      default:
        if (type >= 0 && type <= MD_SPAN_U && skipSpan_[type] && skipped_ > 0) --skipped_;
    }
  }

  // An address as the anchor keeps it: a view of the page where md4c read it from there,
  // else a copy.
  std::string_view Held(const MD_CHAR* text, MD_SIZE size) {
    if (size == 0) return {};
    if (text >= page_.data() && text + size <= page_.data() + page_.size()) return {text, size};
    return map_.held.emplace_back(text, size);
  }

  void Text(MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size) {
    if (type == MD_TEXT_HTML) {
      if (code_ == 0) RawHtml({text, size});
      return;
    }
    if (type != MD_TEXT_NORMAL && type != MD_TEXT_ENTITY) return;
    // The text of a link, for the limits: what it says, its references as written.
    for (auto it = anchors_.rbegin(); it != anchors_.rend(); ++it) {
      if (*it != SIZE_MAX) {
        map_.anchors[*it].text.append(text, size);
        break;
      }
    }
    if (type != MD_TEXT_NORMAL || code_ != 0 || html_ != 0 || math_ != 0) return;
    // Text md4c made up (for a hard tab, say) is not in the page; nothing goes there.
    if (text < page_.data() || text + size > page_.data() + page_.size() || size == 0) return;
    const std::size_t start = static_cast<std::size_t>(text - page_.data());
    pulse_.At(start);
    const std::size_t end = start + size;
    if (link_ != 0 || inlineHtml_ != 0) {
      if (withShaded_) AddShaded(start, end, SuggestionReason::kExistingLink);
      return;
    }
    if (skipped_ != 0) {
      if (withShaded_) AddShaded(start, end, SuggestionReason::kSkippedElement);
      return;
    }
    // Neighbouring runs (md4c cuts text where a delimiter might have been) are one.
    if (!map_.linkable.empty() && map_.linkable.back().end == start) {
      map_.linkable.back().end = end;
    } else {
      map_.linkable.push_back({start, end});
    }
  }

  void AddShaded(std::size_t start, std::size_t end, SuggestionReason why) {
    if (!map_.shaded.empty() && map_.shaded.back().end == start && map_.shaded.back().why == why) {
      map_.shaded.back().end = end;
    } else {
      map_.shaded.push_back({start, end, why});
    }
  }

  // Raw HTML, inline or a block: an <a> or a skipped element it opens keeps the text up
  // to its end tag out of the links, across blocks too, since a browser keeps an <a> open
  // until its end (other tags are let be; <a/> opens nothing).
  void RawHtml(std::string_view html) {
    for (std::size_t lt = html.find('<'); lt != std::string_view::npos; lt = html.find('<', lt + 1)) {
      const bool closing = lt + 1 < html.size() && html[lt + 1] == '/';
      std::size_t at = lt + (closing ? 2 : 1);
      std::string name;
      while (at < html.size() && IsNameCharacter(html[at]) && name.size() < 16) {
        name += LowerAscii(html[at]);
        ++at;
      }
      if (name.empty() || (at < html.size() && IsNameCharacter(html[at]))) continue;
      if (at < html.size() && !IsSpaceTabOrLineEnd(html[at]) && html[at] != '>' && html[at] != '/') continue;
      if (name != "a" && !Skipped(name)) continue;
      const std::size_t gt = html.find('>', at);
      if (!closing && gt != std::string_view::npos && gt > 0 && html[gt - 1] == '/') continue;  // <a/>
      if (closing) {
        if (inlineHtml_ > 0) --inlineHtml_;
      } else {
        ++inlineHtml_;
      }
    }
  }

  // Takes out of the linkable text what md4c reads as text but a site's generator, or a
  // renderer with other extensions, does not: template tags, footnote labels, addresses.
  void BlockTemplatesAndAddresses() {
    std::vector<PageMap::Range> blocked;
    const std::string_view page = page_;
    // Template tags, which may run over several lines of one paragraph.
    for (const auto& [open, close] : {std::pair<std::string_view, std::string_view>{"{{", "}}"}, {"{%", "%}"}}) {
      for (std::size_t at = page.find(open); at != std::string_view::npos; at = page.find(open, at + 1)) {
        const std::size_t end = page.find(close, at + open.size());
        if (end == std::string_view::npos) break;
        const std::string_view inside = page.substr(at, end - at);
        if (inside.find("\n\n") != std::string_view::npos || inside.find("\n\r\n") != std::string_view::npos) continue;
        blocked.push_back({at, end + close.size()});
        at = end;
      }
    }
    // Footnote labels: [^label], up to the line's end.
    for (std::size_t at = page.find("[^"); at != std::string_view::npos; at = page.find("[^", at + 1)) {
      const std::size_t end = page.find_first_of("]\n", at + 2);
      if (end == std::string_view::npos || page[end] != ']') continue;
      blocked.push_back({at, end + 1});
    }
    // Addresses that some renderer makes a link of: the whole word around "://", "www."
    // or "@".
    for (const std::string_view mark : {std::string_view("://"), std::string_view("www."), std::string_view("@")}) {
      for (std::size_t at = page.find(mark); at != std::string_view::npos; at = page.find(mark, at + 1)) {
        std::size_t start = at;
        while (start > 0 && !IsSpaceTabOrLineEnd(page[start - 1])) --start;
        std::size_t end = at + mark.size();
        while (end < page.size() && !IsSpaceTabOrLineEnd(page[end])) ++end;
        blocked.push_back({start, end});
        at = end;
        if (at >= page.size()) break;
      }
    }
    if (blocked.empty()) return;
    std::sort(blocked.begin(), blocked.end(),
              [](const PageMap::Range& a, const PageMap::Range& b) { return a.start < b.start; });
    // The linkable ranges without the blocked ones (both in page order): each run cut by
    // every blocked range that overlaps it.
    std::vector<PageMap::Range> kept;
    kept.reserve(map_.linkable.size());
    std::size_t first = 0;
    for (const PageMap::Range& run : map_.linkable) {
      while (first < blocked.size() && blocked[first].end <= run.start) ++first;
      std::size_t from = run.start;
      for (std::size_t k = first; k < blocked.size() && blocked[k].start < run.end; ++k) {
        if (blocked[k].end <= from) continue;
        if (blocked[k].start > from) kept.push_back({from, blocked[k].start});
        from = std::max(from, blocked[k].end);
      }
      if (from < run.end) kept.push_back({from, run.end});
    }
    map_.linkable = std::move(kept);
  }

  std::string_view page_;
  const ConversionOptions& options_;
  PageMap& map_;
  Pulse pulse_;
  bool withShaded_;
  std::exception_ptr failure_;
  int code_ = 0;
  int html_ = 0;
  int math_ = 0;
  int link_ = 0;
  int skipped_ = 0;
  int inlineHtml_ = 0;
  std::vector<bool> skippedBlocks_;
  bool skipBlock_[MD_BLOCK_TD + 1] = {};
  bool skipHeading_[7] = {};
  bool skipSpan_[MD_SPAN_U + 1] = {};
  std::vector<std::size_t> anchors_;  // per open link or image: its anchor, or SIZE_MAX
};

}  // namespace

std::size_t FrontMatterEnd(std::string_view page) {
  const std::size_t start = StartsWith(page, "\xEF\xBB\xBF") ? 3 : 0;
  const Line first = LineAt(page, start);
  const std::string_view opening = Trimmed(page.substr(start, first.end - start));
  if (opening != "---" && opening != "+++") return 0;
  if (first.next == page.size()) return 0;
  for (std::size_t at = first.next; at < page.size();) {
    const Line line = LineAt(page, at);
    const std::string_view text = Trimmed(page.substr(at, line.end - at));
    if (text == opening || (opening == "---" && text == "...")) return line.next;
    at = line.next;
  }
  return 0;
}

void MapMarkdown(std::string_view page, const ConversionOptions& options, PageMap& map, Heartbeat* heart,
                 bool withShaded) {
  map.Clear();
  // md4c knows no front matter: it reads the page after it (and after a byte order mark,
  // which a renderer drops), so its offsets are the page's.
  std::size_t from = FrontMatterEnd(page);
  if (from == 0 && StartsWith(page, "\xEF\xBB\xBF")) from = 3;
  Mapper mapper(page, options, map, heart, withShaded);
  mapper.Parse(from);
  mapper.Finish();
}

}  // namespace quillmere
