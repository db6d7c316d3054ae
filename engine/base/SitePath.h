#pragma once
// Addresses between the files of one site tree, whose paths are relative to its top
// folder and "/"-joined ("docs/guide/install.html"): the address one file writes to
// name another, and the file an address names.

#include <optional>
#include <string>
#include <string_view>

namespace quillmere {

// The relative address that names `to` from a page at `from`: "../" up to the folder
// both lie in, then the rest of `to`, every byte other than letters, digits and
// "-._~!$()*+,;=@" of a path part percent-encoded (so ":" never reads as a scheme, "?"
// and "#" never end the path, and no "&" or quote needs escaping in an attribute).
std::string RelativeAddress(std::string_view from, std::string_view to);

// The file of the site that `address`, written in the page at `from`, names: resolved
// against the page's folder, or against the top folder when it begins with one "/";
// percent escapes decoded; query and fragment dropped. An address of a folder ("guide/",
// "./", "..") names the folder's index.html; an empty path (only a query or a fragment)
// names the page itself. Unset for an address with a scheme or a host, one that leaves
// the top folder, or whose parts hold "/", "\" or a NUL byte once decoded.
std::optional<std::string> SiteFileOf(std::string_view address, std::string_view from);

}  // namespace quillmere
