/*
 * Tells a page's encoding from its bytes in a fixed order of precedence: a byte order mark, then
 * the prescan of the leading bytes for a <meta>, then an XML declaration. Both declaration readers
 * hand the label they find to EncodingForLabel, which looks it up in a sorted table, and pass the
 * result through AsDeclared. An empty name means nothing was found at each step, and the next
 * source is then tried. The names returned are views of string literals, so they outlive the page
 * and the scratch strings used while parsing.
 */
#include "engine/clean/PageEncoding.h"

#include <algorithm>
#include <array>
#include <string>
#include <tuple>
#include <utility>

#include "engine/base/Text.h"

namespace quillmere {
namespace {

// One row of the lookup table. Labels must be lower-case and stay in ascending byte order, because
// EncodingForLabel searches by halves: "iso_8859-15" stands before "iso_8859-1:1987" since '5'
// sorts below ':'. A row out of order can make itself or other labels unfindable.
struct Label {
  std::string_view label;
  std::string_view name;
};

// Every label of the Encoding Standard with the encoding it names, in label order.
constexpr Label kLabels[] = {
    {"866", "IBM866"},
    {"ansi_x3.4-1968", "windows-1252"},
    {"arabic", "ISO-8859-6"},
    {"ascii", "windows-1252"},
    {"asmo-708", "ISO-8859-6"},
    {"big5", "Big5"},
    {"big5-hkscs", "Big5"},
    {"chinese", "GBK"},
    {"cn-big5", "Big5"},
    {"cp1250", "windows-1250"},
    {"cp1251", "windows-1251"},
    {"cp1252", "windows-1252"},
    {"cp1253", "windows-1253"},
    {"cp1254", "windows-1254"},
    {"cp1255", "windows-1255"},
    {"cp1256", "windows-1256"},
    {"cp1257", "windows-1257"},
    {"cp1258", "windows-1258"},
    {"cp819", "windows-1252"},
    {"cp866", "IBM866"},
    {"csbig5", "Big5"},
    {"cseuckr", "EUC-KR"},
    {"cseucpkdfmtjapanese", "EUC-JP"},
    {"csgb2312", "GBK"},
    {"csibm866", "IBM866"},
    {"csiso2022jp", "ISO-2022-JP"},
    {"csiso2022kr", "replacement"},
    {"csiso58gb231280", "GBK"},
    {"csiso88596e", "ISO-8859-6"},
    {"csiso88596i", "ISO-8859-6"},
    {"csiso88598e", "ISO-8859-8"},
    {"csiso88598i", "ISO-8859-8-I"},
    {"csisolatin1", "windows-1252"},
    {"csisolatin2", "ISO-8859-2"},
    {"csisolatin3", "ISO-8859-3"},
    {"csisolatin4", "ISO-8859-4"},
    {"csisolatin5", "windows-1254"},
    {"csisolatin6", "ISO-8859-10"},
    {"csisolatin9", "ISO-8859-15"},
    {"csisolatinarabic", "ISO-8859-6"},
    {"csisolatincyrillic", "ISO-8859-5"},
    {"csisolatingreek", "ISO-8859-7"},
    {"csisolatinhebrew", "ISO-8859-8"},
    {"cskoi8r", "KOI8-R"},
    {"csksc56011987", "EUC-KR"},
    {"csmacintosh", "macintosh"},
    {"csshiftjis", "Shift_JIS"},
    {"csunicode", "UTF-16LE"},
    {"cyrillic", "ISO-8859-5"},
    {"dos-874", "windows-874"},
    {"ecma-114", "ISO-8859-6"},
    {"ecma-118", "ISO-8859-7"},
    {"elot_928", "ISO-8859-7"},
    {"euc-jp", "EUC-JP"},
    {"euc-kr", "EUC-KR"},
    {"gb18030", "gb18030"},
    {"gb2312", "GBK"},
    {"gb_2312", "GBK"},
    {"gb_2312-80", "GBK"},
    {"gbk", "GBK"},
    {"greek", "ISO-8859-7"},
    {"greek8", "ISO-8859-7"},
    {"hebrew", "ISO-8859-8"},
    {"hz-gb-2312", "replacement"},
    {"ibm819", "windows-1252"},
    {"ibm866", "IBM866"},
    {"iso-10646-ucs-2", "UTF-16LE"},
    {"iso-2022-cn", "replacement"},
    {"iso-2022-cn-ext", "replacement"},
    {"iso-2022-jp", "ISO-2022-JP"},
    {"iso-2022-kr", "replacement"},
    {"iso-8859-1", "windows-1252"},
    {"iso-8859-10", "ISO-8859-10"},
    {"iso-8859-11", "windows-874"},
    {"iso-8859-13", "ISO-8859-13"},
    {"iso-8859-14", "ISO-8859-14"},
    {"iso-8859-15", "ISO-8859-15"},
    {"iso-8859-16", "ISO-8859-16"},
    {"iso-8859-2", "ISO-8859-2"},
    {"iso-8859-3", "ISO-8859-3"},
    {"iso-8859-4", "ISO-8859-4"},
    {"iso-8859-5", "ISO-8859-5"},
    {"iso-8859-6", "ISO-8859-6"},
    {"iso-8859-6-e", "ISO-8859-6"},
    {"iso-8859-6-i", "ISO-8859-6"},
    {"iso-8859-7", "ISO-8859-7"},
    {"iso-8859-8", "ISO-8859-8"},
    {"iso-8859-8-e", "ISO-8859-8"},
    {"iso-8859-8-i", "ISO-8859-8-I"},
    {"iso-8859-9", "windows-1254"},
    {"iso-ir-100", "windows-1252"},
    {"iso-ir-101", "ISO-8859-2"},
    {"iso-ir-109", "ISO-8859-3"},
    {"iso-ir-110", "ISO-8859-4"},
    {"iso-ir-126", "ISO-8859-7"},
    {"iso-ir-127", "ISO-8859-6"},
    {"iso-ir-138", "ISO-8859-8"},
    {"iso-ir-144", "ISO-8859-5"},
    {"iso-ir-148", "windows-1254"},
    {"iso-ir-149", "EUC-KR"},
    {"iso-ir-157", "ISO-8859-10"},
    {"iso-ir-58", "GBK"},
    {"iso8859-1", "windows-1252"},
    {"iso8859-10", "ISO-8859-10"},
    {"iso8859-11", "windows-874"},
    {"iso8859-13", "ISO-8859-13"},
    {"iso8859-14", "ISO-8859-14"},
    {"iso8859-15", "ISO-8859-15"},
    {"iso8859-2", "ISO-8859-2"},
    {"iso8859-3", "ISO-8859-3"},
    {"iso8859-4", "ISO-8859-4"},
    {"iso8859-5", "ISO-8859-5"},
    {"iso8859-6", "ISO-8859-6"},
    {"iso8859-7", "ISO-8859-7"},
    {"iso8859-8", "ISO-8859-8"},
    {"iso8859-9", "windows-1254"},
    {"iso88591", "windows-1252"},
    {"iso885910", "ISO-8859-10"},
    {"iso885911", "windows-874"},
    {"iso885913", "ISO-8859-13"},
    {"iso885914", "ISO-8859-14"},
    {"iso885915", "ISO-8859-15"},
    {"iso88592", "ISO-8859-2"},
    {"iso88593", "ISO-8859-3"},
    {"iso88594", "ISO-8859-4"},
    {"iso88595", "ISO-8859-5"},
    {"iso88596", "ISO-8859-6"},
    {"iso88597", "ISO-8859-7"},
    {"iso88598", "ISO-8859-8"},
    {"iso88599", "windows-1254"},
    {"iso_8859-1", "windows-1252"},
    {"iso_8859-15", "ISO-8859-15"},
    {"iso_8859-1:1987", "windows-1252"},
    {"iso_8859-2", "ISO-8859-2"},
    {"iso_8859-2:1987", "ISO-8859-2"},
    {"iso_8859-3", "ISO-8859-3"},
    {"iso_8859-3:1988", "ISO-8859-3"},
    {"iso_8859-4", "ISO-8859-4"},
    {"iso_8859-4:1988", "ISO-8859-4"},
    {"iso_8859-5", "ISO-8859-5"},
    {"iso_8859-5:1988", "ISO-8859-5"},
    {"iso_8859-6", "ISO-8859-6"},
    {"iso_8859-6:1987", "ISO-8859-6"},
    {"iso_8859-7", "ISO-8859-7"},
    {"iso_8859-7:1987", "ISO-8859-7"},
    {"iso_8859-8", "ISO-8859-8"},
    {"iso_8859-8:1988", "ISO-8859-8"},
    {"iso_8859-9", "windows-1254"},
    {"iso_8859-9:1989", "windows-1254"},
    {"koi", "KOI8-R"},
    {"koi8", "KOI8-R"},
    {"koi8-r", "KOI8-R"},
    {"koi8-ru", "KOI8-U"},
    {"koi8-u", "KOI8-U"},
    {"koi8_r", "KOI8-R"},
    {"korean", "EUC-KR"},
    {"ks_c_5601-1987", "EUC-KR"},
    {"ks_c_5601-1989", "EUC-KR"},
    {"ksc5601", "EUC-KR"},
    {"ksc_5601", "EUC-KR"},
    {"l1", "windows-1252"},
    {"l2", "ISO-8859-2"},
    {"l3", "ISO-8859-3"},
    {"l4", "ISO-8859-4"},
    {"l5", "windows-1254"},
    {"l6", "ISO-8859-10"},
    {"l9", "ISO-8859-15"},
    {"latin1", "windows-1252"},
    {"latin2", "ISO-8859-2"},
    {"latin3", "ISO-8859-3"},
    {"latin4", "ISO-8859-4"},
    {"latin5", "windows-1254"},
    {"latin6", "ISO-8859-10"},
    {"logical", "ISO-8859-8-I"},
    {"mac", "macintosh"},
    {"macintosh", "macintosh"},
    {"ms932", "Shift_JIS"},
    {"ms_kanji", "Shift_JIS"},
    {"shift-jis", "Shift_JIS"},
    {"shift_jis", "Shift_JIS"},
    {"sjis", "Shift_JIS"},
    {"sun_eu_greek", "ISO-8859-7"},
    {"tis-620", "windows-874"},
    {"ucs-2", "UTF-16LE"},
    {"unicode", "UTF-16LE"},
    {"unicode-1-1-utf-8", "UTF-8"},
    {"unicode11utf8", "UTF-8"},
    {"unicode20utf8", "UTF-8"},
    {"unicodefeff", "UTF-16LE"},
    {"unicodefffe", "UTF-16BE"},
    {"us-ascii", "windows-1252"},
    {"utf-16", "UTF-16LE"},
    {"utf-16be", "UTF-16BE"},
    {"utf-16le", "UTF-16LE"},
    {"utf-8", "UTF-8"},
    {"utf8", "UTF-8"},
    {"visual", "ISO-8859-8"},
    {"windows-1250", "windows-1250"},
    {"windows-1251", "windows-1251"},
    {"windows-1252", "windows-1252"},
    {"windows-1253", "windows-1253"},
    {"windows-1254", "windows-1254"},
    {"windows-1255", "windows-1255"},
    {"windows-1256", "windows-1256"},
    {"windows-1257", "windows-1257"},
    {"windows-1258", "windows-1258"},
    {"windows-31j", "Shift_JIS"},
    {"windows-874", "windows-874"},
    {"windows-949", "EUC-KR"},
    {"x-cp1250", "windows-1250"},
    {"x-cp1251", "windows-1251"},
    {"x-cp1252", "windows-1252"},
    {"x-cp1253", "windows-1253"},
    {"x-cp1254", "windows-1254"},
    {"x-cp1255", "windows-1255"},
    {"x-cp1256", "windows-1256"},
    {"x-cp1257", "windows-1257"},
    {"x-cp1258", "windows-1258"},
    {"x-euc-jp", "EUC-JP"},
    {"x-gbk", "GBK"},
    {"x-mac-cyrillic", "x-mac-cyrillic"},
    {"x-mac-roman", "macintosh"},
    {"x-mac-ukrainian", "x-mac-cyrillic"},
    {"x-sjis", "Shift_JIS"},
    {"x-unicode20utf8", "UTF-8"},
    {"x-user-defined", "x-user-defined"},
    {"x-x-big5", "Big5"},
};

// Folds ASCII letters without regard to the locale ('A', 0x41, becomes 'a', 0x61); bytes of 0x80
// and up pass through unchanged.
constexpr char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c; }

// `word` must be given in lower case, since only `text` is folded. `at` must not exceed
// text.size(), because the subtraction is unsigned and would wrap round.
bool StartsWithNoCase(std::string_view text, std::size_t at, std::string_view word) {
  if (text.size() - at < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (Lower(text[at + i]) != word[i]) return false;
  }
  return true;
}

// A declared encoding as the page is then read: a page cannot declare itself UTF-16
// (its bytes would not have held the declaration), and x-user-defined is windows-1252.
std::string_view AsDeclared(std::string_view name) {
  // The bytes were readable as ASCII when the declaration was found, so the page is taken as UTF-8
  // instead.
  if (name == "UTF-16LE" || name == "UTF-16BE") return "UTF-8";
  if (name == "x-user-defined") return "windows-1252";
  return name;
}

// The prescan over the first kEncodingScanBytes of a page. Attribute names and values
// come out with ASCII letters lower-cased; other bytes stay as they are, since only
// ASCII can name an encoding.
class Prescan {
 public:
  // The scan window starts at the page's first byte, so offsets in b_ are offsets in the page as
  // well, and a declaration cut off by the window's end counts as absent.
  explicit Prescan(std::string_view page) : b_(page.substr(0, std::min(page.size(), kEncodingScanBytes))) {}

  // The declared encoding and the end of its <meta> tag, or an empty name.
  std::pair<std::string_view, std::size_t> Run() {
    // Each pass consumes one construct (comment, <meta>, other tag, other markup) or a single
    // byte, so at_ grows every time and the loop ends.
    while (at_ < b_.size()) {
      if (StartsWithNoCase(b_, at_, "<!--")) {
        // The first "-->" whose ">" comes after the "<" (so "<!-->" is a whole comment).
        const std::size_t end = b_.find("-->", at_ + 2);
        // A comment left open to the end of the window hides everything after it, so the scan
        // gives up.
        if (end == std::string_view::npos) break;
        at_ = end + 3;
        continue;
      }
      // The byte after "<meta" must be a blank or "/", so "<metadata" is not taken for it; that
      // and a bare "<meta>" fall through to the general tag case below.
      if (StartsWithNoCase(b_, at_, "<meta") && at_ + 5 < b_.size() && (IsHtmlSpace(b_[at_ + 5]) || b_[at_ + 5] == '/')) {
        at_ += 6;
        const std::string_view found = Meta();
        // Meta stopped at the ">", so one more is the end of the tag. Without an encoding the scan
        // goes on from that ">", and the first <meta> that gives a usable one wins.
        if (!found.empty()) return {found, at_ < b_.size() ? at_ + 1 : at_};
        continue;
      }
      // A "<" as the window's last byte has no next byte to look at and is passed over like text.
      if (b_[at_] == '<' && at_ + 1 < b_.size()) {
        const char next = b_[at_ + 1];
        const bool endTag = next == '/' && at_ + 2 < b_.size() && IsLetter(b_[at_ + 2]);
        if (IsLetter(next) || endTag) {
          // Another tag: its attributes are read (a quoted ">" does not end it) and passed over.
          while (at_ < b_.size() && !IsHtmlSpace(b_[at_]) && b_[at_] != '>') ++at_;
          std::string name;
          std::string value;
          // The attributes are thrown away; the calls are made for moving at_ to the tag's real
          // end. In <a title="<meta charset=gbk>"> the quoted text is thus never seen as a tag.
          while (Attribute(name, value)) {
          }
          // Steps over the ">". If the bytes ran out, at_ ends up one past the window, which the
          // loop condition still handles.
          ++at_;
          continue;
        }
        // Doctypes, processing instructions and odd end tags such as "</>" end at the first ">",
        // quoted or not. An XML declaration is skipped here too, so a <meta> after it is still
        // found.
        if (next == '!' || next == '/' || next == '?') {
          const std::size_t end = b_.find('>', at_ + 1);
          if (end == std::string_view::npos) break;
          at_ = end + 1;
          continue;
        }
      }
      ++at_;
    }
    return {{}, 0};
  }

 private:
  static bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

  // The attributes of a <meta> up to its ">"; the encoding they declare, or empty. On
  // return at_ points at the ">" (or the end of the bytes).
  std::string_view Meta() {
    std::array<bool, 3> seen{};  // http-equiv, content, charset: each counts once
    // An encoding taken from "content" counts only if the same tag also has
    // http-equiv="content-type". The two may come in either order, so the check waits until all
    // attributes are read.
    bool gotPragma = false;
    int needPragma = -1;  // -1: not known; 0: no; 1: yes
    std::string_view charset;
    std::string name;
    std::string value;
    while (Attribute(name, value)) {
      const std::size_t slot = name == "http-equiv" ? 0 : name == "content" ? 1 : name == "charset" ? 2 : 3;
      if (slot == 3) continue;
      // A repeated attribute is ignored, even when its first occurrence held nothing usable.
      if (seen[slot]) continue;
      seen[slot] = true;
      if (slot == 0) {
        // Value has already lower-cased the text, so "Content-Type" matches as well.
        if (value == "content-type") gotPragma = true;
      } else if (slot == 1) {
        const std::string_view found = CharsetInContent(value);
        // An encoding already taken from a charset attribute is kept, so "content" cannot replace
        // it.
        if (!found.empty() && charset.empty()) {
          charset = found;
          needPragma = 1;
        }
      } else {
        // Overrides what "content" gave and drops the need for http-equiv: with
        // content="text/html; charset=gbk" charset="utf-8" the result is UTF-8, whatever the order
        // of the two.
        charset = EncodingForLabel(value);
        needPragma = 0;
      }
    }
    // at_ at the end of the bytes means the tag never closed within the window, so whatever it
    // declared is discarded.
    if (at_ >= b_.size() || needPragma == -1 || (needPragma == 1 && !gotPragma) || charset.empty()) return {};
    return AsDeclared(charset);
  }

  // "Get an attribute": false when the tag ends (at_ at its ">") or the bytes do.
  bool Attribute(std::string& name, std::string& value) {
    // The caller's strings are reused from call to call, so they must be emptied first; an
    // attribute without a value then comes out with an empty one.
    name.clear();
    value.clear();
    while (at_ < b_.size() && (IsHtmlSpace(b_[at_]) || b_[at_] == '/')) ++at_;
    if (at_ >= b_.size() || b_[at_] == '>') return false;
    for (;; ++at_) {
      if (at_ >= b_.size()) return false;
      const char c = b_[at_];
      // A "=" ends the name only once there is one; a leading "=" becomes the name's first
      // character.
      if (c == '=' && !name.empty()) {
        ++at_;
        return Value(value);
      }
      if (IsHtmlSpace(c)) break;
      // The "/" or ">" is left unread: the next call skips the "/" or reports the tag's end at the
      // ">".
      if (c == '/' || c == '>') return true;
      name += Lower(c);
    }
    while (at_ < b_.size() && IsHtmlSpace(b_[at_])) ++at_;
    if (at_ >= b_.size()) return false;
    // After blanks, anything but "=" starts the next attribute (or ends the tag), so it stays
    // unread. This is also how "charset = gbk" is read as one attribute with its value.
    if (b_[at_] != '=') return true;
    ++at_;
    return Value(value);
  }

  // Reads the value after a "=", quoted or bare. False means the bytes ran out first, which makes
  // Meta reject the whole tag.
  bool Value(std::string& value) {
    while (at_ < b_.size() && IsHtmlSpace(b_[at_])) ++at_;
    if (at_ >= b_.size()) return false;
    const char first = b_[at_];
    if (first == '"' || first == '\'') {
      for (++at_; at_ < b_.size(); ++at_) {
        if (b_[at_] == first) {
          ++at_;
          return true;
        }
        value += Lower(b_[at_]);
      }
      return false;
    }
    // Nothing stands between "=" and ">": the value is empty, and the ">" stays for the next
    // Attribute call to end the tag on.
    if (first == '>') return true;
    for (; at_ < b_.size(); ++at_) {
      // A "/" does not end a bare value, so charset=utf-8/> gives "utf-8/", which is no label.
      if (IsHtmlSpace(b_[at_]) || b_[at_] == '>') return true;
      value += Lower(b_[at_]);
    }
    return false;
  }

  // The encoding a Content-Type value names with "charset=", or empty.
  static std::string_view CharsetInContent(std::string_view s) {
    std::size_t at = 0;
    while (true) {
      // Searching in lower case is enough because the value was folded while it was read.
      const std::size_t word = s.find("charset", at);
      if (word == std::string_view::npos) return {};
      at = word + 7;
      while (at < s.size() && IsHtmlSpace(s[at])) ++at;
      // This "charset" has no "=" after it, so the search resumes from here: in "charset
      // charset=gbk" the second one is used.
      if (at >= s.size() || s[at] != '=') continue;
      ++at;
      while (at < s.size() && IsHtmlSpace(s[at])) ++at;
      if (at >= s.size()) return {};
      if (s[at] == '"' || s[at] == '\'') {
        const std::size_t close = s.find(s[at], at + 1);
        // An opening quote without its partner makes the value useless; it is not read as a bare
        // label.
        if (close == std::string_view::npos) return {};
        return EncodingForLabel(s.substr(at + 1, close - at - 1));
      }
      // A bare label runs to the next blank or ";", so "charset=gbk; x" gives "gbk".
      std::size_t end = at;
      while (end < s.size() && !IsHtmlSpace(s[end]) && s[end] != ';') ++end;
      return EncodingForLabel(s.substr(at, end - at));
    }
  }

  std::string_view b_;
  std::size_t at_ = 0;
};

// The encoding of an XML declaration at the very start of the page, and the end of the
// declaration; an empty name when there is none.
std::pair<std::string_view, std::size_t> XmlDeclaration(std::string_view page) {
  page = page.substr(0, std::min(page.size(), kEncodingScanBytes));
  // Compared as written, and at offset 0: a blank line before the declaration or "<?XML" rules it
  // out.
  if (page.substr(0, 5) != "<?xml") return {{}, 0};
  const std::size_t close = page.find('>');
  if (close == std::string_view::npos) return {{}, 0};
  // Cutting at the first ">" keeps the searches below from picking up "encoding" or a quote from
  // the page's content.
  const std::string_view declaration = page.substr(0, close);
  std::size_t at = declaration.find("encoding");
  if (at == std::string_view::npos) return {{}, 0};
  at += 8;
  // Skips every byte up to 0x20, not just HTML blanks. The cast matters where char is signed, as
  // bytes from 0x80 up would otherwise compare as negative and be skipped.
  const auto skipControls = [&] {
    while (at < declaration.size() && static_cast<unsigned char>(declaration[at]) <= 0x20) ++at;
  };
  skipControls();
  if (at >= declaration.size() || declaration[at] != '=') return {{}, 0};
  ++at;
  skipControls();
  if (at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\'')) return {{}, 0};
  const std::size_t end = declaration.find(declaration[at], at + 1);
  if (end == std::string_view::npos) return {{}, 0};
  const std::string_view label = declaration.substr(at + 1, end - at - 1);
  // Checked here because EncodingForLabel trims blanks: without this, encoding=" gbk " would be
  // accepted.
  if (std::any_of(label.begin(), label.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20; })) {
    return {{}, 0};
  }
  const std::string_view name = EncodingForLabel(label);
  if (name.empty()) return {{}, 0};
  return {AsDeclared(name), close + 1};
}

}  // namespace

std::string_view EncodingForLabel(std::string_view label) {
  while (!label.empty() && IsHtmlSpace(label.front())) label.remove_prefix(1);
  while (!label.empty() && IsHtmlSpace(label.back())) label.remove_suffix(1);
  // No label in the table comes near 32 characters, so longer input is turned away before it is
  // copied.
  if (label.empty() || label.size() > 32) return {};
  std::string lower(label);
  for (char& c : lower) c = Lower(c);
  // Finds the first label not below `lower`, which need not be equal: "utf" lands on "utf-16". The
  // comparison after it rejects such near misses.
  const auto it = std::lower_bound(std::begin(kLabels), std::end(kLabels), lower,
                                   [](const Label& a, const std::string& b) { return a.label < b; });
  if (it == std::end(kLabels) || it->label != lower) return {};
  return it->name;
}

// A byte order mark outranks any declaration and leaves declarationEnd at 0. With nothing found,
// the struct's defaults stand: kNone and UTF-8.
PageEncoding DetectPageEncoding(std::string_view page) {
  PageEncoding encoding;
  // `name` already holds "UTF-8" by default, so only the source is set.
  if (page.substr(0, 3) == "\xEF\xBB\xBF") {
    encoding.source = PageEncoding::Source::kByteOrderMark;
    return encoding;
  }
  if (page.substr(0, 2) == "\xFF\xFE" || page.substr(0, 2) == "\xFE\xFF") {
    encoding.source = PageEncoding::Source::kByteOrderMark;
    // FF FE is the little-endian order of the mark, FE FF the big-endian one.
    encoding.name = page[0] == '\xFF' ? "UTF-16LE" : "UTF-16BE";
    return encoding;
  }
  auto [name, end] = Prescan(page).Run();
  // The XML declaration is a fallback: when a page has both, the <meta> decides the encoding and
  // the end offset.
  if (name.empty()) std::tie(name, end) = XmlDeclaration(page);
  if (!name.empty()) {
    encoding.source = PageEncoding::Source::kDeclaration;
    encoding.name = name;
    encoding.declarationEnd = end;
  }
  return encoding;
}

}  // namespace quillmere
