/*
 * Expands the compact rows of one file into full Suggestion values. A row holds offsets and
 * indexes into shared storage, which At resolves and copies, so the results do not depend on that
 * storage.
 */
#include "engine/review/SuggestedRows.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/RunSummary.h"

namespace quillmere {

// Writes 17 characters and no terminating zero, keeping leading zeros: 0x2A gives
// "q000000000000002a".
void FormatSuggestionId(std::uint64_t hash, char* out) {
  out[0] = 'q';
#if defined(__SSE2__)
  // All sixteen digits at once: the hash's bytes, highest first, each parted into its
  // two halves in order, and each half made a digit ("a".."f" lie 39 past "0" + 10).
  const __m128i bytes = _mm_cvtsi64_si128(static_cast<long long>(__builtin_bswap64(hash)));
  const __m128i low = _mm_set1_epi8(0x0F);
  // The shift works on 16-bit lanes and drags in bits of the neighbouring byte, which the mask
  // removes.
  const __m128i halves =
      _mm_unpacklo_epi8(_mm_and_si128(_mm_srli_epi16(bytes, 4), low), _mm_and_si128(bytes, low));
  // For byte 0xA7 the halves are 10 and 7: 10 + 48 + 39 is 97, "a", and 7 + 48 is 55, "7".
  const __m128i letters = _mm_and_si128(_mm_cmpgt_epi8(halves, _mm_set1_epi8(9)), _mm_set1_epi8(39));
  const __m128i digits = _mm_add_epi8(_mm_add_epi8(halves, _mm_set1_epi8('0')), letters);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 1), digits);
#else
  static constexpr char kDigits[] = "0123456789abcdef";
  for (int i = 0; i < 16; ++i) out[1 + i] = kDigits[(hash >> (60 - 4 * i)) & 15];
#endif
}

// A page-name row keeps its address in texts_ right behind the name: named 100 and namedSize 8 put
// it at 108.
std::string_view SuggestedRows::Url(const Row& row) const {
  if (row.keyword == kPageName) return std::string_view(texts_).substr(row.named + row.namedSize, row.addressSize);
  return row.url == kNoUrl ? std::string_view() : std::string_view(urls_[row.url]);
}

Suggestion SuggestedRows::At(std::size_t index) const {
  const Row& row = rows_[index];
  char id[kSuggestionIdSize];
  FormatSuggestionId(row.id, id);
  return Suggestion{
      .id = std::string(id, sizeof id),
      .file = file_,
      .line = row.line,
      .column = row.column,
      .start = row.start,
      .end = row.end,
      .keyword = std::string(Keyword(row)),
      .found = std::string(Found(row)),
      .url = std::string(Url(row)),
      .context = std::string(Context(row)),
      .link = row.reason == SuggestionReason::kNone,
      .reason = row.reason,
  };
}

void SuggestedRows::AppendTo(std::vector<Suggestion>& rows) const {
  rows.reserve(rows.size() + rows_.size());
  for (std::size_t i = 0; i < rows_.size(); ++i) rows.push_back(At(i));
}

}  // namespace quillmere
