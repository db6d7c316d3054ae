#pragma once
// What clean mode needs to know about a Markdown page before it links (see PageMap):
// the text of paragraphs, list items, block quotes and table cells where links may go,
// read in one pass of md4c (CommonMark with tables, strikethrough, bare URLs, math and
// wiki links); the links already there. Never linkable: front matter, code, links and
// images, raw HTML and what lies inside an <a> or skipped element it opens, math, wiki
// links, template tags ({{ }}, {% %}), footnote labels, bare URLs and addresses, and the
// elements of options.skippedElements (headings as h1..h6, blockquote, li, td, ...).
// No line ends for line breaks, no targets: Markdown takes neither.

#include <cstddef>
#include <string_view>

#include "engine/ConversionOptions.h"
#include "engine/base/Heartbeat.h"
#include "engine/clean/PageMap.h"

namespace quillmere {

// Where the page's front matter ends: one past the line end of the closing "---" (YAML,
// also "...") or "+++" (TOML) of a block that opens on the page's first line (after a
// byte order mark); 0 when the page has none.
std::size_t FrontMatterEnd(std::string_view page);

// Maps `page` as Markdown; views in `map` point into `page`, or into map's own storage.
void MapMarkdown(std::string_view page, const ConversionOptions& options, PageMap& map, Heartbeat* heart = nullptr,
                 bool withShaded = false);

}  // namespace quillmere
