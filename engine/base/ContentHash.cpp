/*
 * Turns bytes into an XXH3-128 or SHA-256 digest spelled in hexadecimal, and tells the two kinds
 * apart by digit count alone, which the form check also rests on.
 */
#include "engine/base/ContentHash.h"

#include <nettle/sha2.h>

#include <array>
#include <cstdint>
#include <span>

// Only XXH3 is used: made inline here, no library is linked.
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace quillmere {
namespace {

std::string Hexadecimal(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * bytes.size());
  for (const std::uint8_t byte : bytes) {
    // The high half comes first: byte 0xA7 gives "a", then "7".
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

}  // namespace

std::size_t ContentHashDigits(ContentHashKind kind) {
  return kind == ContentHashKind::kXxh128 ? 2 * sizeof(XXH128_canonical_t) : 2 * SHA256_DIGEST_SIZE;
}

std::string ContentHash(std::string_view bytes, ContentHashKind kind) {
  if (kind == ContentHashKind::kXxh128) {
    XXH128_canonical_t canonical;
    // The canonical form is big-endian on every machine; the raw 64-bit halves would give digits
    // that depend on byte order.
    XXH128_canonicalFromHash(&canonical, XXH3_128bits(bytes.data(), bytes.size()));
    return Hexadecimal(canonical.digest);
  }
  sha256_ctx context;
  sha256_init(&context);
  sha256_update(&context, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
  std::array<std::uint8_t, SHA256_DIGEST_SIZE> digest{};
  sha256_digest(&context, digest.size(), digest.data());
  return Hexadecimal(digest);
}

bool IsContentHash(std::string_view text, ContentHashKind kind) {
  if (text.size() != ContentHashDigits(kind)) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

ContentHashKind ContentHashKindOf(std::string_view hash) {
  // Any length but 64 counts as kXxh128, even an empty text, so only IsContentHash tells whether
  // the hash is well formed.
  const bool sha256 = hash.size() == ContentHashDigits(ContentHashKind::kSha256);
  return sha256 ? ContentHashKind::kSha256 : ContentHashKind::kXxh128;
}

}  // namespace quillmere
