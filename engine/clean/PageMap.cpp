#include "engine/clean/PageMap.h"

#include <algorithm>
#include <cstring>

#include "engine/base/Text.h"

namespace quillmere {
namespace {

bool NameIn(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Elements without content: a skipped one of these could never be closed.
bool IsVoid(std::string_view name) {
  return NameIn(name, {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source",
                       "track", "wbr", "param", "keygen", "basefont", "bgsound", "frame"});
}

// Elements a <head> may hold; any other start tag ends the head.
bool BelongsInHead(std::string_view name) {
  return NameIn(name, {"base", "basefont", "bgsound", "link", "meta", "title", "style", "script", "noscript",
                       "template", "head", "html"});
}

// Elements whose end tag a browser handles by moving nodes around (the "adoption
// agency"): the end tag closes that element alone, and blocks opened inside it stay open.
bool IsFormatting(std::string_view name) {
  return NameIn(name, {"a", "b", "big", "code", "em", "font", "i", "nobr", "s", "small", "strike", "strong", "tt", "u"});
}

// Elements whose end tag closes every element opened inside them.
bool IsBlock(std::string_view name) {
  return NameIn(name, {"address", "article", "aside", "blockquote", "button", "center", "details", "dialog", "dir",
                       "div", "dl", "fieldset", "figcaption", "figure", "footer", "header", "hgroup", "listing",
                       "main", "menu", "nav", "ol", "pre", "section", "summary", "ul", "li", "dd", "dt", "p",
                       "form", "h1", "h2", "h3", "h4", "h5", "h6", "select", "table", "td", "th", "tr"});
}

bool IsHeading(std::string_view name) { return name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6'; }

// Start tags that end an open element of the same family (their end tags are optional),
// so that "<option>a<option>b" leaves one option open, not two.
bool EndsOnStart(std::string_view open, std::string_view start) {
  if (open == start) return NameIn(start, {"p", "li", "dt", "dd", "option", "optgroup", "tr", "td", "th", "rb",
                                           "rt", "rtc", "rp"});
  if (NameIn(open, {"dt", "dd"})) return NameIn(start, {"dt", "dd"});
  if (NameIn(open, {"td", "th"})) return NameIn(start, {"td", "th", "tr"});
  if (open == "option") return start == "optgroup";
  return false;
}

// End tags that also end the open elements of a family inside them.
bool EndsOnEnd(std::string_view open, std::string_view end) {
  if (NameIn(open, {"option", "optgroup"})) return NameIn(end, {"select", "datalist"});
  if (open == "li") return NameIn(end, {"ul", "ol", "menu"});
  if (NameIn(open, {"dt", "dd"})) return end == "dl";
  if (NameIn(open, {"td", "th", "tr"})) return NameIn(end, {"tr", "table", "tbody", "thead", "tfoot"});
  return false;
}

class Mapper : public HtmlVisitor {
 public:
  Mapper(std::string_view page, const ConversionOptions& options, PageMap& map, bool withShaded)
      : page_(page), options_(options), map_(map), withShaded_(withShaded) {}

  void OnText(std::size_t start, std::size_t end, HtmlTextKind kind) override {
    if (kind != HtmlTextKind::kData) return;
    if (anchorOpen_) map_.anchors.back().text.append(page_.substr(start, end - start));
    // "</" at the very end of a page is text only because nothing follows it: after an
    // inserted link's end tag it would open a comment that swallows that tag.
    if (end == page_.size() && end - start >= 2 && page_.substr(end - 2) == "</") end -= 2;
    if (end == start || templates_ > 0 || foreign_ > 0 || inHead_) return;
    if (inAnchor_ || !skipped_.empty()) {
      if (withShaded_) {
        map_.shaded.push_back(
            {start, end, inAnchor_ ? SuggestionReason::kExistingLink : SuggestionReason::kSkippedElement});
      }
      return;
    }
    if (options_.onlyWithinBody && bodyState_ != kInBody) {
      // Decided at the end, once it is known whether the page has a <body> tag.
      if (bodyState_ == kAfterBody) {
        if (withShaded_) map_.shaded.push_back({start, end, SuggestionReason::kOutsideBody});
        return;
      }
      beforeBody_.push_back(map_.linkable.size());
    }
    map_.linkable.push_back({start, end});
    if (options_.insertLineBreaks) FindLineEnds(start, end);
  }

  void OnTag(const HtmlTag& tag) override {
    const std::string_view name = tag.name;
    lastBrEnd_ = !tag.isEnd && name == "br" ? tag.end : std::string_view::npos;
    if (tag.isEnd) {
      OnEndTag(name);
    } else {
      OnStartTag(tag);
    }
  }

  void Finish() {
    if (anchorOpen_) anchorOpen_ = false;
    if (!options_.onlyWithinBody || !sawBody_ || beforeBody_.empty()) return;
    // The page has a <body>: text before it is not body text.
    std::vector<PageMap::Range> kept;
    kept.reserve(map_.linkable.size() - beforeBody_.size());
    const std::size_t shadedBefore = map_.shaded.size();
    std::size_t skip = 0;
    for (std::size_t i = 0; i < map_.linkable.size(); ++i) {
      if (skip < beforeBody_.size() && beforeBody_[skip] == i) {
        ++skip;
        if (withShaded_) map_.shaded.push_back({map_.linkable[i].start, map_.linkable[i].end, SuggestionReason::kOutsideBody});
        continue;
      }
      kept.push_back(map_.linkable[i]);
    }
    if (withShaded_) {
      // Two runs in page order: the shaded text met on the way, and the text before the
      // body just added.
      std::inplace_merge(map_.shaded.begin(), map_.shaded.begin() + static_cast<std::ptrdiff_t>(shadedBefore),
                         map_.shaded.end(),
                         [](const PageMap::Shaded& a, const PageMap::Shaded& b) { return a.start < b.start; });
    }
    if (options_.insertLineBreaks) {
      std::vector<std::size_t> ends;
      std::size_t r = 0;
      for (std::size_t at : map_.lineEnds) {
        while (r < kept.size() && kept[r].end <= at) ++r;
        if (r < kept.size() && kept[r].start <= at) ends.push_back(at);
      }
      map_.lineEnds = std::move(ends);
    }
    map_.linkable = std::move(kept);
  }

 private:
  enum BodyState { kBeforeBody, kInBody, kAfterBody };

  void OnStartTag(const HtmlTag& tag) {
    const std::string_view name = tag.name;
    if (inHead_ && !BelongsInHead(name)) inHead_ = false;
    if (name == "head") {
      inHead_ = bodyState_ == kBeforeBody && !sawBody_;
    } else if (name == "body") {
      sawBody_ = true;
      bodyState_ = kInBody;
      inHead_ = false;
    } else if (name == "svg" || name == "math") {
      if (!tag.selfClosing) ++foreign_;
    } else if (name == "template") {
      ++templates_;
    }
    if (foreign_ > 0 && name != "svg" && name != "math") return;

    if (name == "base" && !map_.hasBase) {
      // Only the first <base> with an address counts, as in a browser.
      if (const HtmlAttribute* address = Find(tag, "href")) {
        map_.hasBase = true;
        map_.baseHref = page_.substr(address->valueStart, address->valueEnd - address->valueStart);
      }
    }

    if (name == "a" || name == "area" || name == "frame" || name == "iframe") {
      const std::string_view attribute = name == "a" || name == "area" ? "href" : "src";
      const HtmlAttribute* address = Find(tag, attribute);
      if (address != nullptr && options_.convertToHtml) {
        map_.targets.push_back({address->valueStart, address->valueEnd, address->quote});
      }
      if (name == "a") {
        // A new <a> ends one still open, as in a browser.
        inAnchor_ = anchorOpen_ = true;
        PageMap::Anchor& anchor = map_.anchors.emplace_back();
        if (address != nullptr) {
          anchor.hasHref = true;
          anchor.href = page_.substr(address->valueStart, address->valueEnd - address->valueStart);
        }
      }
    }
    if (IsSkipped(name) && !IsVoid(name)) {
      while (!skipped_.empty() && EndsOnStart(skipped_.back(), name)) skipped_.pop_back();
      skipped_.emplace_back(name);
    }
  }

  void OnEndTag(std::string_view name) {
    if (name == "a") {
      inAnchor_ = anchorOpen_ = false;
    } else if (name == "head") {
      inHead_ = false;
    } else if (name == "body") {
      if (bodyState_ == kInBody) bodyState_ = kAfterBody;
    } else if (name == "svg" || name == "math") {
      if (foreign_ > 0) --foreign_;
    } else if (name == "template") {
      if (templates_ > 0) --templates_;
    }
    // Where a browser would keep an element open, it stays open here too: text wrongly
    // left unlinked costs little, a link inside a skipped element does not.
    while (!skipped_.empty() && EndsOnEnd(skipped_.back(), name)) skipped_.pop_back();
    for (std::size_t i = skipped_.size(); i-- > 0;) {
      const std::string& open = skipped_[i];
      if (open == name || (IsHeading(open) && IsHeading(name))) {
        if (IsFormatting(name)) {
          skipped_.erase(skipped_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
          skipped_.resize(i);
        }
        break;
      }
      // Any other end tag is ignored when a block stands open inside its element.
      if (!IsBlock(name) && !IsFormatting(name) && IsBlock(open)) break;
    }
  }

  bool IsSkipped(std::string_view name) const {
    for (const std::string& skipped : options_.skippedElements) {
      if (skipped == name) return true;
    }
    return false;
  }

  static const HtmlAttribute* Find(const HtmlTag& tag, std::string_view name) {
    for (const HtmlAttribute& attribute : tag.attributes) {
      if (attribute.name.size() != name.size()) continue;
      bool same = true;
      for (std::size_t i = 0; i < name.size() && same; ++i) same = LowerAscii(attribute.name[i]) == name[i];
      if (same) return &attribute;  // the first of a name counts, as in a browser
    }
    return nullptr;
  }

  void FindLineEnds(std::size_t start, std::size_t end) {
    for (std::size_t at = start; at < end; ++at) {
      // LF, CR LF and a lone CR each end a line.
      while (at < end && page_[at] != '\n' && page_[at] != '\r') {
        const void* lf = std::memchr(page_.data() + at, '\n', end - at);
        const std::size_t stop = lf == nullptr ? end : static_cast<std::size_t>(static_cast<const char*>(lf) - page_.data());
        const void* cr = std::memchr(page_.data() + at, '\r', stop - at);
        at = cr == nullptr ? stop : static_cast<std::size_t>(static_cast<const char*>(cr) - page_.data());
      }
      if (at == end) return;
      // A CR LF is one line end: the break goes before the CR.
      if (at != lastBrEnd_) map_.lineEnds.push_back(at);
      if (page_[at] == '\r' && at + 1 < end && page_[at + 1] == '\n') ++at;
    }
  }

  std::string_view page_;
  const ConversionOptions& options_;
  PageMap& map_;
  bool withShaded_;
  bool inAnchor_ = false;
  bool anchorOpen_ = false;  // map_.anchors.back() is still collecting its text
  bool inHead_ = false;
  bool sawBody_ = false;
  BodyState bodyState_ = kBeforeBody;
  int foreign_ = 0;
  int templates_ = 0;
  std::vector<std::string> skipped_;  // open skipped elements, innermost last
  std::vector<std::size_t> beforeBody_;  // linkable ranges seen before any <body> tag
  std::size_t lastBrEnd_ = std::string_view::npos;
};

}  // namespace

void MapPage(std::string_view page, const ConversionOptions& options, PageMap& map, Heartbeat* heart,
             bool withShaded) {
  map.Clear();
  Mapper mapper(page, options, map, withShaded);
  TokenizeHtml(page, mapper, heart);
  mapper.Finish();
}

}  // namespace quillmere
