#pragma once
// "Save lists..." and "Load lists...": the window's keyword and URL lists and its options
// in a small JSON file, written only when the user asks. The format (version 1):
//
//   {
//     "quillmere-lists": 1,
//     "keywords": ["line 1", "line 2"],      the keyword list, line by line, as typed
//     "urls": ["https://example.org/"],      the URL list, line by line, as typed
//     "options": {
//       "convertToHtml": true, "openInNewWindow": true, "hideStatusLink": true,
//       "onlyWithinBody": true, "insertLineBreaks": false,
//       "mode": "classic",                   or "clean"
//       "wholeWords": true, "ignoreCase": false, "maxPerKeyword": 1, "maxPerUrl": 0,
//       "maxPerFile": 0, "pairUrls": false, "skippedElements": ["h1", "nav"],
//       "noFollow": false, "markLinks": true, "variants": false,
//       "plurals": "",                       or "en" for English plurals
//       "linkPages": false, "minNameLength": 4, "maxLinksToPage": 0,
//       "recursive": false, "copyOthers": false,
//       "reviewLinks": false                 the window's "Review links before writing"
//     }
//   }
//
// An option left out keeps its default; anything else out of place makes the file
// unreadable as a whole, so nothing is half loaded.

#include <QString>

#include "engine/ConversionOptions.h"

struct WindowLists {
  QString keywords;  // the list's text, lines joined with "\n"
  QString urls;
  quillmere::ConversionOptions options;  // the five switches, the mode and the clean settings
  bool reviewLinks = false;              // "Review links before writing"
};

// Writes `lists` to `path` whole, or leaves the file as it was: a new file appears only
// when complete. Throws EInOutError when the file cannot be written.
void SaveListsFile(const QString& path, const WindowLists& lists);

// The lists and options in `path`; the options not in the file are those of
// `defaults`, and "Review links before writing" `reviewLinks`. Throws EInOutError when the file cannot be read or is no lists file of a
// version this program reads, naming the first fault.
WindowLists LoadListsFile(const QString& path, const quillmere::ConversionOptions& defaults, bool reviewLinks);
