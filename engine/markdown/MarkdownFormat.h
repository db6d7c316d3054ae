#pragma once
// Markdown as a clean-mode page format (see PageFormat): mapped by MapMarkdown, links
// written and taken out as MarkdownLink says. Read as UTF-8 bytes; no line breaks, no
// renamed addresses.

#include "engine/clean/PageFormat.h"

namespace quillmere {

const PageFormat& MarkdownPageFormat();

}  // namespace quillmere
