#pragma once
// How a run links: the five switches of the window, the linking mode with the settings
// of the HTML-aware "clean" mode, and which files of the source folder's tree it takes.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

enum class LinkingMode {
  kClassic,  // line by line, every occurrence, the original markup (the default)
  kClean,    // only visible text, whole words, limits, nothing else touched
  kUnlink,   // removes the marked links of a clean run, giving its input back
};

// Elements whose text clean mode never links, unless the user names others.
inline const std::vector<std::string>& DefaultSkippedElements() {
  static const std::vector<std::string> names = {"h1",  "h2",  "h3",   "h4",     "h5",    "h6",     "code", "pre",
                                                 "kbd", "samp", "button", "label", "select", "option", "nav"};
  return names;
}

// Whether clean mode can form plurals in `language` (a code such as "en"); empty, for
// no plurals, is known too.
inline bool KnowsPluralsOf(std::string_view language) { return language.empty() || language == "en"; }

struct ConversionOptions {
  bool convertToHtml = false;     // output name: cut before the first ".", append ".html"
  bool openInNewWindow = false;   // links carry target=_blank
  bool hideStatusLink = false;    // links carry the status-bar attribute
  bool onlyWithinBody = false;    // link only inside <body> and outside tags
  bool insertLineBreaks = false;  // a line break tag before line ends ("<BR>"; clean: "<br data-quillmere>")

  LinkingMode mode = LinkingMode::kClassic;

  // Clean mode only.
  bool wholeWords = true;           // no word byte may touch an occurrence's word-byte ends
  bool ignoreCase = false;          // ASCII letters match either case
  std::size_t maxPerKeyword = 1;    // links per keyword and file; 0: no limit
  std::size_t maxPerUrl = 0;        // links per URL and file; 0: no limit
  std::size_t maxPerFile = 0;       // links per file; 0: no limit
  bool pairUrls = false;            // keyword line i links to URL line i instead of a drawn URL
  std::vector<std::string> skippedElements = DefaultSkippedElements();  // lower-case names
  bool noFollow = false;            // rel="nofollow"
  bool markLinks = true;            // data-quillmere on every inserted link, so --unlink finds it
  bool variants = false;            // a keyword line "colour | color" is one keyword with several forms
  std::string plurals = {};         // each form also matches its plural in this language ("en"); empty: none
  bool markdown = false;            // every file is Markdown (else those named *.md, *.markdown)

  // Clean mode only: the pages of the run linked to each other by their own names (see
  // SiteMap.h).
  bool linkPages = false;
  bool firstClaimWins = false;        // a name of several pages links to the first of them; else to none
  std::size_t minNameLength = 4;      // shorter names (in characters) are not used
  std::optional<std::vector<std::string>> stopWords;  // names made only of these are not used;
                                                      // unset: a built-in English list
  std::size_t maxLinksToPage = 0;     // links to one page across the run; 0: no limit
  // How links name a Markdown page of the site: by its file (page.md), by the page a
  // generator renders from it (page.html), or by that page's address without an
  // extension (page).
  enum class MarkdownLinks { kFile, kHtml, kNone };
  MarkdownLinks markdownLinks = MarkdownLinks::kFile;

  // The source folder's tree (read when the job's file lists are made, see
  // sources/SourceTree).
  bool recursive = false;             // sub-folders too; file names become "/"-joined relative paths
  std::vector<std::string> excludes;  // sub-folders not followed: patterns on their relative paths
  bool copyOthers = false;            // files the filter does not take are copied unchanged
};

}  // namespace quillmere
