#include "engine/clean/EncodedPage.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "engine/base/Growth.h"
#include "engine/base/Text.h"
#include "engine/base/Utf8.h"

namespace quillmere {
namespace {

constexpr char32_t kNotValid = 0xFFFFFFFF;
constexpr char32_t kReplacement = 0xFFFD;
// Bytes a multi-byte page is converted in at a time (the text takes what it takes).
constexpr std::size_t kChunk = 1 << 16;

// ICU's converter for an Encoding Standard name. The Encoding Standard's GBK is read
// with the GB18030 decoder, its Big5 is Big5-HKSCS, its Shift_JIS and EUC-KR are the
// Windows code pages 932 and 949.
const char* IcuName(std::string_view name) {
  if (name == "GBK" || name == "gb18030") return "gb18030";
  if (name == "Big5") return "Big5-HKSCS";
  if (name == "Shift_JIS") return "windows-31j";
  if (name == "EUC-KR") return "windows-949";
  if (name == "ISO-8859-8-I") return "ISO-8859-8";
  return nullptr;  // the name itself
}

// A byte after which no character of a multi-byte encoding continues: below "@" (where
// the second bytes of Shift_JIS, Big5, GBK and EUC begin) and not a digit (GB18030's
// four-byte characters hold digits). A converter is in its first state after one.
bool EndsEveryCharacter(unsigned char b) { return b < 0x40 && (b < '0' || b > '9'); }

// The control characters some of ICU's tables read differently from their byte.
bool IsSwappedControl(int b) { return b == 0x1A || b == 0x1C || b == 0x7F; }

std::size_t Utf8Length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

bool AllAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Bytes that are not valid in the encoding read as one U+FFFD per invalid sequence, as
// in a browser; `context` is the page's flag for them.
void OnInvalidBytes(const void* context, UConverterToUnicodeArgs* args, const char*, int32_t,
                    UConverterCallbackReason reason, UErrorCode* error) {
  if (reason != UCNV_UNASSIGNED && reason != UCNV_ILLEGAL && reason != UCNV_IRREGULAR) return;
  *static_cast<bool*>(const_cast<void*>(context)) = true;
  *error = U_ZERO_ERROR;
  static const UChar kMark = 0xFFFD;
  ucnv_cbToUWriteUChars(args, &kMark, 1, 0, error);
}

}  // namespace

struct EncodedPage::Converter {
  ~Converter() {
    if (icu != nullptr) ucnv_close(icu);
  }
  std::string name;
  UConverter* icu = nullptr;
  bool usable = false;
  bool singleByte = false;
  bool wide = false;  // UTF-16
  bool bigEndian = false;
  std::array<char32_t, 256> table{};  // single-byte: each byte's character, or kNotValid
};

EncodedPage::EncodedPage() = default;
EncodedPage::~EncodedPage() = default;

bool EncodedPage::Open(std::string_view encoding) {
  if (current_ != nullptr && current_->name == encoding) return current_->usable;
  for (const auto& converter : converters_) {
    if (converter->name == encoding) {
      current_ = converter.get();
      return current_->usable;
    }
  }
  auto converter = std::make_unique<Converter>();
  converter->name = std::string(encoding);
  current_ = converter.get();
  converters_.push_back(std::move(converter));
  Converter& c = *current_;
  if (encoding == "UTF-8" || encoding == "ISO-2022-JP" || encoding == "replacement") return false;
  const std::string name(encoding);
  const char* icuName = IcuName(encoding);
  UErrorCode error = U_ZERO_ERROR;
  c.icu = ucnv_open(icuName != nullptr ? icuName : name.c_str(), &error);
  if (U_FAILURE(error) || c.icu == nullptr) return false;
  ucnv_setFromUCallBack(c.icu, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
  ucnv_setToUCallBack(c.icu, OnInvalidBytes, &invalid_, nullptr, nullptr, &error);
  if (U_FAILURE(error)) return false;
  c.wide = encoding == "UTF-16LE" || encoding == "UTF-16BE";
  c.bigEndian = encoding == "UTF-16BE";
  c.singleByte = !c.wide && ucnv_getMaxCharSize(c.icu) == 1;
  if (c.singleByte) {
    for (int b = 0; b < 256; ++b) {
      const char byte = static_cast<char>(b);
      const char* source = &byte;
      UChar units[4];
      UChar* target = units;
      invalid_ = false;
      ucnv_reset(c.icu);
      ucnv_toUnicode(c.icu, &target, units + 4, &source, &byte + 1, nullptr, true, &error);
      c.table[b] = U_FAILURE(error) || invalid_ || target - units != 1 ? kNotValid : units[0];
      error = U_ZERO_ERROR;
    }
    invalid_ = false;
  }
  if (c.singleByte) {
    // An ASCII byte is its ASCII character, as the Encoding Standard has it (ICU's IBM
    // tables swap three control characters).
    for (int b = 0; b < 0x80; ++b) c.table[b] = static_cast<char32_t>(b);
  }
  if (!c.wide) {
    // Markup is ASCII and is inserted as ASCII bytes: the encoding must read each ASCII
    // byte as a character of its own, and (but for the control characters ICU's IBM
    // tables swap, which the page reads as themselves) as that character.
    std::string ascii(128, '\0');
    for (int b = 0; b < 128; ++b) ascii[b] = static_cast<char>(b);
    wide_.resize(256);
    UChar* target = reinterpret_cast<UChar*>(wide_.data());
    const char* source = ascii.data();
    ucnv_reset(c.icu);
    invalid_ = false;
    ucnv_toUnicode(c.icu, &target, target + wide_.size(), &source, ascii.data() + ascii.size(), nullptr, true, &error);
    bool same = U_SUCCESS(error) && !invalid_ && target - reinterpret_cast<UChar*>(wide_.data()) == 128;
    for (int b = 0; same && b < 128; ++b) same = wide_[b] == static_cast<char16_t>(b) || IsSwappedControl(b);
    invalid_ = false;
    ucnv_reset(c.icu);
    if (!same) return false;
  }
  c.usable = true;
  return true;
}

bool EncodedPage::CanLink(std::string_view encoding) { return Open(encoding); }

void EncodedPage::AddCharacters(std::size_t pageLength, std::size_t textLength, std::size_t count,
                                std::size_t room) {
  while (count > UINT32_MAX) {
    AddCharacters(pageLength, textLength, UINT32_MAX, room);
    count -= UINT32_MAX;
  }
  // A run of bytes that gives no text (never seen from ICU's converters, but possible)
  // is kept in pieces a segment can count.
  while (pageLength > UINT16_MAX) {
    AddCharacters(UINT16_MAX, 0, 1, room);
    pageLength -= UINT16_MAX;
  }
  if (!segments_.empty()) {
    Segment& last = segments_.back();
    if (last.pageLength == pageLength && last.textLength == textLength && last.count <= UINT32_MAX - count &&
        textLength != 0) {
      last.count += count;
      textAt_ += textLength * count;
      pageAt_ += pageLength * count;
      return;
    }
  }
  ReserveItemsWithin(segments_, segments_.size() + 1, RoomLeft(room, text_.capacity()));
  segments_.push_back({textAt_, pageAt_, static_cast<std::uint32_t>(count), static_cast<std::uint16_t>(textLength),
                       static_cast<std::uint16_t>(pageLength)});
  textAt_ += textLength * count;
  pageAt_ += pageLength * count;
}

bool EncodedPage::Read(std::string_view page, std::string_view encoding, std::size_t room) {
  text_.clear();
  segments_.clear();
  textAt_ = 0;
  pageAt_ = 0;
  invalid_ = false;
  if (!Open(encoding)) return false;
  try {
    if (current_->singleByte) {
      ReadSingleBytes(page, room);
    } else {
      ReadMultiBytes(page, room);
    }
  } catch (...) {
    text_ = {};
    segments_ = {};
    throw;
  }
  return true;
}

void EncodedPage::ReadSingleBytes(std::string_view page, std::size_t room) {
  const std::array<char32_t, 256>& table = current_->table;
  std::size_t i = 0;
  while (i < page.size()) {
    std::size_t ascii = i;
    while (ascii < page.size() && static_cast<unsigned char>(page[ascii]) < 0x80) ++ascii;
    if (ascii > i) {
      ReserveWithin(text_, text_.size() + (ascii - i), RoomLeft(room, StorageBytes(segments_)));
      text_.append(page.substr(i, ascii - i));
      AddCharacters(1, 1, ascii - i, room);
      i = ascii;
      continue;
    }
    char32_t c = table[static_cast<unsigned char>(page[i])];
    if (c == kNotValid) {
      c = kReplacement;
      invalid_ = true;
    }
    ReserveWithin(text_, text_.size() + 4, RoomLeft(room, StorageBytes(segments_)));
    AppendUtf8(text_, c);
    AddCharacters(1, Utf8Length(c), 1, room);
    ++i;
  }
}

void EncodedPage::ReadMultiBytes(std::string_view page, std::size_t room) {
  Converter& c = *current_;
  ucnv_reset(c.icu);
  std::size_t start = 0;
  while (start < page.size()) {
    // A chunk ends where no character goes on, so that the converter holds nothing back
    // and every unit it gives knows the bytes it came from.
    std::size_t end = std::min(page.size(), start + kChunk);
    if (c.wide) {
      end = start + ((end - start) & ~std::size_t{1});
      if (end < page.size() && end >= start + 2) {
        const std::size_t high = c.bigEndian ? end - 2 : end - 1;
        if ((static_cast<unsigned char>(page[high]) & 0xFC) == 0xD8 && end >= start + 4) end -= 2;
      }
      if (end == start) end = page.size();
    } else {
      while (end < page.size() && !EndsEveryCharacter(static_cast<unsigned char>(page[end - 1]))) ++end;
    }
    const std::size_t length = end - start;
    const std::size_t units = 2 * length + 16;
    // The units, their offsets and the text they make must fit beside what is kept.
    if (units * (sizeof(UChar) + sizeof(std::int32_t)) > RoomLeft(room, text_.capacity() + StorageBytes(segments_))) {
      throw std::bad_alloc();
    }
    wide_.resize(units);
    offsets_.resize(units);
    UChar* const first = reinterpret_cast<UChar*>(wide_.data());
    UChar* target = first;
    const char* source = page.data() + start;
    UErrorCode error = U_ZERO_ERROR;
    ucnv_toUnicode(c.icu, &target, first + units, &source, page.data() + end, offsets_.data(), end == page.size(),
                   &error);
    if (U_FAILURE(error)) throw std::bad_alloc();  // the buffer holds every unit a chunk can give
    const std::size_t count = static_cast<std::size_t>(target - first);
    // Units with one offset came from one character of the page (a surrogate pair, or
    // the few characters that read as two code points). Bytes that gave no unit go with
    // the character before them (or, at the start of a chunk, the one after).
    const auto pageOf = [&](std::size_t unit) {
      return offsets_[unit] < 0 ? pageAt_ : start + static_cast<std::size_t>(offsets_[unit]);
    };
    std::size_t u = 0;
    while (u < count) {
      const std::size_t at = std::max(pageOf(u), pageAt_);
      std::size_t textLength = 0;
      do {
        char32_t cp = first[u];
        // A character that starts with an ASCII byte is that character (see Open).
        if (!c.wide && offsets_[u] >= 0) {
          const unsigned char lead = static_cast<unsigned char>(page[start + static_cast<std::size_t>(offsets_[u])]);
          if (lead < 0x80) cp = lead;
        }
        if (cp >= 0xD800 && cp <= 0xDBFF && u + 1 < count && first[u + 1] >= 0xDC00 && first[u + 1] <= 0xDFFF) {
          cp = 0x10000 + ((cp - 0xD800) << 10) + (first[u + 1] - 0xDC00);
          ++u;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
          cp = kReplacement;
        }
        ++u;
        ReserveWithin(text_, text_.size() + 4, RoomLeft(room, StorageBytes(segments_)));
        AppendUtf8(text_, cp);
        textLength += Utf8Length(cp);
      } while (u < count && pageOf(u) <= at);
      if (textLength > UINT16_MAX) throw std::bad_alloc();  // no character of any encoding reads as this much
      AddCharacters((u < count ? pageOf(u) : end) - pageAt_, textLength, 1, room);
    }
    if (pageAt_ < end) AddCharacters(end - pageAt_, 0, 1, room);
    start = end;
  }
}

std::size_t EncodedPage::PageOffset(std::size_t at) const {
  if (at >= textAt_) return at == textAt_ ? pageAt_ : kInside;
  const auto after = std::upper_bound(segments_.begin(), segments_.end(), at,
                                      [](std::size_t a, const Segment& s) { return a < s.text; });
  if (after == segments_.begin()) return kInside;
  const Segment& s = *(after - 1);
  if (s.textLength == 0) return at == s.text ? s.page : kInside;
  const std::size_t into = at - s.text;
  if (into % s.textLength != 0) return kInside;
  return s.page + into / s.textLength * s.pageLength;
}

std::size_t EncodedPage::TextOffset(std::size_t at) const {
  if (at >= pageAt_) return at == pageAt_ ? textAt_ : kInside;
  const auto after = std::upper_bound(segments_.begin(), segments_.end(), at,
                                      [](std::size_t a, const Segment& s) { return a < s.page; });
  if (after == segments_.begin()) return kInside;
  const Segment& s = *(after - 1);
  const std::size_t into = at - s.page;
  if (into % s.pageLength != 0) return kInside;
  return s.text + into / s.pageLength * s.textLength;
}

bool EncodedPage::ToUtf16(std::string_view text) {
  wide_.resize(text.size() + 1);
  std::int32_t length = 0;
  UErrorCode error = U_ZERO_ERROR;
  u_strFromUTF8(reinterpret_cast<UChar*>(wide_.data()), static_cast<std::int32_t>(wide_.size()), &length, text.data(),
                static_cast<std::int32_t>(text.size()), &error);
  if (U_FAILURE(error)) return false;
  wide_.resize(static_cast<std::size_t>(length));
  return true;
}

bool EncodedPage::CanWrite(std::string_view text) {
  if (AllAscii(text)) return true;
  if (!ToUtf16(text)) return false;
  if (current_->wide) return true;
  narrow_.resize(4 * wide_.size() + 16);
  UErrorCode error = U_ZERO_ERROR;
  ucnv_fromUChars(current_->icu, narrow_.data(), static_cast<std::int32_t>(narrow_.size()),
                  reinterpret_cast<const UChar*>(wide_.data()), static_cast<std::int32_t>(wide_.size()), &error);
  return U_SUCCESS(error) || error == U_STRING_NOT_TERMINATED_WARNING;
}

void EncodedPage::Append(std::string_view text, std::string& out) {
  const Converter& c = *current_;
  if (!c.wide && AllAscii(text)) {
    out.append(text);
    return;
  }
  if (!ToUtf16(text)) return;
  if (c.wide) {
    for (const char16_t unit : wide_) {
      const char high = static_cast<char>(unit >> 8);
      const char low = static_cast<char>(unit & 0xFF);
      out += c.bigEndian ? high : low;
      out += c.bigEndian ? low : high;
    }
    return;
  }
  narrow_.resize(4 * wide_.size() + 16);
  UErrorCode error = U_ZERO_ERROR;
  const std::int32_t length =
      ucnv_fromUChars(c.icu, narrow_.data(), static_cast<std::int32_t>(narrow_.size()),
                      reinterpret_cast<const UChar*>(wide_.data()), static_cast<std::int32_t>(wide_.size()), &error);
  if (U_FAILURE(error)) return;
  out.append(narrow_.data(), static_cast<std::size_t>(length));
}

void EncodedPage::AppendAddress(std::string_view address, std::string& out) {
  if (CanWrite(address)) {
    Append(address, out);
    return;
  }
  std::size_t i = 0;
  while (i < address.size()) {
    const std::size_t length = std::min(Utf8LeadLength(static_cast<unsigned char>(address[i])), address.size() - i);
    const std::string_view character = address.substr(i, length);
    Append(CanWrite(character) ? character : std::string_view(PercentEncoded(character)), out);
    i += length;
  }
}

std::string PercentEncoded(std::string_view address) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(address.size());
  for (const char c : address) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out += c;
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    }
  }
  return out;
}

}  // namespace quillmere
