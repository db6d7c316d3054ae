#pragma once
// Text in the encodings pages declare, through ICU's own whole-string conversions, for
// tests of pages in other encodings than UTF-8. Names are the Encoding Standard's.

#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <memory>
#include <string>
#include <string_view>

namespace quillmere::support {

// ICU's converter for an encoding as a browser reads it.
inline const char* IcuConverterName(std::string_view encoding) {
  if (encoding == "GBK" || encoding == "gb18030") return "gb18030";
  if (encoding == "Big5") return "Big5-HKSCS";
  if (encoding == "Shift_JIS") return "windows-31j";
  if (encoding == "EUC-KR") return "windows-949";
  static thread_local std::string name;
  name = std::string(encoding);
  return name.c_str();
}

// `utf8` in `encoding`; characters the encoding cannot write are left out.
inline std::string Encoded(std::string_view utf8, std::string_view encoding) {
  UErrorCode error = U_ZERO_ERROR;
  std::unique_ptr<UConverter, void (*)(UConverter*)> converter(ucnv_open(IcuConverterName(encoding), &error),
                                                                ucnv_close);
  ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_SKIP, nullptr, nullptr, nullptr, &error);
  const icu::UnicodeString text =
      icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<std::int32_t>(utf8.size())));
  std::string out(static_cast<std::size_t>(text.length()) * 4 + 16, '\0');
  const std::int32_t length = ucnv_fromUChars(converter.get(), out.data(), static_cast<std::int32_t>(out.size()),
                                              text.getBuffer(), text.length(), &error);
  out.resize(static_cast<std::size_t>(length));
  return out;
}

// `bytes` read in `encoding`, as UTF-8.
inline std::string Decoded(const std::string& bytes, std::string_view encoding) {
  const icu::UnicodeString text(bytes.data(), static_cast<std::int32_t>(bytes.size()), IcuConverterName(encoding));
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace quillmere::support
