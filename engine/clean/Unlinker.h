#pragma once
// Takes out what a clean run marked as its own: every <a> start tag carrying the
// data-quillmere attribute together with the </a> that ends it, and every
// <br data-quillmere>, of every batch or of one. The link text and every other byte stay,
// so a clean run's output unlinks back to its input.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/base/Heartbeat.h"

namespace quillmere {

// The name of the marker attribute.
inline constexpr std::string_view kLinkMarker = "data-quillmere";

// Appends `page` without its marked links and line breaks to `out`; returns how many
// links were taken out. With a `batch`, only the marks whose attribute holds exactly that
// batch id (data-quillmere="ID") are taken out; without, every mark, stamped or not. A
// page in another encoding than UTF-8 is read in it, as the linker reads it (see
// EncodedPage); reading it throws std::bad_alloc when its text would take more than
// `limit` bytes. `heart`, when given, hears how far into the page it has come and may
// stop it by throwing (`out` then holds part of it).
std::size_t UnlinkMarked(std::string_view page, std::string& out, Heartbeat* heart = nullptr,
                         std::string_view batch = {}, std::size_t limit = SIZE_MAX);

}  // namespace quillmere
