/*
 * Writes the links a run suggests as CSV or JSON, and reads such a file, perhaps edited by hand,
 * back into LinkSuggestions. SuggestionWriter puts out the settings first, then the rows file by
 * file through one buffer, and Finish must end the text; Prepare can form a file's CSV rows ahead
 * of AddFile. Reading maps the file and passes it to ParseCsv or ParseJson, which share
 * ReadSetting and refuse bad input with EInOutError. Setting keys, column names and the hash name
 * tie the writer to the readers, so both sides must change together.
 */
#include "engine/SuggestionFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <unordered_map>

#include "engine/BatchId.h"
#include "engine/EInOutError.h"
#include "engine/RunSummary.h"
#include "engine/base/ContentHash.h"
#include "engine/base/CsvCells.h"
#include "engine/base/Text.h"
#include "engine/run/OutputFile.h"

namespace quillmere {
namespace {

// The first cell of a CSV file, followed there by a blank and the version; in JSON it is the value
// of "format".
constexpr std::string_view kMagic = "quillmere-suggestions";
// The version written. Version 1 kept each file's SHA-256 ("sha256"); it is still read,
// and its files checked against that hash.
constexpr int kVersion = 2;
// The order in which AppendRowCsv and CsvRows::Write put the cells, so the three must change
// together. The last name must equal HashName(kVersion), because ParseCsv looks the hash column up
// by that name.
const std::vector<std::string_view> kColumns = {"id",      "file", "line", "column",  "start",    "end",   "keyword",
                                                "found",   "url",  "context", "decision", "reason", "xxh128"};

// The name of the files' hash in a file of version `version`, and the kind of that hash.
std::string_view HashName(int version) { return version == 1 ? "sha256" : "xxh128"; }
ContentHashKind HashKind(int version) { return version == 1 ? ContentHashKind::kSha256 : ContentHashKind::kXxh128; }

std::string HashForm(int version) {
  return std::string(HashName(version)) + " must be " + std::to_string(ContentHashDigits(HashKind(version))) +
         " lower-case hexadecimal digits";
}

// Input that cannot be accepted ends here with EINVAL. The message names the row or setting at
// most; ReadSuggestions puts the path before it.
[[noreturn]] void Refuse(const std::string& why) { throw EInOutError(EINVAL, why); }

std::string_view YesNo(bool value) { return value ? "yes" : "no"; }

std::string Joined(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) joined += (joined.empty() ? "" : ",") + name;
  return joined;
}

// The reverse of Joined, except that empty names are dropped: "script,,style" gives "script" and
// "style", and an empty list gives no names.
std::vector<std::string> Split(std::string_view list) {
  std::vector<std::string> names;
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    const std::string_view name = list.substr(0, comma);
    if (!name.empty()) names.emplace_back(name);
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return names;
}

// The settings as "key=value" pairs, in the order written.
std::vector<std::pair<std::string, std::string>> SettingPairs(const LinkSuggestions& s) {
  // Both formats are written from these pairs. Each key needs its branch in ReadSetting, which
  // refuses a key it does not know, so a pair added only here would make the written files
  // unreadable.
  const ConversionOptions& o = s.options;
  std::vector<std::pair<std::string, std::string>> pairs = {
      {"seed", std::to_string(s.seed)},
      {"batch", s.batch},
      {"filter", s.filter},
      {"html", std::string(YesNo(o.convertToHtml))},
      {"new-window", std::string(YesNo(o.openInNewWindow))},
      {"hide-status", std::string(YesNo(o.hideStatusLink))},
      {"body-only", std::string(YesNo(o.onlyWithinBody))},
      {"line-breaks", std::string(YesNo(o.insertLineBreaks))},
      {"whole-words", std::string(YesNo(o.wholeWords))},
      {"ignore-case", std::string(YesNo(o.ignoreCase))},
      {"max-per-keyword", std::to_string(o.maxPerKeyword)},
      {"max-per-url", std::to_string(o.maxPerUrl)},
      {"max-per-file", std::to_string(o.maxPerFile)},
      {"pair-urls", std::string(YesNo(o.pairUrls))},
      {"skip-elements", Joined(o.skippedElements)},
      {"nofollow", std::string(YesNo(o.noFollow))},
      {"mark", std::string(YesNo(o.markLinks))},
      {"variants", std::string(YesNo(o.variants))},
      {"plurals", o.plurals},
      {"recursive", std::string(YesNo(o.recursive))},
      {"copy-others", std::string(YesNo(o.copyOthers))},
  };
  // One pair for each pattern, under the same key; ReadSetting appends them one after another, so
  // a pattern may hold a comma.
  for (const std::string& pattern : o.excludes) pairs.emplace_back("exclude", pattern);
  // The settings of links between pages only where the run made them, so that other
  // files read as they always did.
  if (o.linkPages) {
    pairs.emplace_back("link-pages", YesNo(true));
    pairs.emplace_back("ambiguous", o.firstClaimWins ? "first" : "skip");
    pairs.emplace_back("min-name-length", std::to_string(o.minNameLength));
    pairs.emplace_back("max-links-to-page", std::to_string(o.maxLinksToPage));
    // Each word a pair of its own: a word may hold a comma.
    pairs.emplace_back("stop-words", o.stopWords ? "own" : "built-in");
    // An own list without words writes only "stop-words=own", which reads back as an empty list
    // and not as the built-in one.
    if (o.stopWords) {
      for (const std::string& word : *o.stopWords) pairs.emplace_back("stop-word", word);
    }
  }
  return pairs;
}

// Takes the text only if all of it is a number: "12" passes, while "", "12x", " 12" and a number
// too large for T fail. After a failure the value may still have changed, as "12x" stores 12
// before the rest is noticed.
template <typename T>
bool ParseNumber(std::string_view text, T& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// Reads one setting into `s`; `where` names it in a refusal.
void ReadSetting(std::string_view key, std::string_view value, LinkSuggestions& s, const std::string& where) {
  ConversionOptions& o = s.options;
  // Capitals do not matter here, since a spreadsheet or a person may write "YES". ParseJson turns
  // true and false into the same two words before it calls ReadSetting.
  auto yesNo = [&](bool& into) {
    const std::string lower = LowerAscii(value);
    if (lower != "yes" && lower != "no") Refuse(where + ": " + std::string(key) + "= must be yes or no");
    into = lower == "yes";
  };
  auto number = [&](std::size_t& into) {
    if (!ParseNumber(value, into)) Refuse(where + ": " + std::string(key) + "= must be a number");
  };
  if (key == "seed") {
    if (!ParseNumber(value, s.seed)) Refuse(where + ": seed= must be a number from 0 to 4294967295");
  } else if (key == "batch") {
    // An empty batch is valid and means that none was given; anything else must pass IsBatchId.
    if (!value.empty() && !IsBatchId(value)) Refuse(where + ": batch= must be a batch id (letters, digits, \"-_.:\")");
    s.batch = value;
  } else if (key == "filter") {
    s.filter = value;
  } else if (key == "html") {
    yesNo(o.convertToHtml);
  } else if (key == "new-window") {
    yesNo(o.openInNewWindow);
  } else if (key == "hide-status") {
    yesNo(o.hideStatusLink);
  } else if (key == "body-only") {
    yesNo(o.onlyWithinBody);
  } else if (key == "line-breaks") {
    yesNo(o.insertLineBreaks);
  } else if (key == "whole-words") {
    yesNo(o.wholeWords);
  } else if (key == "ignore-case") {
    yesNo(o.ignoreCase);
  } else if (key == "max-per-keyword") {
    number(o.maxPerKeyword);
  } else if (key == "max-per-url") {
    number(o.maxPerUrl);
  } else if (key == "max-per-file") {
    number(o.maxPerFile);
  } else if (key == "pair-urls") {
    yesNo(o.pairUrls);
  } else if (key == "skip-elements") {
    // Replaces the list, where "exclude" below adds to it: the elements come in one value, the
    // patterns in a pair each. An empty value therefore leaves no skipped elements.
    o.skippedElements = Split(value);
  } else if (key == "nofollow") {
    yesNo(o.noFollow);
  } else if (key == "mark") {
    yesNo(o.markLinks);
  } else if (key == "variants") {
    yesNo(o.variants);
  } else if (key == "plurals") {
    if (!KnowsPluralsOf(value)) Refuse(where + ": plurals= must be en or nothing");
    o.plurals = value;
  } else if (key == "recursive") {
    yesNo(o.recursive);
  } else if (key == "copy-others") {
    yesNo(o.copyOthers);
  } else if (key == "exclude") {
    o.excludes.emplace_back(value);
  } else if (key == "link-pages") {
    yesNo(o.linkPages);
  } else if (key == "ambiguous") {
    const std::string lower = LowerAscii(value);
    if (lower != "skip" && lower != "first") Refuse(where + ": ambiguous= must be skip or first");
    o.firstClaimWins = lower == "first";
  } else if (key == "min-name-length") {
    number(o.minNameLength);
  } else if (key == "max-links-to-page") {
    number(o.maxLinksToPage);
  } else if (key == "stop-words") {
    const std::string lower = LowerAscii(value);
    if (lower != "built-in" && lower != "own") Refuse(where + ": stop-words= must be built-in or own");
    if (lower == "built-in") o.stopWords.reset();
    // Keeps a list that is there already, so that words read from "stop-word" pairs before this
    // one are not lost.
    if (lower == "own" && !o.stopWords) o.stopWords.emplace();
  } else if (key == "stop-word") {
    // A word without a "stop-words=own" before it starts the user's own list by itself.
    if (!o.stopWords) o.stopWords.emplace();
    o.stopWords->emplace_back(value);
  } else {
    Refuse(where + ": unknown setting \"" + std::string(key) + "\"");
  }
}

// The start of both parsers. The mode is set here because no setting carries it; a setting that
// the file leaves out keeps the default of ConversionOptions.
LinkSuggestions Empty() {
  LinkSuggestions s;
  s.options.mode = LinkingMode::kClean;
  return s;
}

// Formats without a temporary string. The largest 64-bit value has 20 digits, so the 24 characters
// are enough and the error needs no check.
void AppendNumber(std::string& out, std::uint64_t value) {
  char digits[24];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, end);
}

// One row from a Suggestion, with cells in the order of kColumns. CsvRows::Write makes rows by
// another way, and both kinds can stand in one file, so the two must agree on order, separators
// and line end.
void AppendRowCsv(std::string& out, const Suggestion& row, std::string_view hash) {
  auto cell = [&out](std::string_view text) {
    AppendCsvCell(out, text);
    out += ',';
  };
  auto number = [&out](std::uint64_t value) {
    AppendNumber(out, value);
    out += ',';
  };
  cell(row.id);
  cell(row.file);
  number(row.line);
  number(row.column);
  number(row.start);
  number(row.end);
  cell(row.keyword);
  cell(row.found);
  cell(row.url);
  cell(row.context);
  // Here the decision comes from the row's link flag, not from its reason, so that an edited set
  // is written with the decision it holds.
  out += row.link ? "link," : "skip,";
  cell(SuggestionReasonName(row.reason));
  out += hash;
  out += "\r\n";
}

// A row in JSON carries no hash: the hash stands once for each file in the "files" list that
// Finish writes.
nlohmann::ordered_json RowJson(const Suggestion& row) {
  return {{"id", row.id},           {"file", row.file},   {"line", row.line},       {"column", row.column},
          {"start", row.start},     {"end", row.end},     {"keyword", row.keyword}, {"found", row.found},
          {"url", row.url},         {"context", row.context}, {"decision", row.link ? "link" : "skip"},
          {"reason", SuggestionReasonName(row.reason)}};
}

// On one line, with letters outside ASCII kept as UTF-8. Pages may hold bytes that are not valid
// UTF-8; the replace handler writes U+FFFD for them, where the library's default would throw in
// the middle of the output.
std::string Dump(const nlohmann::ordered_json& json) {
  return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// Leaves the flag as it was when the text is neither word, so callers must look at the result
// before they use it.
bool ParseDecision(std::string_view text, bool& link) {
  if (SameAsciiLetters(text, "link")) {
    link = true;
  } else if (SameAsciiLetters(text, "skip")) {
    link = false;
  } else {
    return false;
  }
  return true;
}

// Blanks a person may leave around a cell's text (not inside it).
std::string_view Trim(std::string_view text) {
  // Only blanks and tabs count. The result is a view into the same text, and the test below
  // returns at once for the usual cell that has no blanks at its ends.
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  if (text.empty() || (!blank(text.front()) && !blank(text.back()))) return text;
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Expects a record of settings, a record of column names and then the rows, passing over blank
// records between them. With linksOnly, rows decided "skip" are checked like the others and their
// files are listed, but the rows themselves are not kept.
LinkSuggestions ParseCsv(std::string_view text, bool linksOnly) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a spreadsheet's byte order mark
  // Some spreadsheets save with ";" or a tab between cells: the first line tells.
  char separator = ',';
  // The separator has to be known before CsvReader cuts the first record, so the character right
  // after the version is looked at in the raw text. "quillmere-suggestions 2;seed=5" gives ";",
  // and any character but ";" and a tab leaves the comma.
  const auto magic = [](int version) { return std::string(kMagic) + " " + std::to_string(version); };
  for (const int version : {1, kVersion}) {
    if (text.substr(0, magic(version).size()) == magic(version) && text.size() > magic(version).size()) {
      const char next = text[magic(version).size()];
      if (next == ';' || next == '\t') separator = next;
    }
  }
  CsvReader reader(text, separator);
  std::vector<std::string_view> cells;
  // A record whose cells are all blank counts as an empty line too, as spreadsheets may save one
  // as ";;;;".
  auto blank = [&cells] {
    for (const std::string_view cell : cells) {
      if (!Trim(cell).empty()) return false;
    }
    return true;
  };
  // Replaces the contents of cells, so a value that must outlast the record has to be copied
  // first. Passing over blank records also takes care of the empty line that Begin writes after
  // the settings.
  auto nextRecord = [&] {
    while (reader.Next(cells)) {
      if (!blank()) return true;
    }
    return false;
  };
  LinkSuggestions s = Empty();
  int version = 0;
  if (nextRecord()) {
    for (const int known : {1, kVersion}) {
      // The whole cell must match, unlike in the search for the separator: "quillmere-suggestions
      // 12" starts like version 1 but is refused below as another format.
      if (Trim(cells[0]) == magic(known)) version = known;
    }
  }
  if (version == 0) {
    // Tells a suggestion file of another version from a file of some other kind, so that the
    // refusal can name the format found. An input without records has no cells and gets the second
    // message.
    if (!cells.empty() && Trim(cells[0]).substr(0, kMagic.size()) == kMagic) {
      Refuse("the suggestion file is of format \"" + std::string(cells[0]) + "\"; this program reads \"" +
             magic(kVersion) + "\" and \"" + magic(1) + "\"");
    }
    Refuse("not a suggestion file (it does not start with \"" + magic(kVersion) + "\")");
  }
  for (std::size_t c = 1; c < cells.size(); ++c) {
    // The guard against formulas comes off before the cell is split, or it would become part of
    // the key. Cell 0 is the format, so the settings start at 1.
    const std::string_view cell = UnguardCsvCell(cells[c]);
    if (Trim(cell).empty()) continue;
    // Only the first "=" divides, so "filter=a=b" sets filter to "a=b". Blanks around the key are
    // dropped, those of the value are kept.
    const std::size_t equals = cell.find('=');
    if (equals == std::string_view::npos) {
      Refuse("row " + std::to_string(reader.Record()) + ": expected KEY=VALUE, not \"" + std::string(cell) + "\"");
    }
    ReadSetting(Trim(cell.substr(0, equals)), cell.substr(equals + 1), s, "row " + std::to_string(reader.Record()));
  }
  if (!nextRecord()) Refuse("the suggestion file has no row of column names");
  // Columns are found by their names, so that a spreadsheet may move them or add its own.
  constexpr std::size_t kNone = std::string::npos;
  std::map<std::string, std::size_t> named;
  // emplace keeps the first of two columns with the same name. Capitals and outer blanks do not
  // count, so " File " is found as "file".
  for (std::size_t c = 0; c < cells.size(); ++c) named.emplace(LowerAscii(Trim(cells[c])), c);
  // Gives kNone for an optional column that is absent. That is larger than any record, so the
  // function at below answers with an empty text and the rows need no special case.
  auto column = [&](const char* name, bool required) {
    const auto found = named.find(name);
    if (found != named.end()) return found->second;
    if (required) Refuse("row " + std::to_string(reader.Record()) + ": no column \"" + std::string(name) + "\"");
    return kNone;
  };
  const std::string hashName(HashName(version));
  const std::size_t idColumn = column("id", true), fileColumn = column("file", true), startColumn = column("start", true),
                    endColumn = column("end", true), foundColumn = column("found", true), urlColumn = column("url", true),
                    decisionColumn = column("decision", true), hashColumn = column(hashName.c_str(), true),
                    lineColumn = column("line", false), columnColumn = column("column", false),
                    keywordColumn = column("keyword", false), contextColumn = column("context", false),
                    reasonColumn = column("reason", false);
  // A cell as written; only one that begins with "'" may carry the formula guard.
  auto at = [&cells](std::size_t c) -> std::string_view {
    if (c >= cells.size()) return {};
    return cells[c].empty() || cells[c].front() != '\'' ? cells[c] : UnguardCsvCell(cells[c]);
  };
  // Maps a file's name to its place in s.files. lastFile and lastIndex remember the file of the
  // row before, which saves the lookup as long as the rows stay with one file.
  std::unordered_map<std::string, std::size_t> fileOf;
  std::string lastFile;
  std::size_t lastIndex = 0;
  while (nextRecord()) {
    auto where = [&] { return "row " + std::to_string(reader.Record()); };
    bool link = false;
    if (!ParseDecision(Trim(at(decisionColumn)), link)) {
      Refuse(where() + ": the decision must be link or skip, not \"" + std::string(at(decisionColumn)) + "\"");
    }
    const std::string_view file = at(fileColumn);
    if (file.empty()) Refuse(where() + ": no file");
    // A person's row may leave its file's hash out: nothing is checked then.
    // Rows of one file mostly come together, each with its file's hash.
    const std::string_view hash = Trim(at(hashColumn));
    // Only a change of file or hash takes the slow way. With the rows (a, H1), (a, H1), (a, H2)
    // the second is passed over, while the third comes in, finds a's entry with H1 and is refused.
    // The test for no files comes first because lastIndex points at nothing until one is added.
    if (s.files.empty() || !SameBytes(file, lastFile) || !SameBytes(s.files[lastIndex].hash, hash)) {
      if (!hash.empty() && !IsContentHash(hash, HashKind(version))) {
        Refuse(where() + ": " + HashForm(version) + ", or nothing");
      }
      const auto [known, added] = fileOf.try_emplace(std::string(file), s.files.size());
      // Done before linksOnly drops any row, so a file whose rows are all "skip" still appears in
      // s.files with its hash.
      if (added) s.files.push_back({std::string(file), std::string(hash)});
      lastFile = file;
      lastIndex = known->second;
      if (s.files[lastIndex].hash != hash) {
        Refuse(where() + ": another " + hashName + " than the rows before it give " + lastFile);
      }
    }
    std::uint64_t start = 0, end = 0;
    // Offsets are half open and may not be empty: 10 to 12 covers two bytes, 10 to 10 is refused.
    if (!ParseNumber(Trim(at(startColumn)), start) || !ParseNumber(Trim(at(endColumn)), end) || end <= start) {
      Refuse(where() + ": start and end must be byte offsets, start before end");
    }
    const std::optional<SuggestionReason> reason = ParseSuggestionReason(Trim(at(reasonColumn)));
    if (!reason) Refuse(where() + ": unknown reason \"" + std::string(at(reasonColumn)) + "\"");
    // Comes after the checks, so a malformed row is refused whether or not it would be kept.
    if (linksOnly && !link) continue;
    Suggestion row;
    row.start = start;
    row.end = end;
    row.id = Trim(at(idColumn));
    row.file = file;
    // Only shown: a person may leave them out.
    if (!ParseNumber(Trim(at(lineColumn)), row.line)) row.line = 0;
    // The reset matters: a cell such as "12x" fails but has already stored 12.
    if (!ParseNumber(Trim(at(columnColumn)), row.column)) row.column = 0;
    row.keyword = at(keywordColumn);
    row.found = at(foundColumn);
    // As the run wrote it: a URL line's blanks are its own.
    row.url = at(urlColumn);
    row.context = at(contextColumn);
    row.link = link;
    row.reason = *reason;
    s.rows.push_back(std::move(row));
  }
  return s;
}

// The counterpart of ParseCsv for JSON: the format and version first, then settings, files and
// rows. The whole document is held as a parsed tree until the function returns. Rows may name a
// file that the "files" list does not have.
LinkSuggestions ParseJson(std::string_view text, bool linksOnly) {
  nlohmann::json json;
  try {
    json = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    Refuse(std::string("not a JSON suggestion file: ") + e.what());
  }
  if (!json.is_object() || json.value("format", "") != kMagic) {
    Refuse("not a suggestion file (no \"format\": \"" + std::string(kMagic) + "\")");
  }
  // Checked before the files are read, because the version decides under which name and in which
  // form their hashes are expected.
  if (!json.contains("version") || (json["version"] != kVersion && json["version"] != 1)) {
    Refuse("the suggestion file is of another version; this program reads versions " + std::to_string(kVersion) +
           " and 1");
  }
  const int version = json["version"].get<int>();
  const std::string hashName(HashName(version));
  LinkSuggestions s = Empty();
  // Missing settings count as none, so the defaults from Empty stay. A "settings" of another type
  // is refused.
  const nlohmann::json& settings = json.value("settings", nlohmann::json::object());
  if (!settings.is_object()) Refuse("\"settings\" must be an object");
  for (const auto& [key, value] : settings.items()) {
    // Stop words are a list of the user's own, or the built-in one named.
    if (key == "exclude" || key == "skip-elements" || (key == "stop-words" && value.is_array())) {
      if (!value.is_array()) Refuse("settings: " + key + " must be a list");
      // All three lists are filled by the one loop below. For "stop-words", emplace starts a fresh
      // list, so an empty array gives an own list without words and not the built-in one.
      std::vector<std::string>& into = key == "exclude"         ? s.options.excludes
                                       : key == "skip-elements" ? s.options.skippedElements
                                                                : s.options.stopWords.emplace();
      // The file's list replaces the default elements, as ReadSetting does for CSV; without this
      // the defaults would be added to it.
      if (key == "skip-elements") into.clear();
      for (const nlohmann::json& item : value) {
        if (!item.is_string()) Refuse("settings: " + key + " must be a list of texts");
        into.push_back(item.get<std::string>());
      }
      continue;
    }
    // Other values become the text a CSV cell would hold, so ReadSetting checks both formats by
    // the same rules: true becomes "yes" and 5 becomes "5". Negative numbers and fractions are not
    // unsigned numbers and are refused here.
    std::string text;
    if (value.is_boolean()) {
      text = value.get<bool>() ? "yes" : "no";
    } else if (value.is_number_unsigned()) {
      text = std::to_string(value.get<std::uint64_t>());
    } else if (value.is_string()) {
      text = value.get<std::string>();
    } else {
      Refuse("settings: " + key + " must be true, false, a number or a text");
    }
    ReadSetting(key, text, s, "settings");
  }
  const nlohmann::json& files = json.value("files", nlohmann::json::array());
  if (!files.is_array()) Refuse("\"files\" must be a list");
  for (std::size_t i = 0; i < files.size(); ++i) {
    const nlohmann::json& file = files[i];
    const std::string where = "file " + std::to_string(i + 1);
    // Unlike a CSV row, an entry here must have a hash. AddFile therefore leaves files without one
    // out of the list.
    if (!file.is_object() || !file.contains("name") || !file["name"].is_string() || !file.contains(hashName) ||
        !file[hashName].is_string() || !IsContentHash(file[hashName].get<std::string>(), HashKind(version))) {
      Refuse(where + ": expected {\"name\": ..., \"" + hashName + "\": ...}, where " + HashForm(version));
    }
    s.files.push_back({file["name"].get<std::string>(), file[hashName].get<std::string>()});
  }
  const nlohmann::json& rows = json.value("rows", nlohmann::json::array());
  if (!rows.is_array()) Refuse("\"rows\" must be a list");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const nlohmann::json& item = rows[i];
    const std::string where = "row " + std::to_string(i + 1);
    if (!item.is_object()) Refuse(where + ": not an object");
    // A missing optional text is read as empty, but a value of the wrong type is refused even
    // where the text is optional.
    auto text = [&](const char* key, bool required) -> std::string {
      if (!item.contains(key)) {
        if (required) Refuse(where + ": no \"" + std::string(key) + "\"");
        return {};
      }
      if (!item[key].is_string()) Refuse(where + ": \"" + std::string(key) + "\" must be a text");
      return item[key].get<std::string>();
    };
    // Works like text above, with 0 for a missing optional number, the value ParseCsv also gives a
    // line or column it cannot read.
    auto number = [&](const char* key, bool required) -> std::uint64_t {
      if (!item.contains(key)) {
        if (required) Refuse(where + ": no \"" + std::string(key) + "\"");
        return 0;
      }
      if (!item[key].is_number_unsigned()) Refuse(where + ": \"" + std::string(key) + "\" must be a whole number");
      return item[key].get<std::uint64_t>();
    };
    Suggestion row;
    row.id = text("id", false);
    row.file = text("file", true);
    row.line = number("line", false);
    row.column = number("column", false);
    row.start = number("start", true);
    row.end = number("end", true);
    if (row.end <= row.start) Refuse(where + ": start must come before end");
    row.keyword = text("keyword", false);
    row.found = text("found", true);
    row.url = text("url", true);
    row.context = text("context", false);
    const std::string decision = text("decision", true);
    if (!ParseDecision(decision, row.link)) Refuse(where + ": the decision must be link or skip, not \"" + decision + "\"");
    const std::string reasonName = text("reason", false);
    const std::optional<SuggestionReason> reason = ParseSuggestionReason(reasonName);
    if (!reason) Refuse(where + ": unknown reason \"" + reasonName + "\"");
    row.reason = *reason;
    if (row.file.empty()) Refuse(where + ": no file");
    // Placed after the last check, so linksOnly changes which rows are kept and not which files
    // are accepted.
    if (linksOnly && !row.link) continue;
    s.rows.push_back(std::move(row));
  }
  return s;
}

}  // namespace

// Goes by the last five characters, whatever their case: "run.JSON" is JSON, while "run.csv",
// "json" and a path without an ending are CSV. The length test keeps substr from starting before
// the path.
SuggestionFormat SuggestionFormatOf(std::string_view path) {
  return path.size() >= 5 && LowerAscii(path.substr(path.size() - 5)) == ".json" ? SuggestionFormat::kJson
                                                                                 : SuggestionFormat::kCsv;
}

namespace {

// A run's keyword and URL lines as CSV cells, made once for all its rows.
struct CsvLines {
  // Views only: the lines must stay where they are for as long as these cells are used. Of
  // compares addresses and counts, not texts, so equal lines stored elsewhere count as different
  // ones.
  std::span<const std::string> keywords, urls;  // the lines they were made of
  std::vector<std::string> keywordCells, urlCells;

  explicit CsvLines(const SuggestedRows& rows) : keywords(rows.KeywordLines()), urls(rows.UrlLines()) {
    // Cell i belongs to line i, which lets CsvRows::Write use a row's keyword and URL numbers as
    // indices.
    for (const std::string& keyword : keywords) AppendCsvCell(keywordCells.emplace_back(), keyword);
    for (const std::string& url : urls) AppendCsvCell(urlCells.emplace_back(), url);
  }
  // Whether they are the lines of `rows`.
  bool Of(const SuggestedRows& rows) const {
    return rows.KeywordLines().data() == keywords.data() && rows.KeywordLines().size() == keywords.size() &&
           rows.UrlLines().data() == urls.data() && rows.UrlLines().size() == urls.size();
  }
};

}  // namespace

// The output side of the writer: Begin, Put, PutJson and Room fill one buffer, Flush empties it
// and Out passes the bytes to the file or the stream. Everything written has to go through the
// buffer or flush it first, or the pieces would come out in the wrong order.
struct SuggestionWriter::State {
  // What is written goes out in pieces of this size: small enough to stay in the
  // processor's cache until the system copies it out, large enough for few calls.
  static constexpr std::size_t kPiece = 1u << 17;

  // Borrowed, and null when the writer has a path; Out uses it only if file is empty.
  std::ostream* out = nullptr;
  std::optional<OutputFile> file;  // when writing to a path
  SuggestionFormat format = SuggestionFormat::kCsv;
  std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(kPiece);
  // How many bytes at the front of the buffer wait to go out, from 0 to kPiece.
  std::size_t used = 0;
  // Used for JSON alone, to decide whether a comma has to come before the next row.
  bool firstRow = true;
  // Also for JSON alone: names and hashes gathered by AddFile, because the "files" list follows
  // the rows and is written by Finish.
  nlohmann::ordered_json files = nlohmann::ordered_json::array();
  // The cells of the lines of the first rows written or prepared, which are those of
  // every row of a run; made once, whichever thread comes first.
  std::once_flag linesMade;
  std::optional<CsvLines> lines;

  // The cells of the lines of `rows`, if they are those made.
  const CsvLines* LinesOf(const SuggestedRows& rows) {
    // call_once makes other callers wait until the cells are complete; after that they are only
    // read, so threads can share them. Rows with other lines get null, and CsvRows then forms
    // their cells one by one.
    std::call_once(linesMade, [&] { lines.emplace(rows); });
    return lines->Of(rows) ? &*lines : nullptr;
  }

  void Put(std::string_view text) {
    // With 131000 bytes waiting, a text of 100 would pass the 131072 of a piece, so the buffer
    // goes out first and the text starts the next one. A text longer than a piece skips the
    // buffer, after the flush that keeps the order.
    if (used + text.size() > kPiece) {
      Flush();
      if (text.size() > kPiece) {
        Out(text);
        return;
      }
    }
    std::memcpy(buffer.get() + used, text.data(), text.size());
    used += text.size();
  }
  // Room for `size` bytes at the end of the buffer, if a piece holds that many.
  char* Room(std::size_t size) {
    // Does not claim the room: the caller must add what it really wrote to used. Null means that
    // the size is larger than a whole piece, and the buffer has then been flushed already unless
    // it was empty or the sum overflowed.
    if (used + size > kPiece) Flush();
    return size <= kPiece ? buffer.get() + used : nullptr;
  }
  void PutJson(const Suggestion& row) {
    // The comma goes before a row and not after it, because the writer cannot know which row is
    // the last.
    Put(firstRow ? "\n" : ",\n");
    firstRow = false;
    Put(Dump(RowJson(row)));
  }
  void Flush() {
    Out(std::string_view(buffer.get(), used));
    used = 0;
  }
  void Out(std::string_view bytes) {
    if (file) {
      file->Write(bytes);
    } else {
      // A failed write only marks the stream as bad, unless the stream is set to throw; Finish
      // looks at that mark.
      out->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
  }

  // Writes all that comes before the first row. In JSON this leaves the "rows" list open, for
  // PutJson to fill and Finish to close.
  void Begin(const LinkSuggestions& settings) {
    if (format == SuggestionFormat::kCsv) {
      std::string line = std::string(kMagic) + " " + std::to_string(kVersion);
      for (const auto& [key, value] : SettingPairs(settings)) {
        line += ',';
        // The pair is quoted as a whole, so a comma or quote in a value stays within its cell.
        AppendCsvCell(line, key + "=" + value);
      }
      line += "\r\n\r\n";
      for (std::size_t c = 0; c < kColumns.size(); ++c) line += std::string(c > 0 ? "," : "") + std::string(kColumns[c]);
      line += "\r\n";
      Put(line);
      return;
    }
    nlohmann::ordered_json json;
    for (const auto& [key, value] : SettingPairs(settings)) {
      // These keys can occur several times, and a JSON object would keep only the last value.
      // Their lists are written whole instead, under "exclude" and "stop-words".
      if (key == "exclude" || key == "stop-word") continue;
      if (value == "yes" || value == "no") {
        json[key] = value == "yes";
      } else if (key == "seed" || key.starts_with("max-") || key == "min-name-length") {
        // Written as numbers, without quotes. The prefix covers the limits per keyword, URL and
        // file and the one on links to a page; SettingPairs made all of them with to_string, so
        // stoull can read them.
        json[key] = std::stoull(value);
      } else if (key == "skip-elements") {
        json[key] = settings.options.skippedElements;
      } else if (key == "stop-words" && settings.options.stopWords) {
        // An own list becomes an array; the built-in one stays the text "built-in" through the
        // last branch. ParseJson tells the two apart by the type.
        json[key] = *settings.options.stopWords;
      } else {
        json[key] = value;
      }
    }
    json["exclude"] = settings.options.excludes;
    Put("{\"format\": \"" + std::string(kMagic) + "\", \"version\": " + std::to_string(kVersion) +
        ",\n\"settings\": " + Dump(json) + ",\n\"rows\": [");
  }
};

// The stream is borrowed and must outlive the writer. The settings go into the buffer at once, so
// they must be final before the writer is made.
SuggestionWriter::SuggestionWriter(std::ostream& out, SuggestionFormat format, const LinkSuggestions& settings)
    : state_(std::make_unique<State>()) {
  state_->out = &out;
  state_->format = format;
  state_->Begin(settings);
}

// The ending of the path chooses the format, and has to do so before Begin, which writes
// differently for each.
SuggestionWriter::SuggestionWriter(const std::string& path, const LinkSuggestions& settings)
    : state_(std::make_unique<State>()) {
  state_->file.emplace(path);
  state_->format = SuggestionFormatOf(path);
  state_->Begin(settings);
}

// Defined here because State must be a complete type where its unique_ptr is destroyed. Without a
// call of Finish, the bytes still in the buffer are dropped.
SuggestionWriter::~SuggestionWriter() = default;

// In CSV the file's hash is repeated on its rows, so a file without rows leaves no trace. In JSON
// the file is listed once if it has a hash, even when no row follows.
void SuggestionWriter::AddFile(const SuggestedFile& file, std::span<const Suggestion> rows) {
  State& state = *state_;
  if (state.format == SuggestionFormat::kCsv) {
    std::string line;
    for (const Suggestion& row : rows) {
      line.clear();
      AppendRowCsv(line, row, file.hash);
      state.Put(line);
    }
    return;
  }
  if (!file.hash.empty()) state.files.push_back({{"name", file.name}, {std::string(HashName(kVersion)), file.hash}});
  for (const Suggestion& row : rows) state.PutJson(row);
}

namespace {

// A file's rows in CSV, written straight into memory. What every row of the file shares
// is put together once: its file's cell, and per reason what follows the context (the
// decision, the reason, the file's hash).
class CsvRows {
 public:
  // `lines`, if given, holds the cells of the rows' keyword and URL lines.
  CsvRows(const SuggestedFile& file, const SuggestedRows& rows, const CsvLines* lines) : rows_(rows), lines_(lines) {
    AppendCsvCell(fileCell_, rows.File());
    fileCell_ += ',';
    // The reason's number is the index, so the values of SuggestionReason must run from 0 without
    // gaps. Only kNone gives "link", the same rule as in SuggestedRows::At.
    for (std::size_t r = 0; r < tails_.size(); ++r) {
      const auto reason = static_cast<SuggestionReason>(r);
      tails_[r] = reason == SuggestionReason::kNone ? "link," : "skip,";
      AppendCsvCell(tails_[r], SuggestionReasonName(reason));
      tails_[r] += ',';
      tails_[r] += file.hash;
      tails_[r] += "\r\n";
    }
  }

  // The most bytes row `row` can take.
  std::size_t Room(const SuggestedRows::Row& row) const {
    // Must cover whatever Write puts out, since Write checks no bounds. The 4 * 21 stands for
    // line, column, start and end with up to 20 digits and a comma each; the single 4 is for the
    // commas after keyword, found, url and context. The file cell and the tail bring their own
    // separators.
    return kSuggestionIdSize + 1 + fileCell_.size() + 4 * 21 + CsvCellRoom(rows_.Keyword(row).size()) +
           CsvCellRoom(row.foundSize) + CsvCellRoom(rows_.Url(row).size()) + CsvCellRoom(row.contextSize) + 4 +
           tails_[static_cast<std::size_t>(row.reason)].size();
  }

  // Writes row `row` at `at`, which has Room(row) bytes; returns where it ends.
  char* Write(const SuggestedRows::Row& row, char* at) const {
    FormatSuggestionId(row.id, at);  // letters and digits, never quoted
    at += kSuggestionIdSize;
    *at++ = ',';
    at = Put(at, fileCell_);
    at = Number(at, row.line);
    at = Number(at, row.column);
    at = Number(at, row.start);
    at = Number(at, row.end);
    // A page name has no keyword line, so its number must not be used as an index into the cells;
    // without cells to share, the texts are quoted here as well.
    const bool line = lines_ != nullptr && row.keyword != SuggestedRows::kPageName;
    at = line ? Put(at, lines_->keywordCells[row.keyword]) : WriteCsvCell(at, rows_.Keyword(row));
    *at++ = ',';
    // The form found is mostly the keyword as its line writes it, whose cell is made.
    const std::string_view found = rows_.Found(row);
    // If the page writes the word in another way, say "Garden" for the line "garden", the texts
    // differ and the cell is made anew.
    at = line && found == lines_->keywords[row.keyword] ? Put(at, lines_->keywordCells[row.keyword])
                                                       : WriteCsvCell(at, found);
    *at++ = ',';
    if (!line) {
      at = WriteCsvCell(at, rows_.Url(row));
    } else if (row.url != kNoUrl) {
      // A row without a URL writes nothing here, and the comma below leaves an empty cell.
      at = Put(at, lines_->urlCells[row.url]);
    }
    *at++ = ',';
    at = WriteCsvCell(at, rows_.Context(row));
    *at++ = ',';
    return Put(at, tails_[static_cast<std::size_t>(row.reason)]);
  }

 private:
  static char* Put(char* at, std::string_view text) { return PutCsvBytes(at, text); }
  // Twenty characters hold the largest 64-bit value, so to_chars cannot fail and the comma takes
  // the twenty-first.
  static char* Number(char* at, std::uint64_t value) {
    at = std::to_chars(at, at + 20, value).ptr;
    *at = ',';
    return at + 1;
  }

  // Borrowed like lines_: both must outlive this object, which its users make and drop within one
  // call.
  const SuggestedRows& rows_;
  const CsvLines* lines_;
  // Ends with its comma, as the tails end with their line break.
  std::string fileCell_;
  std::array<std::string, kSuggestionReasons> tails_;
};

}  // namespace

// Forms a file's rows in memory without touching the buffer or the output, so it can run apart
// from the AddFile that later writes them in turn. Does nothing for JSON or for a file without
// rows.
void SuggestionWriter::Prepare(const SuggestedFile& file, SuggestedRows& rows) const {
  if (state_->format != SuggestionFormat::kCsv || rows.Empty()) return;
  const CsvRows csv(file, rows, state_->LinesOf(rows));
  std::size_t room = 0;
  // The sum is an upper limit, as it counts the worst case of each row; the length really used is
  // measured after writing.
  for (const SuggestedRows::Row& row : rows.Rows()) room += csv.Room(row);
  // A huge page's rows are left to AddFile, which writes them a piece at a time, so that
  // no file's suggestions are held twice over in memory.
  constexpr std::size_t kPreparedLimit = std::size_t{32} << 20;
  if (room > kPreparedLimit) return;
  auto bytes = std::make_unique_for_overwrite<char[]>(room);
  char* at = bytes.get();
  for (const SuggestedRows::Row& row : rows.Rows()) at = csv.Write(row, at);
  const auto size = static_cast<std::size_t>(at - bytes.get());
  rows.SetPrepared(std::move(bytes), size);
}

// Takes one of three ways: JSON row by row, CSV bytes from Prepare as they are, or CSV rows formed
// right in the buffer. The order of the calls is the order of the files in the output.
void SuggestionWriter::AddFile(const SuggestedFile& file, const SuggestedRows& rows) {
  State& state = *state_;
  if (state.format == SuggestionFormat::kJson) {
    // JSON goes through its library, a row at a time.
    AddFile(file, std::span<const Suggestion>());
    for (std::size_t i = 0; i < rows.Size(); ++i) state.PutJson(rows.At(i));
    return;
  }
  // Prepared rows already carry the hash given to Prepare; the one in file is not used for them.
  if (!rows.Prepared().empty()) {
    state.Put(rows.Prepared());
    return;
  }
  const CsvRows csv(file, rows, state.LinesOf(rows));
  for (std::size_t i = 0; i < rows.Size(); ++i) {
    const SuggestedRows::Row& row = rows.Rows()[i];
    // Room may flush, so the pointer has to be fetched anew for every row.
    char* at = state.Room(csv.Room(row));
    if (at == nullptr) {
      // A row longer than a piece (a keyword of many kilobytes): the way of a Suggestion.
      const Suggestion whole = rows.At(i);
      // The overload for Suggestion builds the row as a string, and Put passes a string longer
      // than a piece straight on.
      AddFile(file, std::span(&whole, 1));
      continue;
    }
    // Moves on by the bytes written, which are mostly fewer than the room asked for.
    state.used += static_cast<std::size_t>(csv.Write(row, at) - at);
  }
}

// To be called once, after the last AddFile. It closes the JSON lists, then flushes, and only then
// commits, so that the last piece is part of what is committed.
void SuggestionWriter::Finish() {
  State& state = *state_;
  if (state.format == SuggestionFormat::kJson) {
    std::string files = "\n],\n\"files\": [";
    for (std::size_t i = 0; i < state.files.size(); ++i) files += (i > 0 ? ",\n" : "\n") + Dump(state.files[i]);
    files += "\n]}\n";
    state.Put(files);
  }
  state.Flush();
  if (state.file) {
    state.file->Commit();
  } else if (!state.out->flush()) {
    throw EInOutError(EIO, "The suggestions could not be written");
  }
}

std::string FormatSuggestions(const LinkSuggestions& suggestions, SuggestionFormat format) {
  std::ostringstream out;
  SuggestionWriter writer(out, format, suggestions);
  // Rows go with their files, in the order of the files; rows of a file the list does
  // not name (an edited set) come after, with no hash of their own.
  std::unordered_map<std::string_view, std::vector<std::size_t>> byFile;
  // Indices are gathered in the order of the rows, so rows of one file keep their order even if
  // others lay between them. The keys are views of the names in suggestions, which does not change
  // here.
  for (std::size_t i = 0; i < suggestions.rows.size(); ++i) byFile[suggestions.rows[i].file].push_back(i);
  std::vector<Suggestion> rows;
  auto add = [&](const SuggestedFile& file) {
    rows.clear();
    const auto found = byFile.find(file.name);
    if (found != byFile.end()) {
      for (const std::size_t i : found->second) rows.push_back(suggestions.rows[i]);
      // What is left in the map afterwards are the files that the list does not name. It also
      // keeps a file listed twice from having its rows written twice.
      byFile.erase(found);
    }
    writer.AddFile(file, rows);
  };
  for (const SuggestedFile& file : suggestions.files) add(file);
  std::vector<std::string> rest;
  for (const auto& [name, indices] : byFile) rest.emplace_back(name);
  // The map has no fixed order; sorting makes equal input give equal output. With files b, a and
  // rows for c, a, b the result is b, a, c.
  std::sort(rest.begin(), rest.end());
  for (const std::string& name : rest) add({name, {}});
  writer.Finish();
  return out.str();
}

void WriteSuggestions(const LinkSuggestions& suggestions, const std::string& path) {
  // Formatted in full before the output is opened, so an error in formatting does not touch the
  // path.
  const std::string text = FormatSuggestions(suggestions, SuggestionFormatOf(path));
  OutputFile output(path);
  output.Write(text);
  output.Commit();
}

LinkSuggestions ParseSuggestions(std::string_view text, SuggestionFormat format, bool linksOnly) {
  return format == SuggestionFormat::kJson ? ParseJson(text, linksOnly) : ParseCsv(text, linksOnly);
}

// The result must hold its own copies of all texts, because the mapping ends when this function
// returns.
LinkSuggestions ReadSuggestions(const std::string& path, bool linksOnly) {
  // Mapped rather than read: a run's suggestions can take hundreds of megabytes.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) RaiseInOutError(errno, path, "reading");
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    RaiseInOutError(err, path, "reading");
  }
  const auto size = static_cast<std::size_t>(st.st_size);
  // mmap refuses a length of 0, so an empty file is passed on as an empty view, which the parsers
  // then refuse with their own message.
  void* mapped = size == 0 ? nullptr : ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  // Saved at once, because the close that follows may change errno. The mapping stays valid
  // without the descriptor.
  const int err = errno;
  ::close(fd);
  if (mapped == MAP_FAILED) RaiseInOutError(err, path, "reading");
  // Ends the mapping on a return as well as on an exception from the parser.
  struct Unmap {
    void* at;
    std::size_t size;
    ~Unmap() {
      if (at != nullptr) ::munmap(at, size);
    }
  } unmap{mapped, size};
  try {
    return ParseSuggestions(std::string_view(static_cast<const char*>(mapped), size), SuggestionFormatOf(path),
                            linksOnly);
  } catch (const EInOutError& error) {
    // Keeps the error code and puts the path in front, which the parsers do not know.
    throw EInOutError(error.ErrorCode(), path + ": " + error.what());
  }
}

}  // namespace quillmere
