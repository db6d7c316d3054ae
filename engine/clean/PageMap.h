#pragma once
// What clean mode needs to know about a page before it links: the text where links may
// go, the links already there, the link targets that may name renamed pages, and the
// line ends that get a line break. Found in one pass of the HTML tokenizer.

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ConversionOptions.h"
#include "engine/review/Suggestion.h"
#include "engine/clean/HtmlTokenizer.h"

namespace quillmere {

struct PageMap {
  struct Range {
    std::size_t start;
    std::size_t end;
  };
  // An <a> element of the page, for the limits: its address as written and its text
  // (the text runs inside it, joined).
  struct Anchor {
    std::string_view href;
    bool hasHref = false;
    std::string text;
  };
  // The address attribute of an a or area (href) or a frame or iframe (src).
  struct Target {
    std::size_t valueStart;
    std::size_t valueEnd;
    char quote;
  };

  // Text that links may go into, in page order: data-state text that lies outside any
  // <a>, skipped element, template, svg, math and <head>, and, with onlyWithinBody,
  // inside <body>...</body> (or anywhere but <head> in a page without a <body> tag).
  std::vector<Range> linkable;
  std::vector<Anchor> anchors;
  std::vector<Target> targets;
  // Offsets of the line ends in linkable text (the CR of a CR LF) that a line break goes
  // before; line ends right after a <br> are left out. Only with insertLineBreaks.
  std::vector<std::size_t> lineEnds;
  // Only when MapPage is asked for it: the text a reader sees where links may not go, in
  // page order, each with why (kExistingLink, kSkippedElement or kOutsideBody): data-state
  // text outside template, svg, math and <head> that is not in `linkable`.
  struct Shaded {
    std::size_t start;
    std::size_t end;
    SuggestionReason why;
  };
  std::vector<Shaded> shaded;
  // The address of the page's first <base href> (as written), against which the
  // page's relative addresses resolve; hasBase is false when there is none.
  bool hasBase = false;
  std::string_view baseHref;
  // Addresses a format could not point to in the page as written (a Markdown link's,
  // with its escapes read): the anchors' views point here.
  std::deque<std::string> held;

  // Empties the map for the next page, keeping its vectors' room.
  void Clear() {
    linkable.clear();
    anchors.clear();
    targets.clear();
    lineEnds.clear();
    shaded.clear();
    hasBase = false;
    baseHref = {};
    held.clear();
  }
};

// Maps `page`; the views in `map` point into it. `heart`, when given, hears how far into
// the page the map has come and may stop it by throwing. `withShaded` fills map.shaded
// (otherwise left empty).
void MapPage(std::string_view page, const ConversionOptions& options, PageMap& map, Heartbeat* heart = nullptr,
             bool withShaded = false);

}  // namespace quillmere
