#pragma once
// Takes out what a clean run marked as its own: every <a> start tag carrying the
// data-quillmere attribute together with the </a> that ends it, and every
// <br data-quillmere>. The link text and every other byte stay, so a clean run's output
// unlinks back to its input.

#include <string>
#include <string_view>

namespace quillmere {

// The name of the marker attribute.
inline constexpr std::string_view kLinkMarker = "data-quillmere";

// Appends `page` without its marked links and line breaks to `out`; returns how many
// links were taken out.
std::size_t UnlinkMarked(std::string_view page, std::string& out);

}  // namespace quillmere
