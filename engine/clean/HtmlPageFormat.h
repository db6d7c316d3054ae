#pragma once
// The clean mode's own format: pages read as HTML with its tokenizer (MapPage), links
// written as <a> elements by the linker, marks taken out by UnlinkMarked.

#include "engine/clean/PageFormat.h"

namespace quillmere {

const PageFormat& HtmlPageFormat();

}  // namespace quillmere
