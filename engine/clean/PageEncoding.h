#pragma once
// The encoding a browser reads a page in, told from the page's own bytes: a byte order
// mark; else the first <meta charset="..."> or <meta http-equiv="Content-Type"
// content="...; charset=..."> in its first 1024 bytes, found the way an HTML5 parser's
// prescan finds it, or failing that the encoding of an XML declaration at its start;
// else none, and the page is read as UTF-8. Labels resolve as the Encoding Standard
// resolves them ("latin1" and "us-ascii" are windows-1252, "gb2312" is GBK).

#include <cstddef>
#include <string_view>

namespace quillmere {

struct PageEncoding {
  enum class Source {
    kNone,           // nothing declared: UTF-8
    kByteOrderMark,  // UTF-8, UTF-16LE or UTF-16BE by the page's first bytes
    kDeclaration,    // a <meta> or an XML declaration
  };
  Source source = Source::kNone;
  // The Encoding Standard's name: "UTF-8", "Shift_JIS", "windows-1252", "GBK", ...
  std::string_view name = "UTF-8";
  // kDeclaration: one past the ">" of the tag that declares it. Bytes inserted before it
  // could push the declaration out of the bytes a browser looks at.
  std::size_t declarationEnd = 0;

  bool IsUtf8() const { return name == "UTF-8"; }
};

// How many bytes a browser looks at for a declaration.
inline constexpr std::size_t kEncodingScanBytes = 1024;

PageEncoding DetectPageEncoding(std::string_view page);

// The encoding's name for `label` (blanks around it and the case of ASCII letters do not
// count), or an empty view when no encoding has that label.
std::string_view EncodingForLabel(std::string_view label);

}  // namespace quillmere
