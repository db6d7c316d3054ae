#pragma once
// The content hash a suggestion file keeps of each source file, so that a file changed
// since is known: XXH3-128 of its bytes, as 32 lower-case hexadecimal digits (the way
// xxh128sum prints it). Files of earlier versions keep SHA-256 (64 digits), which is
// still checked as such.

#include <cstddef>
#include <string>
#include <string_view>

namespace quillmere {

enum class ContentHashKind { kXxh128, kSha256 };

// The hash of `bytes`, of kind `kind`.
std::string ContentHash(std::string_view bytes, ContentHashKind kind = ContentHashKind::kXxh128);

// How many hexadecimal digits a hash of kind `kind` has.
std::size_t ContentHashDigits(ContentHashKind kind);

// Whether `text` has the form of a hash of kind `kind` (its digits, lower-case).
bool IsContentHash(std::string_view text, ContentHashKind kind);

// The kind of hash `hash` is (by its length), for checking bytes against it.
ContentHashKind ContentHashKindOf(std::string_view hash);

}  // namespace quillmere
