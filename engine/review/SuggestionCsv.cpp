/*
 * Turns suggestions into CSV and back. Writing has two paths whose bytes must agree:
 * AppendSuggestionCsv grows a string from one Suggestion, while SuggestionCsvRows fills memory
 * sized by Room from packed rows, copying cells made ahead for the file, the reasons and the job's
 * lines. ParseSuggestionsCsv goes through the text once, from the settings line to the column
 * names to the rows, and builds the list of files as rows name them. The first error throws, so a
 * caller gets either the whole set or none of it.
 */
#include "engine/review/SuggestionCsv.h"

#include <charconv>
#include <cerrno>
#include <map>
#include <optional>
#include <unordered_map>

#include "engine/EInOutError.h"
#include "engine/RunSummary.h"
#include "engine/base/CsvCells.h"
#include "engine/base/DecimalNumber.h"
#include "engine/base/Text.h"
#include "engine/review/SuggestionFormat.h"
#include "engine/review/SuggestionSettings.h"

namespace quillmere {
namespace {

[[noreturn]] void Refuse(const std::string& why) { throw EInOutError(EINVAL, why); }

// A 64-bit value has at most 20 digits, so 24 bytes always suffice and `error` needs no check.
void AppendNumber(std::string& out, std::uint64_t value) {
  char digits[24];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, end);
}

// Blanks a person may leave around a cell's text (not inside it).
std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsSpaceOrTab(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpaceOrTab(text.back())) text.remove_suffix(1);
  return text;
}

// Writes `value` and a comma at `at`; returns where they end.
char* Number(char* at, std::uint64_t value) {
  // The largest value, 18446744073709551615, has exactly 20 digits, so the conversion fits; with
  // the comma that makes the 21 bytes Room counts for each number.
  at = std::to_chars(at, at + 20, value).ptr;
  *at = ',';
  return at + 1;
}

}  // namespace

std::string SuggestionCsvHead(const LinkSuggestions& settings) {
  std::string line = std::string(kSuggestionsMagic) + " " + std::to_string(kSuggestionsVersion);
  for (const auto& [key, value] : SuggestionSettingPairs(settings)) {
    line += ',';
    // Key and value are joined before quoting, so a value with a comma in it stays in one cell,
    // and the parser splits that cell at its first "=".
    AppendCsvCell(line, key + "=" + value);
  }
  // The first CR LF ends the settings line and the second is the empty line, which the parser
  // passes over as a blank record.
  line += "\r\n\r\n";
  for (std::size_t c = 0; c < kSuggestionColumns.size(); ++c) line += std::string(c > 0 ? "," : "") + std::string(kSuggestionColumns[c]);
  line += "\r\n";
  return line;
}

// The cells must come in the order of kSuggestionColumns, since SuggestionCsvHead writes the names
// from that list.
void AppendSuggestionCsv(std::string& out, const Suggestion& row, std::string_view hash) {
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
  // The decision is taken from row.link, not from the reason, because an edited row may carry any
  // pair of the two; packed rows derive it from the reason instead.
  out += row.link ? "link," : "skip,";
  cell(SuggestionReasonName(row.reason));
  // The hash is appended without quoting and ends the line, so it must hold nothing that CSV would
  // quote; an empty one leaves an empty last cell.
  out += hash;
  out += "\r\n";
}

// Each cell gets the index of its line, so a row's keyword or URL number picks its cell directly.
// The spans point into the job's lists, which must outlive this object.
SuggestionCsvLines::SuggestionCsvLines(const SuggestedRows& rows) : keywords(rows.KeywordLines()), urls(rows.UrlLines()) {
  for (const std::string& keyword : keywords) AppendCsvCell(keywordCells.emplace_back(), keyword);
  for (const std::string& url : urls) AppendCsvCell(urlCells.emplace_back(), url);
}

// Compares the lists' addresses and sizes, not their texts: this costs nothing per line, and an
// equal copy of a list held elsewhere does not count as the same.
bool SuggestionCsvLines::Of(const SuggestedRows& rows) const {
  return rows.KeywordLines().data() == keywords.data() && rows.KeywordLines().size() == keywords.size() &&
         rows.UrlLines().data() == urls.data() && rows.UrlLines().size() == urls.size();
}

// Keeps a reference to `rows` and the pointer `lines`, so both must outlive this object. `lines`
// must have been made of the same lists as `rows`, because Write indexes its cells with the rows'
// line numbers.
SuggestionCsvRows::SuggestionCsvRows(const SuggestedFile& file, const SuggestedRows& rows, const SuggestionCsvLines* lines)
    : rows_(rows), lines_(lines) {
  AppendCsvCell(fileCell_, rows.File());
  fileCell_ += ',';
  // Tails are indexed by the reason's number, so the reasons must stay numbered from 0 without
  // gaps. With hash H, kNone gives "link,,H" and kUrlLimit gives "skip,URL limit,H", each followed
  // by CR LF.
  for (std::size_t r = 0; r < tails_.size(); ++r) {
    const auto reason = static_cast<SuggestionReason>(r);
    tails_[r] = reason == SuggestionReason::kNone ? "link," : "skip,";
    AppendCsvCell(tails_[r], SuggestionReasonName(reason));
    tails_[r] += ',';
    tails_[r] += file.hash;
    tails_[r] += "\r\n";
  }
}

// Adds up the worst case: 18 bytes for the id and its comma, the file cell with its comma, 84 for
// four numbers, the four text cells at their largest, their 4 commas, and the tail. Any cell added
// to Write must be counted here too, or Write runs past its memory.
std::size_t SuggestionCsvRows::Room(const SuggestedRows::Row& row) const {
  return kSuggestionIdSize + 1 + fileCell_.size() + 4 * 21 + CsvCellRoom(rows_.Keyword(row).size()) +
         CsvCellRoom(row.foundSize) + CsvCellRoom(rows_.Url(row).size()) + CsvCellRoom(row.contextSize) + 4 +
         tails_[static_cast<std::size_t>(row.reason)].size();
}

char* SuggestionCsvRows::Write(const SuggestedRows::Row& row, char* at) const {
  FormatSuggestionId(row.id, at);  // letters and digits, never quoted
  at += kSuggestionIdSize;
  *at++ = ',';
  at = PutCsvBytes(at, fileCell_);
  at = Number(at, row.line);
  at = Number(at, row.column);
  at = Number(at, row.start);
  at = Number(at, row.end);
  // A page's name has kPageName as its keyword, which is no index into the cells, so it takes the
  // slower path through Keyword and Url, as does a row without prepared lines.
  const bool line = lines_ != nullptr && row.keyword != SuggestedRows::kPageName;
  at = line ? PutCsvBytes(at, lines_->keywordCells[row.keyword]) : WriteCsvCell(at, rows_.Keyword(row));
  *at++ = ',';
  // The form found is mostly the keyword as its line writes it, whose cell is made.
  const std::string_view found = rows_.Found(row);
  at = line && found == lines_->keywords[row.keyword] ? PutCsvBytes(at, lines_->keywordCells[row.keyword])
                                                     : WriteCsvCell(at, found);
  *at++ = ',';
  if (!line) {
    at = WriteCsvCell(at, rows_.Url(row));
  } else if (row.url != kNoUrl) {
    // With kNoUrl nothing is written between the commas, which leaves the same empty cell as an
    // empty URL.
    at = PutCsvBytes(at, lines_->urlCells[row.url]);
  }
  *at++ = ',';
  at = WriteCsvCell(at, rows_.Context(row));
  *at++ = ',';
  return PutCsvBytes(at, tails_[static_cast<std::size_t>(row.reason)]);
}

LinkSuggestions ParseSuggestionsCsv(std::string_view text, bool linksOnly) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a spreadsheet's byte order mark
  // Some spreadsheets save with ";" or a tab between cells: the first line tells.
  char separator = ',';
  const auto magic = [](int version) { return std::string(kSuggestionsMagic) + " " + std::to_string(version); };
  // The separator must be known before the reader is made. If the byte after magic and version is
  // ";" or a tab, that becomes the separator; anything else keeps the comma.
  for (const int version : {1, kSuggestionsVersion}) {
    if (text.substr(0, magic(version).size()) == magic(version) && text.size() > magic(version).size()) {
      const char next = text[magic(version).size()];
      if (next == ';' || next == '\t') separator = next;
    }
  }
  CsvReader reader(text, separator);
  std::vector<std::string_view> cells;
  // A row whose cells are all blank, such as ",,,", counts as an empty line, so one cleared in a
  // spreadsheet is skipped and not refused for its missing decision.
  auto blank = [&cells] {
    for (const std::string_view cell : cells) {
      if (!Trim(cell).empty()) return false;
    }
    return true;
  };
  auto nextRecord = [&] {
    while (reader.Next(cells)) {
      if (!blank()) return true;
    }
    return false;
  };
  LinkSuggestions s = EmptySuggestions();
  int version = 0;
  if (nextRecord()) {
    for (const int known : {1, kSuggestionsVersion}) {
      if (Trim(cells[0]) == magic(known)) version = known;
    }
  }
  // Version 0 means that there was no record or that its first cell matched no known version. A
  // cell that at least begins with the magic gets the message about formats, so that a file of
  // another version is not called something else altogether.
  if (version == 0) {
    if (!cells.empty() && Trim(cells[0]).substr(0, kSuggestionsMagic.size()) == kSuggestionsMagic) {
      Refuse("the suggestion file is of format \"" + std::string(cells[0]) + "\"; this program reads \"" +
             magic(kSuggestionsVersion) + "\" and \"" + magic(1) + "\"");
    }
    Refuse("not a suggestion file (it does not start with \"" + magic(kSuggestionsVersion) + "\")");
  }
  for (std::size_t c = 1; c < cells.size(); ++c) {
    const std::string_view cell = UnguardCsvCell(cells[c]);
    if (Trim(cell).empty()) continue;
    // Only the first "=" splits, so "filter=a=b" gives the key "filter" and the value "a=b". The
    // key is trimmed, while the value keeps its blanks.
    const std::size_t equals = cell.find('=');
    if (equals == std::string_view::npos) {
      Refuse("row " + std::to_string(reader.Record()) + ": expected KEY=VALUE, not \"" + std::string(cell) + "\"");
    }
    ReadSuggestionSetting(Trim(cell.substr(0, equals)), cell.substr(equals + 1), s, "row " + std::to_string(reader.Record()));
  }
  if (!nextRecord()) Refuse("the suggestion file has no row of column names");
  // Columns are found by their names, so that a spreadsheet may move them or add its own.
  constexpr std::size_t kNone = std::string::npos;
  std::map<std::string, std::size_t> named;
  // Names are lowered and trimmed, so " File" is found as "file"; emplace keeps the first of two
  // columns with the same name.
  for (std::size_t c = 0; c < cells.size(); ++c) named.emplace(LowerAscii(Trim(cells[c])), c);
  auto column = [&](const char* name, bool required) {
    const auto found = named.find(name);
    if (found != named.end()) return found->second;
    if (required) Refuse("row " + std::to_string(reader.Record()) + ": no column \"" + std::string(name) + "\"");
    return kNone;
  };
  // The version decides which hash column is required: "sha256" in version 1, "xxh128" in version
  // 2.
  const std::string hashName(SuggestionHashName(version));
  const std::size_t idColumn = column("id", true), fileColumn = column("file", true), startColumn = column("start", true),
                    endColumn = column("end", true), foundColumn = column("found", true), urlColumn = column("url", true),
                    decisionColumn = column("decision", true), hashColumn = column(hashName.c_str(), true),
                    lineColumn = column("line", false), columnColumn = column("column", false),
                    keywordColumn = column("keyword", false), contextColumn = column("context", false),
                    reasonColumn = column("reason", false);
  // A cell as written; only one that begins with "'" may carry the formula guard.
  auto at = [&cells](std::size_t c) -> std::string_view {
    // Covers both a row cut short and an optional column that is absent, whose index is npos:
    // either reads as an empty cell.
    if (c >= cells.size()) return {};
    return cells[c].empty() || cells[c].front() != '\'' ? cells[c] : UnguardCsvCell(cells[c]);
  };
  std::unordered_map<std::string, std::size_t> fileOf;
  std::string lastFile;
  std::size_t lastIndex = 0;
  while (nextRecord()) {
    auto where = [&] { return "row " + std::to_string(reader.Record()); };
    bool link = false;
    if (!ParseSuggestionDecision(Trim(at(decisionColumn)), link)) {
      Refuse(where() + ": the decision must be link or skip, not \"" + std::string(at(decisionColumn)) + "\"");
    }
    const std::string_view file = at(fileColumn);
    if (file.empty()) Refuse(where() + ": no file");
    // A person's row may leave its file's hash out: nothing is checked then.
    // Rows of one file mostly come together, each with its file's hash.
    const std::string_view hash = Trim(at(hashColumn));
    // While file and hash repeat those of the row before, the map lookup and the hash check are
    // skipped. The test for no files comes first because s.files[lastIndex] does not exist before
    // the first row.
    if (s.files.empty() || !SameBytes(file, lastFile) || !SameBytes(s.files[lastIndex].hash, hash)) {
      if (!hash.empty() && !IsSuggestionHash(hash, version)) {
        Refuse(where() + ": " + SuggestionHashForm(version) + ", or nothing");
      }
      // The first row of a file adds it to the list and fixes its hash. For files a, b, a the
      // third row finds index 0 again, and its hash is compared with the one kept there.
      const auto [known, added] = fileOf.try_emplace(std::string(file), s.files.size());
      if (added) s.files.push_back({std::string(file), std::string(hash)});
      lastFile = file;
      lastIndex = known->second;
      if (s.files[lastIndex].hash != hash) {
        Refuse(where() + ": another " + hashName + " than the rows before it give " + lastFile);
      }
    }
    std::uint64_t start = 0, end = 0;
    // An empty range is refused as well: 5 to 5 throws, 5 to 6 is one byte.
    if (!ParseDecimal(Trim(at(startColumn)), start) || !ParseDecimal(Trim(at(endColumn)), end) || end <= start) {
      Refuse(where() + ": start and end must be byte offsets, start before end");
    }
    // An empty or absent reason reads as kNone, whatever the decision, so a person may mark a row
    // skip without giving a reason.
    const std::optional<SuggestionReason> reason = ParseSuggestionReason(Trim(at(reasonColumn)));
    if (!reason) Refuse(where() + ": unknown reason \"" + std::string(at(reasonColumn)) + "\"");
    // Stands after the checks and the file's entry, so a faulty skip row still throws and its file
    // is still listed.
    if (linksOnly && !link) continue;
    Suggestion row;
    row.start = start;
    row.end = end;
    row.id = Trim(at(idColumn));
    row.file = file;
    // Only shown: a person may leave them out.
    if (!ParseDecimal(Trim(at(lineColumn)), row.line)) row.line = 0;
    if (!ParseDecimal(Trim(at(columnColumn)), row.column)) row.column = 0;
    row.keyword = at(keywordColumn);
    // Not trimmed, because it stands for the file's exact bytes from start to end, blanks
    // included.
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

}  // namespace quillmere
