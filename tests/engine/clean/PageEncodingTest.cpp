// The encoding a page declares, as a browser's prescan finds it, and labels as the
// Encoding Standard resolves them.

#include "engine/clean/PageEncoding.h"

#include <gtest/gtest.h>

#include <string>

namespace quillmere {
namespace {

using Source = PageEncoding::Source;

// Each row pairs a page with both the encoding name and the way it was found, since the name alone
// cannot tell a declared UTF-8 from the fallback. A page with no declaration and one with
// charset=utf-16 both give "UTF-8", the first with kNone and the second with kDeclaration.
TEST(PageEncodingTest, DeclarationsAsABrowserFindsThem) {
  // Longer than the 1024 bytes that a browser's prescan reads, so the meta tag placed after it
  // begins out of reach and the page counts as undeclared.
  const std::string padding(1100, ' ');
  const struct {
    std::string page;
    std::string_view name;
    Source source;
  } cases[] = {
      {"<p>no declaration", "UTF-8", Source::kNone},
      {"", "UTF-8", Source::kNone},
      // A byte order mark wins over any declaration.
      {"\xEF\xBB\xBF<meta charset=shift_jis>", "UTF-8", Source::kByteOrderMark},
      {"\xFF\xFE<\0m\0", "UTF-16LE", Source::kByteOrderMark},
      {"\xFE\xFF\0<\0m", "UTF-16BE", Source::kByteOrderMark},
      {"<meta charset=Shift_JIS>", "Shift_JIS", Source::kDeclaration},
      {"<META CHARSET='EUC-JP'/>", "EUC-JP", Source::kDeclaration},
      {"<meta\tcharset = \" windows-1251 \">", "windows-1251", Source::kDeclaration},
      {"<meta/charset=koi8-r>", "KOI8-R", Source::kDeclaration},
      {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">", "GBK", Source::kDeclaration},
      {"<meta content='text/html;charset=\"big5\"' http-equiv=content-type>", "Big5", Source::kDeclaration},
      {"<meta content=\"text/html; charset=euc-kr\">", "UTF-8", Source::kNone},  // no http-equiv
      {"<meta http-equiv=refresh content=\"charset=euc-kr\">", "UTF-8", Source::kNone},
      {"<meta charset=latin1>", "windows-1252", Source::kDeclaration},
      {"<meta charset=us-ascii>", "windows-1252", Source::kDeclaration},
      {"<meta charset=x-user-defined>", "windows-1252", Source::kDeclaration},
      // A page cannot declare itself UTF-16: its bytes hold the declaration as ASCII.
      {"<meta charset=utf-16>", "UTF-8", Source::kDeclaration},
      {"<meta charset=iso-8859-15><meta charset=koi8-r>", "ISO-8859-15", Source::kDeclaration},
      {"<meta charset=nonsense><meta charset=koi8-r>", "KOI8-R", Source::kDeclaration},
      {"<meta charset=koi8-r charset=gbk>", "KOI8-R", Source::kDeclaration},
      // What is not markup to a browser declares nothing.
      {"<!-- <meta charset=koi8-r> --><meta charset=gbk>", "GBK", Source::kDeclaration},
      {"<!--><meta charset=gbk>", "GBK", Source::kDeclaration},
      {"<div title='<meta charset=koi8-r>'><meta charset=gbk>", "GBK", Source::kDeclaration},
      {"<!DOCTYPE html><?php x ?><meta charset=euc-jp>", "EUC-JP", Source::kDeclaration},
      {"<metal charset=koi8-r>", "UTF-8", Source::kNone},
      {padding + "<meta charset=koi8-r>", "UTF-8", Source::kNone},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?><p>", "ISO-8859-2", Source::kDeclaration},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?><meta charset=koi8-r>", "KOI8-R", Source::kDeclaration},
      {"<meta charset=iso-2022-jp>", "ISO-2022-JP", Source::kDeclaration},
      {"<meta charset=hz-gb-2312>", "replacement", Source::kDeclaration},
  };
  // EXPECT rather than ASSERT, so one failing row does not hide the rows after it; the page is
  // printed with each failure because the rows have no names.
  for (const auto& c : cases) {
    const PageEncoding encoding = DetectPageEncoding(c.page);
    EXPECT_EQ(encoding.name, c.name) << c.page;
    EXPECT_EQ(encoding.source, c.source) << c.page;
  }
  // The end is the offset just past the declaration's closing ">". Here "<p>" takes 3 bytes and
  // the meta tag 18, so it is 21, the index of "x".
  EXPECT_EQ(DetectPageEncoding("<p><meta charset=gbk>x").declarationEnd, 21u);
  // For an XML declaration the end lies past "?>": 20 bytes up to the closing quote, then 2 more,
  // gives 22.
  EXPECT_EQ(DetectPageEncoding("<?xml encoding='gbk'?>x").declarationEnd, 22u);
}

// These go to the label lookup directly, without a page around them, so its answers can differ
// from what a page gets.
TEST(PageEncodingTest, Labels) {
  // Blanks and line ends around a label are dropped and its case is ignored before the lookup.
  EXPECT_EQ(EncodingForLabel(" Shift-JIS\n"), "Shift_JIS");
  EXPECT_EQ(EncodingForLabel("ISO_8859-1:1987"), "windows-1252");
  EXPECT_EQ(EncodingForLabel("iso-8859-9"), "windows-1254");
  EXPECT_EQ(EncodingForLabel("tis-620"), "windows-874");
  // The lookup itself does answer with UTF-16; replacing it by UTF-8 belongs to meta declarations
  // in pages alone.
  EXPECT_EQ(EncodingForLabel("csunicode"), "UTF-16LE");
  EXPECT_EQ(EncodingForLabel("unicode-1-1-utf-8"), "UTF-8");
  // An unknown label gives an empty name, not a default. In the page table, charset=nonsense is
  // likewise passed over, and the next meta tag decides.
  EXPECT_EQ(EncodingForLabel("utf-7"), "");
  EXPECT_EQ(EncodingForLabel(""), "");
}

}  // namespace
}  // namespace quillmere
