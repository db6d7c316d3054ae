#include "engine/clean/CaselessText.h"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/normalizer2.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace quillmere {
namespace {

constexpr std::uint32_t kSame = UINT32_MAX;

const icu::Normalizer2& Nfd() {
  static const icu::Normalizer2* nfd = [] {
    UErrorCode error = U_ZERO_ERROR;
    return icu::Normalizer2::getNFDInstance(error);
  }();
  return *nfd;
}

// Decodes the well-formed UTF-8 character at text[i] (before `to`): its code point and
// length, or length 0 when the bytes there are not one.
struct Decoded {
  char32_t c;
  std::size_t length;
};
Decoded Decode(std::string_view text, std::size_t i, std::size_t to) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return {lead, 1};
  std::size_t length;
  char32_t c;
  char32_t least;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, c = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, c = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, c = lead & 0x07, least = 0x10000;
  } else {
    return {0, 0};
  }
  if (to - i < length) return {0, 0};
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return {0, 0};
    c = (c << 6) | (byte(i + k) & 0x3F);
  }
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {0, 0};
  return {c, length};
}

// The first byte at or after `i` (before `to`) that is not ASCII, or `to`.
std::size_t NextNonAscii(std::string_view text, std::size_t i, std::size_t to) {
  while (i + 8 <= to) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    if ((word & 0x8080808080808080ULL) != 0) break;
    i += 8;
  }
  while (i < to && static_cast<unsigned char>(text[i]) < 0x80) ++i;
  return i;
}

// NFD(casefold(NFD(segment))) through ICU.
std::string IcuForm(std::string_view segment) {
  UErrorCode error = U_ZERO_ERROR;
  std::string decomposed;
  std::string folded;
  std::string form;
  {
    icu::StringByteSink<std::string> sink(&decomposed);
    Nfd().normalizeUTF8(0, icu::StringPiece(segment.data(), static_cast<std::int32_t>(segment.size())), sink,
                        nullptr, error);
  }
  {
    icu::StringByteSink<std::string> sink(&folded);
    icu::CaseMap::utf8Fold(U_FOLD_CASE_DEFAULT, decomposed, sink, nullptr, error);
  }
  {
    icu::StringByteSink<std::string> sink(&form);
    Nfd().normalizeUTF8(0, folded, sink, nullptr, error);
  }
  return U_FAILURE(error) ? std::string(segment) : form;
}

}  // namespace

bool CaselessText::AllAscii(std::string_view text) { return NextNonAscii(text, 0, text.size()) == text.size(); }

std::string CaselessText::Form(std::string_view text) {
  std::string out;
  Append(text, 0, text.size(), out, false);
  return out;
}

void CaselessText::FoldPage(std::string_view page, std::span<const Range> ranges) {
  folded_.clear();
  pieces_.clear();
  folded_.reserve(page.size() + page.size() / 8);
  std::size_t copied = 0;
  for (const Range& range : ranges) {
    folded_.append(page.substr(copied, range.start - copied));
    Append(page, range.start, range.end, folded_, true);
    copied = range.end;
  }
  folded_.append(page.substr(copied));
}

std::size_t CaselessText::PageOffset(std::size_t at) const {
  const auto after = std::upper_bound(pieces_.begin(), pieces_.end(), at,
                                      [](std::size_t a, const Piece& p) { return a < p.foldedStart; });
  if (after == pieces_.begin()) return at;
  const Piece& piece = *(after - 1);
  if (at == piece.foldedStart) return piece.pageStart;
  if (at < piece.foldedEnd) return kInside;
  return piece.pageEnd + (at - piece.foldedEnd);
}

void CaselessText::Append(std::string_view text, std::size_t from, std::size_t to, std::string& out, bool page) {
  std::size_t i = from;
  while (i < to) {
    const std::size_t ascii = NextNonAscii(text, i, to);
    if (ascii == to) {
      out.append(text.substr(i, to - i));
      return;
    }
    // The ASCII letter right before may carry the marks that follow.
    const std::size_t segment = ascii > i ? ascii - 1 : i;
    out.append(text.substr(i, segment - i));
    i = segment;
    const Decoded first = Decode(text, i, to);
    if (first.length == 0) {  // not UTF-8: the byte stays as it is
      out += text[i++];
      continue;
    }
    std::size_t end = i + first.length;
    bool single = true;
    while (end < to) {
      const Decoded next = Decode(text, end, to);
      if (next.length == 0 || Nfd().hasBoundaryBefore(static_cast<UChar32>(next.c))) break;
      end += next.length;
      single = false;
    }
    if (single && first.c < 0x80) {
      out += text[i++];
      continue;
    }
    const std::string* form = SegmentForm(text.substr(i, end - i), single ? first.c : 0);
    if (form == nullptr) {
      out.append(text.substr(i, end - i));
    } else {
      if (page) pieces_.push_back({out.size(), out.size() + form->size(), i, end});
      out.append(*form);
    }
    i = end;
  }
}

const std::string* CaselessText::SegmentForm(std::string_view segment, char32_t single) {
  std::uint32_t* slot;
  if (single != 0 && single < 0x10000) {
    if (bmp_.empty()) bmp_.assign(0x10000, 0);
    slot = &bmp_[single];
  } else {
    slot = &segments_.try_emplace(std::string(segment), 0).first->second;
  }
  if (*slot == 0) {
    std::string form = IcuForm(segment);
    if (form == segment) {
      *slot = kSame;
    } else {
      forms_.push_back(std::move(form));
      *slot = static_cast<std::uint32_t>(forms_.size());
    }
  }
  return *slot == kSame ? nullptr : &forms_[*slot - 1];
}

}  // namespace quillmere
