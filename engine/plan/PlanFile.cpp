/*
 * Turns a run plan into lines of text and reads such text back, refusing with EINVAL whatever does
 * not match the format. A plan is one header line, then a line per file, then the lines of a site
 * map if there is one; fields are cut at single blanks, so names are escaped to hold none. The
 * header is read first because its version decides whether file lines carry a time and whether
 * site lines are known. Site lines refer to pages and keywords by position, so their order
 * matters: page numbers are checked as the lines are read, keyword numbers once all are in.
 */
#include "engine/plan/PlanFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <limits>
#include <memory>

#include "engine/BatchId.h"
#include "engine/EInOutError.h"
#include "engine/base/DecimalNumber.h"
#include "engine/run/OutputFile.h"

namespace quillmere {
namespace {

constexpr std::string_view kMagic = "quillmere-plan";
// The version written. ParseRunPlan knows site lines under this one alone, and ParseHeader takes
// batch= under no other; "2" differs from "1" in that its file lines carry times.
constexpr std::string_view kVersion = "3";
// Earlier versions, still read: before batch ids and site maps, and before modification
// times.
constexpr std::string_view kVersionWithoutSites = "2";
constexpr std::string_view kVersionWithoutTimes = "1";

// The words must stay those ParseHeader compares with. The classic case leaves the switch to share
// the final return, so a value outside the enum is written as "classic" too.
std::string_view ModeName(LinkingMode mode) {
  switch (mode) {
    case LinkingMode::kClean:
      return "clean";
    case LinkingMode::kUnlink:
      return "unlink";
    case LinkingMode::kClassic:
      break;
  }
  return "classic";
}

[[noreturn]] void Refuse(const std::string& why) { throw EInOutError(EINVAL, why); }

[[noreturn]] void RefuseLine(std::size_t line, const std::string& why) {
  Refuse("line " + std::to_string(line) + " of the plan: " + why);
}

// The bytes a name keeps as they are, 0x21 to 0x7e without the backslash. A blank would end the
// field and a backslash opens an escape, so both must be escaped; AppendName and ParseName have to
// agree on this set.
bool Printable(unsigned char byte) { return byte > 0x20 && byte < 0x7f && byte != '\\'; }

// Escapes byte by byte: "a b" becomes a\x20b, the blank 0x20 giving the digits 2 and 0. The cast
// to unsigned keeps bytes from 0x80 up from becoming negative indexes into kDigits.
void AppendName(std::string& out, std::string_view name) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (Printable(byte)) {
      out += c;
    } else {
      out += "\\x";
      out += kDigits[byte >> 4];
      out += kDigits[byte & 15];
    }
  }
}

// Takes lower-case digits alone, as AppendName writes them; -1 stands for anything else.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Cuts the next field, up to a blank or the end, off the front of `rest`.
std::string_view NextField(std::string_view& rest) {
  // Blanks are not skipped in groups: two in a row give an empty field between them, which is how
  // an empty name is read back. Without a blank the whole rest is the field and `rest` becomes
  // empty.
  const std::size_t blank = rest.find(' ');
  const std::string_view field = rest.substr(0, blank);
  rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
  return field;
}

// Returns the format version.
std::string_view ParseHeader(std::string_view line, RunPlan& plan) {
  std::string_view rest = line;
  if (NextField(rest) != kMagic) Refuse("not a plan file (it does not start with \"quillmere-plan\")");
  const std::string_view version = NextField(rest);
  if (version != kVersion && version != kVersionWithoutSites && version != kVersionWithoutTimes) {
    Refuse("the plan is of format version \"" + std::string(version) + "\"; this program reads versions 1 to 3");
  }
  // Must be set before the first file line, since ParseRunPlan passes it on to ParseFileLine to
  // say whether a time field is there.
  plan.timesKnown = version != kVersionWithoutTimes;
  // Each call uses up the next field, so the settings must come in the order of the calls below.
  // For the key "keywords", the field "keywords=12" gives "12". The size test comes before the
  // look at the "=", which would otherwise read past a field that is just the key.
  auto setting = [&](std::string_view key) {
    const std::string_view field = NextField(rest);
    if (field.substr(0, key.size()) != key || field.size() == key.size() || field[key.size()] != '=') {
      RefuseLine(1, "expected " + std::string(key) + "=...");
    }
    return field.substr(key.size() + 1);
  };
  const std::string_view mode = setting("mode");
  if (mode == "classic") {
    plan.mode = LinkingMode::kClassic;
  } else if (mode == "clean") {
    plan.mode = LinkingMode::kClean;
  } else if (mode == "unlink") {
    plan.mode = LinkingMode::kUnlink;
  } else {
    RefuseLine(1, "unknown mode \"" + std::string(mode) + "\"");
  }
  if (!ParseCanonicalDecimal(setting("keywords"), plan.keywords)) RefuseLine(1, "keywords= must be a number");
  const std::string_view bodyOnly = setting("body-only");
  if (bodyOnly != "yes" && bodyOnly != "no") RefuseLine(1, "body-only= must be yes or no");
  plan.bodyOnly = bodyOnly == "yes";
  if (!ParseCanonicalDecimal(setting("seed"), plan.seed)) RefuseLine(1, "seed= must be a number from 0 to 4294967295");
  // The batch id every shard stamps its marks with, when the run has one.
  if (version == kVersion && rest.starts_with("batch=")) {
    plan.batch = setting("batch");
    if (!IsBatchId(plan.batch)) RefuseLine(1, "batch= must be a batch id (letters, digits, \"-_.:\")");
  }
  if (!rest.empty()) RefuseLine(1, "unexpected \"" + std::string(rest) + "\"");
  return version;
}

// "SECONDS.NNNNNNNNN", the seconds with a "-" before them when negative.
bool ParseTime(std::string_view text, FileTime& time) {
  // Exactly nine digits must follow the dot. The sign belongs to the seconds alone: "-1.500000000"
  // gives seconds -1 and nanoseconds 500000000. A negative zero is refused, so zero seconds have
  // one spelling.
  const std::size_t dot = text.find('.');
  if (dot == std::string_view::npos || text.size() - dot - 1 != 9) return false;
  std::string_view seconds = text.substr(0, dot);
  const bool negative = !seconds.empty() && seconds[0] == '-';
  if (negative) seconds.remove_prefix(1);
  std::uint64_t magnitude = 0;
  if (!ParseCanonicalDecimal(seconds, magnitude) || (negative && magnitude == 0)) return false;
  // Checked before the casts below, so that neither the conversion to a signed number nor the
  // negation can overflow.
  if (magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
  time.seconds = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  const std::string_view nanoseconds = text.substr(dot + 1);
  // from_chars stops quietly at the first byte that is no digit and, for a signed type, takes a
  // leading minus, so the digits are checked first.
  if (nanoseconds.find_first_not_of("0123456789") != std::string_view::npos) return false;
  const auto [end, error] = std::from_chars(nanoseconds.data(), nanoseconds.data() + nanoseconds.size(), time.nanoseconds);
  return error == std::errc() && end == nanoseconds.data() + nanoseconds.size();
}

// Pads the nanoseconds to the nine digits ParseTime demands: 5000 becomes "000005000". They must
// lie between 0 and 999999999; a tenth digit would make the unsigned subtraction wrap round to a
// huge count of zeros.
std::string FormatTime(const FileTime& time) {
  std::string nanoseconds = std::to_string(time.nanoseconds);
  return std::to_string(time.seconds) + "." + std::string(9 - nanoseconds.size(), '0') + nanoseconds;
}

// A name written with AppendName, read back; false when a byte is written wrongly.
bool ParseName(std::string_view field, std::string& name) {
  for (std::size_t i = 0; i < field.size(); ++i) {
    const auto byte = static_cast<unsigned char>(field[i]);
    if (Printable(byte)) {
      name += field[i];
      continue;
    }
    // An escape takes four bytes, so the last, at i + 3, must lie inside the field before any is
    // read. The -1 of a bad first digit carries over to `low`, and one test refuses both. An empty
    // field is accepted as an empty name; callers that need one check for that themselves.
    const int high = i + 3 < field.size() && field[i] == '\\' && field[i + 1] == 'x' ? HexDigit(field[i + 2]) : -1;
    const int low = high >= 0 ? HexDigit(field[i + 3]) : -1;
    if (low < 0) return false;
    name += static_cast<char>(high * 16 + low);
    i += 3;
  }
  return true;
}

// A status or source word of a site-name line: its name with "-" for blanks.
std::string Word(std::string_view name) {
  std::string word(name);
  for (char& c : word) c = c == ' ' ? '-' : c;
  return word;
}

// Tries the values from 0 to `last` and compares each one's written word, so reading follows the
// same name functions as writing. The enum must run without gaps from 0, and callers must pass its
// last value, or later ones are not recognised. Changing a name's wording makes plans already
// written with it unreadable.
template <typename Enum>
bool ParseWord(std::string_view field, std::string_view (*nameOf)(Enum), Enum last, Enum& value) {
  for (int i = 0; i <= static_cast<int>(last); ++i) {
    if (Word(nameOf(static_cast<Enum>(i))) == field) {
      value = static_cast<Enum>(i);
      return true;
    }
  }
  return false;
}

// Used for keyword numbers as well as pages; "-" stands for none in both.
std::string PageNumber(std::uint32_t page) { return page == kNoPage ? "-" : std::to_string(page); }

bool ParsePageNumber(std::string_view field, std::uint32_t& page) {
  if (field == "-") {
    page = kNoPage;
    return true;
  }
  // The number that kNoPage happens to be is refused when written out, so "none" is spelt "-" and
  // nothing else.
  return ParseCanonicalDecimal(field, page) && page != kNoPage;
}

// The "site" line must come first, and the pages before the lines that name them: ParseSiteLine
// accepts a page number only below the count of pages read so far. A page's number is its position
// in site.pages and is not written on its own line.
void FormatSite(const SiteMap& site, std::string& text) {
  text += site.capDecided ? "site cap=yes\n" : "site cap=no\n";
  for (const SitePage& page : site.pages) {
    text += "site-page ";
    AppendName(text, page.name);
    text += ' ';
    AppendName(text, page.output);
    text += '\n';
  }
  for (std::uint32_t p = 0; p < site.pages.size(); ++p) {
    for (const PageName& name : site.pages[p].names) {
      text += "site-name " + std::to_string(p) + " " + Word(SourceName(name.source)) + " " +
              Word(StatusName(name.status)) + " " + PageNumber(name.keyword) + " ";
      AppendName(text, name.text);
      text += '\n';
    }
  }
  for (const SiteKeyword& keyword : site.keywords) {
    text += "site-keyword " + PageNumber(keyword.page) + " ";
    // Joined with commas and no blanks, as in "0,2,5", because the list has to stay one field.
    for (std::size_t i = 0; i < keyword.pages.size(); ++i) text += (i > 0 ? "," : "") + std::to_string(keyword.pages[i]);
    text += ' ';
    AppendName(text, keyword.text);
    text += '\n';
  }
  for (const LinkAllowance& allowance : site.allowances) {
    text += "site-allow " + std::to_string(allowance.to) + " " + std::to_string(allowance.from) + " " +
            std::to_string(allowance.links) + "\n";
  }
}

// One line of the site map; `site` is made by its "site" line, which comes first.
void ParseSiteLine(std::string_view line, std::size_t number, std::shared_ptr<SiteMap>& site) {
  std::string_view rest = line;
  const std::string_view kind = NextField(rest);
  if (kind == "site") {
    if (site) RefuseLine(number, "a second \"site\" line");
    if (rest != "cap=yes" && rest != "cap=no") RefuseLine(number, "expected cap=yes or cap=no");
    site = std::make_shared<SiteMap>();
    site->capDecided = rest == "cap=yes";
    return;
  }
  // Also guards the code below, which uses `site` without testing it again.
  if (!site) RefuseLine(number, "a site line before the \"site\" line");
  if (kind == "site-page") {
    SitePage& page = site->pages.emplace_back();
    // The page's name may be empty, which leaves two blanks in a row; its output may not.
    if (!ParseName(NextField(rest), page.name) || !ParseName(rest, page.output) || page.output.empty()) {
      RefuseLine(number, "expected a page's name and output");
    }
  } else if (kind == "site-name") {
    std::uint32_t page = 0;
    PageName name;
    if (!ParseCanonicalDecimal(NextField(rest), page) || page >= site->pages.size()) RefuseLine(number, "no such page");
    // The two values passed here bound the search in ParseWord, so they must be the last of their
    // enums.
    if (!ParseWord(NextField(rest), SourceName, PageName::Source::kDeclared, name.source) ||
        !ParseWord(NextField(rest), StatusName, PageName::Status::kRepeated, name.status)) {
      RefuseLine(number, "unknown source or status of a name");
    }
    // Whether the keyword number exists can't be told yet, as the keyword lines follow the names;
    // ParseRunPlan checks it at the end.
    if (!ParsePageNumber(NextField(rest), name.keyword) || !ParseName(rest, name.text) || name.text.empty()) {
      RefuseLine(number, "expected a keyword number or \"-\" and the name");
    }
    site->pages[page].names.push_back(std::move(name));
  } else if (kind == "site-keyword") {
    SiteKeyword keyword;
    if (!ParsePageNumber(NextField(rest), keyword.page)) RefuseLine(number, "expected a page number or \"-\"");
    std::string_view pages = NextField(rest);
    // Cuts one number per round: "0,2" gives 0 and leaves "2", which has no comma and so ends the
    // loop. An empty list never enters it and is refused below.
    while (!pages.empty()) {
      const std::size_t comma = pages.find(',');
      std::uint32_t page = 0;
      if (!ParseCanonicalDecimal(pages.substr(0, comma), page) || page >= site->pages.size()) RefuseLine(number, "no such page");
      keyword.pages.push_back(page);
      pages = comma == std::string_view::npos ? std::string_view() : pages.substr(comma + 1);
    }
    if (keyword.pages.empty() || !ParseName(rest, keyword.text) || keyword.text.empty() ||
        (keyword.page != kNoPage && keyword.page >= site->pages.size())) {
      RefuseLine(number, "expected the pages that have a name and the name");
    }
    site->keywords.push_back(std::move(keyword));
  } else if (kind == "site-allow") {
    LinkAllowance allowance;
    // The linked-to page comes first, then the linking one, in the order FormatSite writes them.
    if (!ParseCanonicalDecimal(NextField(rest), allowance.to) || !ParseCanonicalDecimal(NextField(rest), allowance.from) ||
        !ParseCanonicalDecimal(rest, allowance.links) || allowance.to >= site->pages.size() ||
        allowance.from >= site->pages.size()) {
      RefuseLine(number, "expected two page numbers and a number of links");
    }
    site->allowances.push_back(allowance);
  } else {
    RefuseLine(number, "unknown line \"" + std::string(kind) + "\"");
  }
}

PlannedFile ParseFileLine(std::string_view line, std::size_t number, bool withTime) {
  PlannedFile file;
  std::string_view rest = line;
  if (!ParseCanonicalDecimal(NextField(rest), file.state)) RefuseLine(number, "the state must be a number from 0 to 4294967295");
  if (!ParseCanonicalDecimal(NextField(rest), file.size)) RefuseLine(number, "the size must be a number of bytes");
  // Without times in the plan no field is cut here, and file.modified keeps its initial value.
  if (withTime && !ParseTime(NextField(rest), file.modified)) {
    RefuseLine(number, "the modification time must be seconds, \".\" and nine digits of nanoseconds");
  }
  if (rest.empty()) RefuseLine(number, "no file name");
  // The name is all that is left of the line, not one field; a stray blank in it is refused
  // because it is not among the bytes that may stand unescaped.
  if (!ParseName(rest, file.name)) {
    RefuseLine(number, "a name byte must be \"!\" to \"~\" or written \\xHH (lower-case hex)");
  }
  // A tree run's names are paths into the source folder; none may lead out of it.
  bool insideSource = file.name.find('\0') == std::string::npos;
  // Works on the decoded name, so a ".." written as escapes is caught too. The loop also runs when
  // `start` equals the size, which makes "a/" end in an empty part and be refused, as the empty
  // first part of "/a" is.
  for (std::size_t start = 0; insideSource && start <= file.name.size();) {
    std::size_t end = file.name.find('/', start);
    if (end == std::string::npos) end = file.name.size();
    const std::string_view part = std::string_view(file.name).substr(start, end - start);
    insideSource = !part.empty() && part != "." && part != "..";
    start = end + 1;
  }
  if (!insideSource) {
    RefuseLine(number, "a file name is a path inside the source folder: no NUL byte, no empty, \".\" or \"..\" part");
  }
  return file;
}

}  // namespace

// Writes the current version whatever version the plan was read from, with a time on each file
// line whether or not timesKnown is set. State 7, 120 bytes, time 5 s and 9 ns and the name "a b"
// give: 7 120 5.000000009 a\x20b.
std::string FormatRunPlan(const RunPlan& plan) {
  std::string text = std::string(kMagic) + " " + std::string(kVersion) +
                     " mode=" + std::string(ModeName(plan.mode)) + " keywords=" + std::to_string(plan.keywords) +
                     " body-only=" + (plan.bodyOnly ? "yes" : "no") + " seed=" + std::to_string(plan.seed) +
                     (plan.batch.empty() ? "" : " batch=" + plan.batch) + "\n";
  for (const PlannedFile& file : plan.files) {
    text += std::to_string(file.state) + " " + std::to_string(file.size) + " " + FormatTime(file.modified) + " ";
    AppendName(text, file.name);
    text += '\n';
  }
  // The site has to follow the files, since ParseRunPlan refuses a file line once a site has
  // begun.
  if (plan.site) FormatSite(*plan.site, text);
  return text;
}

void WriteRunPlan(const RunPlan& plan, const std::string& path) {
  OutputFile output(path);
  output.Write(FormatRunPlan(plan));
  // Reached only when formatting and writing did not throw.
  output.Commit();
}

RunPlan ParseRunPlan(std::string_view text) {
  RunPlan plan;
  if (text.empty()) Refuse("the plan is empty");
  // The loop below relies on this: with a line end as the last byte, each search for one succeeds
  // and `end` is never npos.
  if (text.back() != '\n') Refuse("the plan's last line does not end: the file is cut short");
  std::size_t number = 0;
  bool sites = false;
  std::shared_ptr<SiteMap> site;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    const std::string_view line = text.substr(start, end - start);
    ++number;
    if (number == 1) {
      sites = ParseHeader(line, plan) == kVersion;
    } else if (sites && line.starts_with("site")) {
      ParseSiteLine(line, number, site);
    } else if (site) {
      RefuseLine(number, "a file line after the site's lines");
    } else {
      plan.files.push_back(ParseFileLine(line, number, plan.timesKnown));
    }
    start = end + 1;
  }
  // These checks wait for the last line because names refer to keywords listed after them. Page
  // lists must not descend: "2,0" is refused, while equal neighbours pass.
  if (site) {
    for (const SiteKeyword& keyword : site->keywords) {
      if (!std::is_sorted(keyword.pages.begin(), keyword.pages.end())) Refuse("the pages of a site's name are out of order");
    }
    for (const SitePage& page : site->pages) {
      for (const PageName& name : page.names) {
        if (name.keyword != kNoPage && name.keyword >= site->keywords.size()) Refuse("a page's name has no keyword");
      }
    }
    // Without a "site" line plan.site is left unset, and FormatRunPlan then writes no site lines.
    plan.site = std::move(site);
  }
  return plan;
}

std::string_view PlanModeName(LinkingMode mode) { return ModeName(mode); }

// Gives callers the same escapes as in the plan, so the result has no blanks or control bytes and
// can be matched with a plan's text.
std::string PlanFileName(std::string_view name) {
  std::string written;
  AppendName(written, name);
  return written;
}

std::string PlanFileTime(const FileTime& time) { return FormatTime(time); }

}  // namespace quillmere
