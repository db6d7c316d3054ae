#include "engine/clean/CaselessText.h"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/base/Utf8.h"

namespace quillmere {
namespace {

// What the table says of a BMP character besides the number of its form in forms_.
constexpr std::uint32_t kSelf = UINT32_MAX;       // it begins a segment, and alone it is its own form
constexpr std::uint32_t kJoins = UINT32_MAX - 1;  // it belongs to the segment of the character before
constexpr std::size_t kNone = static_cast<std::size_t>(-1);
// What the table of kinds says of a BMP character.
constexpr std::uint8_t kUnknownKind = 0;  // not met yet
constexpr std::uint8_t kSelfKind = 1;     // begins a segment, and alone it is its own form
constexpr std::uint8_t kInertKind = 2;    // a mark that stays as it is (see Info)
constexpr std::uint8_t kOtherKind = 3;    // anything else

const icu::Normalizer2& Nfd() {
  static const icu::Normalizer2* nfd = [] {
    UErrorCode error = U_ZERO_ERROR;
    return icu::Normalizer2::getNFDInstance(error);
  }();
  return *nfd;
}

const icu::Normalizer2& Nfc() {
  static const icu::Normalizer2* nfc = [] {
    UErrorCode error = U_ZERO_ERROR;
    return icu::Normalizer2::getNFCInstance(error);
  }();
  return *nfc;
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

// Whether `c` may join the character before it under NFC (a combining mark, a Hangul
// vowel or final consonant, a kana voicing mark, ...).
bool JoinsBefore(char32_t c) { return !Nfc().hasBoundaryBefore(static_cast<UChar32>(c)); }

// NFC(casefold(NFD(segment))) through ICU.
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
    Nfc().normalizeUTF8(0, folded, sink, nullptr, error);
  }
  return U_FAILURE(error) ? std::string(segment) : form;
}

}  // namespace

bool CaselessText::AllAscii(std::string_view text) { return NextNonAscii(text, 0, text.size()) == text.size(); }

std::string CaselessText::Form(std::string_view text) {
  Output out{text, scratch_, nullptr};
  Fold(out, 0, text.size());
  if (!out.changed) return std::string(text);
  scratch_.append(text.substr(out.copied));
  return scratch_;
}

void CaselessText::FoldPage(std::string_view page, std::span<const Range> ranges) {
  page_ = page;
  pieces_.clear();
  Output out{page, folded_, &pieces_};
  for (const Range& range : ranges) Fold(out, range.start, range.end);
  changed_ = out.changed;
  if (changed_) folded_.append(page.substr(out.copied));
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

void CaselessText::Replace(Output& out, std::size_t start, std::size_t end, std::string_view form, bool piece) {
  if (!out.changed) {
    // The first change: from here on the text is copied, up to each change.
    out.changed = true;
    out.copy.clear();
    out.copy.reserve(out.text.size() + out.text.size() / 8);
  }
  out.copy.append(out.text.substr(out.copied, start - out.copied));
  if (piece && out.pieces != nullptr) out.pieces->push_back({out.copy.size(), out.copy.size() + form.size(), start, end});
  out.copy.append(form);
  out.copied = end;
}

std::uint32_t CaselessText::Info(char32_t c) {
  if (bmp_.empty()) {
    bmp_.assign(0x10000, 0);
    kind_.assign(0x10000, kUnknownKind);
    class_.assign(0x10000, 0);
  }
  std::uint32_t& slot = bmp_[c];
  if (slot != 0) return slot;
  char bytes[3];
  const std::size_t length = c < 0x800 ? 2 : 3;
  if (length == 2) {
    bytes[0] = static_cast<char>(0xC0 | (c >> 6));
    bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    bytes[0] = static_cast<char>(0xE0 | (c >> 12));
    bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
  }
  const std::string_view character(bytes, length);
  const UChar32 u = static_cast<UChar32>(c);
  if (JoinsBefore(c)) {
    // A mark that composes with nothing (NFC_QC yes) and that folding leaves alone stays
    // as it is after whatever character it follows, as long as the marks after one
    // character stand in their canonical order.
    const bool inert = u_getIntPropertyValue(u, UCHAR_NFC_QUICK_CHECK) == UNORM_YES &&
                       !u_hasBinaryProperty(u, UCHAR_CHANGES_WHEN_CASEFOLDED) && IcuForm(character) == character;
    kind_[c] = inert ? kInertKind : kOtherKind;
    class_[c] = static_cast<std::uint8_t>(u_getCombiningClass(u));
    return slot = kJoins;
  }
  std::string form = IcuForm(character);
  if (form == character) {
    kind_[c] = kSelfKind;
    return slot = kSelf;
  }
  kind_[c] = kOtherKind;
  forms_.push_back(std::move(form));
  return slot = static_cast<std::uint32_t>(forms_.size());
}

void CaselessText::Fold(Output& out, std::size_t from, std::size_t to) {
  const std::string_view text = out.text;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  if (bmp_.empty()) Info(0x80);  // makes the tables
  const std::uint8_t* kinds = kind_.data();
  const std::uint8_t* classes = class_.data();
  std::size_t i = from;
  std::size_t starter = kNone;  // the character the marks that follow would join
  std::uint8_t lastClass = 0;   // the combining class of the last mark after it
  // Most characters of most pages stay as they are: a character that is its own form,
  // or a mark that composes with nothing and keeps the canonical order, costs a
  // decoding and a look-up in a table of a byte a character. The rest goes through
  // Info (a character not met before) and Segment.
  while (i < to) {
    // The common case first, in a loop of its own: characters of two and three bytes
    // that are their own form, while four bytes are left to look at. It reads the bytes
    // in place rather than through DecodeUtf8, taking only lead bytes whose sequences
    // cannot be overlong or surrogates, so that one look-up in the table of kinds
    // settles a character; everything else leaves it for DecodeUtf8 below.
    while (i + 4 <= to) {
      const unsigned b0 = bytes[i];
      const unsigned b1 = bytes[i + 1];
      if (b0 - 0xE1u <= 0x0Bu) {  // three bytes that cannot be a surrogate or overlong
        const unsigned b2 = bytes[i + 2];
        if (((b1 ^ 0x80u) | (b2 ^ 0x80u)) >= 0x40u) break;
        if (kinds[(b0 & 0x0Fu) << 12 | (b1 & 0x3Fu) << 6 | (b2 & 0x3Fu)] != kSelfKind) break;
        starter = i;
        i += 3;
      } else if (b0 - 0xC2u <= 0x1Du) {  // two bytes
        if ((b1 ^ 0x80u) >= 0x40u || kinds[(b0 & 0x1Fu) << 6 | (b1 & 0x3Fu)] != kSelfKind) break;
        starter = i;
        i += 2;
      } else {
        break;
      }
      lastClass = 0;
    }
    if (i >= to) break;
    const unsigned char lead = bytes[i];
    if (lead < 0x80) {
      i = NextNonAscii(text, i + 1, to);
      starter = i - 1;
      lastClass = 0;
      continue;
    }
    const Utf8Character at = DecodeUtf8(text, i, to);
    if (at.length == 0) {  // not UTF-8: the byte stays as it is, and nothing joins it
      starter = kNone;
      lastClass = 0;
      ++i;
      continue;
    }
    const char32_t c = at.c;
    const std::size_t length = at.length;
    std::uint8_t kind = c < 0x10000 ? kinds[c] : kOtherKind;
    if (kind == kUnknownKind) {
      Info(c);
      kind = kinds[c];
    }
    if (kind == kSelfKind) {
      starter = i;
      lastClass = 0;
      i += length;
      continue;
    }
    if (kind == kInertKind) {
      const std::uint8_t cls = classes[c];
      if (cls == 0 || cls >= lastClass) {
        lastClass = cls;
        i += length;
        continue;
      }
    }
    const std::uint32_t info = c < 0x10000 ? bmp_[c] : JoinsBefore(c) ? kJoins : 0;
    i = Segment(out, info == kJoins && starter != kNone ? starter : i, i + length, to,
                info != kJoins && info != 0 ? info : 0);
    starter = kNone;
    lastClass = 0;
  }
}

std::size_t CaselessText::Segment(Output& out, std::size_t start, std::size_t end, std::size_t to, std::uint32_t single) {
  // A segment: its first character and every character after it that joins it.
  const std::string_view text = out.text;
  while (end < to) {
    const Utf8Character next = DecodeUtf8(text, end, to);
    if (next.length == 0 || !(next.c < 0x10000 ? Info(next.c) == kJoins : JoinsBefore(next.c))) break;
    end += next.length;
    single = 0;
  }
  if (single != 0) {
    // A character whose form is one character of as many bytes (the capitals of most
    // alphabets) keeps every offset, so it needs no piece.
    const std::string& form = forms_[single - 1];
    const std::size_t length = Utf8LeadLength(static_cast<unsigned char>(form[0]));
    Replace(out, start, end, form, form.size() != end - start || length != form.size());
  } else if (const std::string* form = SegmentForm(text.substr(start, end - start))) {
    Replace(out, start, end, *form, true);
  }
  return end;
}

const std::string* CaselessText::SegmentForm(std::string_view segment) {
  auto it = segments_.find(segment);
  if (it == segments_.end()) {
    if (segments_.size() >= kCachedSegments) segments_.clear();
    std::string form = IcuForm(segment);
    const bool same = form == segment;
    it = segments_.emplace(std::string(segment), CachedForm{same, same ? std::string() : std::move(form)}).first;
  }
  return it->second.same ? nullptr : &it->second.form;
}

}  // namespace quillmere
