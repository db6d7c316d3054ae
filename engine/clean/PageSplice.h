#pragma once
// Writes a page again with edits spliced in (insertions at places, replacements of
// ranges) and every other byte as it was; a decoded page gets each edit at the same
// place in its own bytes, written in its encoding.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Heartbeat.h"
#include "engine/clean/EncodedPage.h"

namespace quillmere {

// One change to a page: `text` at place `at` of the page's text, standing for the
// `replaced` bytes there (none for an insertion). Of the edits at one place, those of
// the lower `order` come first.
struct SpliceEdit {
  std::size_t at;
  std::size_t replaced;
  int order;
  // An address: in a decoded page, its characters that the encoding lacks are
  // percent-encoded.
  bool address;
  std::string_view text;
};

// Appends `page` to `out` with `edits` spliced in. No two edits share both place and
// order, and none lies within the range another replaces. The edits come as kinds, each kind (the first from 0, each next from
// `kindStarts`) as a rule in page order, so that merging them costs what the edits
// number; any order is sorted. `decoded` is the page's text when the places and texts
// are in it (its edits are then rewritten, so `edits` is left changed), null when they
// are in the page's bytes. Throws std::bad_alloc, having written nothing, when the output
// would be longer than `limit` bytes. `heart` hears the ordering as its first seventh and
// the copying as the rest.
void SplicePage(std::string_view page, std::vector<SpliceEdit>& edits, std::span<const std::size_t> kindStarts,
                EncodedPage* decoded, std::size_t limit, std::string& out, Heartbeat* heart);

}  // namespace quillmere
