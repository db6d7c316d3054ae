#include "engine/clean/SuggestionRows.h"

#include <algorithm>
#include <cstring>

#include "engine/RunSummary.h"
#include "engine/base/Text.h"
#include "engine/clean/CharacterReference.h"

namespace quillmere {
namespace {

// Bytes taken on either side before the characters are counted: enough for the
// characters wanted, written as references or in four bytes each.
constexpr std::size_t kContextBytes = 8 * kContextCharacters;

// The length of the well-formed UTF-8 character at text[at], within `to`; 0 when none
// starts there.
std::size_t Utf8Length(std::string_view text, std::size_t at, std::size_t to) {
  const auto b = static_cast<unsigned char>(text[at]);
  const std::size_t length = b < 0x80 ? 1 : b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
  if (length == 0 || at + length > to) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return 0;
  }
  return length;
}

// Characters of text[from, to): a byte that starts no UTF-8 character counts as one.
std::uint64_t CountCharacters(std::string_view text, std::size_t from, std::size_t to) {
  std::uint64_t count = 0;
  while (from < to) {
    const std::size_t length = Utf8Length(text, from, to);
    from += length == 0 ? 1 : length;
    ++count;
  }
  return count;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Text as a reader sees it, character by character: `text` holds them, `starts` where
// each begins.
struct Visible {
  std::string text;
  std::vector<std::size_t> starts;

  void Space() {
    if (!starts.empty() && text[starts.back()] == ' ') return;
    starts.push_back(text.size());
    text += ' ';
  }

  // Appends page[from, to), a stretch of one text run.
  void Add(std::string_view page, std::size_t from, std::size_t to) {
    while (from < to) {
      const auto b = static_cast<unsigned char>(page[from]);
      if (b == '&') {
        const CharacterReference reference = ReadCharacterReference(page, from, to);
        if (reference.end != 0) {
          starts.push_back(text.size());
          AppendUtf8(text, reference.character);
          from = reference.end;
          continue;
        }
      }
      if (b < 0x20 || b == 0x7F) {
        Space();
        ++from;
        continue;
      }
      if (b == ' ') {
        Space();
        ++from;
        continue;
      }
      const std::size_t length = std::max<std::size_t>(Utf8Length(page, from, to), 1);
      starts.push_back(text.size());
      text.append(page.substr(from, length));
      from += length;
    }
  }
};

bool IsInline(std::string_view name) {
  static constexpr std::string_view kInline[] = {"a",    "abbr", "b",    "bdi",  "bdo",    "big",   "cite", "code",
                                                 "data", "dfn",  "em",   "font", "i",      "kbd",   "mark", "nobr",
                                                 "q",    "s",    "samp", "small", "span",  "strike", "strong", "sub",
                                                 "sup",  "time", "tt",   "u",    "var",    "wbr"};
  return std::find(std::begin(kInline), std::end(kInline), name) != std::end(kInline);
}

// Whether the markup between two text runs parts the words on either side: a tag other
// than an inline one (a line break, a paragraph, a cell...) does.
bool GapParts(std::string_view gap) {
  for (std::size_t at = gap.find('<'); at != std::string_view::npos; at = gap.find('<', at + 1)) {
    std::size_t i = at + 1;
    if (i < gap.size() && gap[i] == '/') ++i;
    std::size_t end = i;
    while (end < gap.size() && ((gap[end] >= 'a' && gap[end] <= 'z') || (gap[end] >= 'A' && gap[end] <= 'Z') ||
                                (gap[end] >= '0' && gap[end] <= '9'))) {
      ++end;
    }
    if (end == i) continue;  // a comment, a doctype: nothing a reader sees
    if (!IsInline(LowerAscii(gap.substr(i, end - i)))) return true;
  }
  return false;
}

// The run holding offset `at` (the last that starts at or before it).
std::size_t RunOf(const std::vector<PageMap::Range>& runs, std::size_t at) {
  const auto after = std::upper_bound(runs.begin(), runs.end(), at,
                                      [](std::size_t a, const PageMap::Range& run) { return a < run.start; });
  return after == runs.begin() ? 0 : static_cast<std::size_t>(after - runs.begin()) - 1;
}

// Trims blanks at both ends.
std::string Trimmed(std::string text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::string SuggestionId(std::string_view name, std::size_t start, std::size_t end, std::string_view form) {
  // FNV-1a over the fields, each closed by its length, then mixed (splitmix64's end)
  // so that neighbouring offsets give unrelated ids.
  std::uint64_t hash = 14695981039346656037ULL;
  auto add = [&hash](std::string_view bytes) {
    for (const char c : bytes) {
      hash ^= static_cast<unsigned char>(c);
      hash *= 1099511628211ULL;
    }
    for (std::uint64_t n = bytes.size(), k = 0; k < 8; ++k, n >>= 8) {
      hash ^= n & 0xFF;
      hash *= 1099511628211ULL;
    }
  };
  add(name);
  add(std::to_string(start));
  add(std::to_string(end));
  add(form);
  hash ^= hash >> 30;
  hash *= 0xBF58476D1CE4E5B9ULL;
  hash ^= hash >> 27;
  hash *= 0x94D049BB133111EBULL;
  hash ^= hash >> 31;
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string id = "q";
  for (int shift = 60; shift >= 0; shift -= 4) id += kDigits[(hash >> shift) & 15];
  return id;
}

std::string VisibleContext(std::string_view page, const std::vector<PageMap::Range>& runs, std::size_t start,
                           std::size_t end) {
  if (runs.empty()) return {};
  const std::size_t home = RunOf(runs, start);

  // Before: whole runs (or their ends) back to kContextBytes, then the last characters.
  Visible before;
  {
    std::vector<std::pair<std::size_t, std::size_t>> pieces;  // backwards
    std::size_t taken = 0;
    std::size_t to = start;
    for (std::size_t r = home + 1; r-- > 0 && taken < kContextBytes;) {
      const std::size_t from = std::max(runs[r].start, to > kContextBytes - taken ? to - (kContextBytes - taken) : 0);
      // The occurrence's own run may give nothing before it, yet parts it from the run
      // before by its markup.
      if (from < to || r == home) pieces.emplace_back(from, to);
      taken += to - from;
      if (r > 0) to = runs[r - 1].end;
    }
    for (std::size_t p = pieces.size(); p-- > 0;) {
      auto [from, to2] = pieces[p];
      if (p == pieces.size() - 1) from = WholeUtf8Start(page, from, to2);
      before.Add(page, from, to2);
      if (p > 0 && GapParts(page.substr(to2, pieces[p - 1].first - to2))) before.Space();
    }
  }
  Visible found;
  found.Add(page, start, end);
  Visible after;
  {
    std::size_t taken = 0;
    std::size_t from = end;
    for (std::size_t r = home; r < runs.size() && taken < kContextBytes; ++r) {
      if (r > home) {
        if (GapParts(page.substr(runs[r - 1].end, runs[r].start - runs[r - 1].end))) after.Space();
        from = runs[r].start;
      }
      std::size_t to = std::min(runs[r].end, from + (kContextBytes - taken));
      if (to < runs[r].end) to = WholeUtf8End(page, from, to);
      after.Add(page, from, to);
      taken += to - from;
    }
  }
  std::string context;
  const std::size_t skip = before.starts.size() > kContextCharacters ? before.starts.size() - kContextCharacters : 0;
  if (skip < before.starts.size()) context.append(before.text, before.starts[skip]);
  context += found.text;
  const std::size_t keep = std::min(after.starts.size(), kContextCharacters);
  context.append(after.text, 0, keep < after.starts.size() ? after.starts[keep] : after.text.size());
  // Blanks met at the seams of the three parts, and at the ends.
  std::string joined;
  joined.reserve(context.size());
  for (const char c : context) {
    if (c == ' ' && !joined.empty() && joined.back() == ' ') continue;
    joined += c;
  }
  return Trimmed(std::move(joined));
}

std::vector<Suggestion> SuggestionRows(std::string_view page, std::string_view name, const CleanLinker& linker,
                                       const ConversionJob& job) {
  const std::vector<CleanLinker::Considered>& considered = linker.ConsideredOccurrences();
  std::vector<Suggestion> rows;
  if (considered.empty()) return rows;
  const PageMap& map = linker.Map();
  std::vector<PageMap::Range> runs;
  runs.reserve(map.linkable.size() + map.shaded.size());
  for (const PageMap::Range& run : map.linkable) runs.push_back(run);
  for (const PageMap::Shaded& run : map.shaded) runs.push_back({run.start, run.end});
  std::sort(runs.begin(), runs.end(), [](const PageMap::Range& a, const PageMap::Range& b) { return a.start < b.start; });

  rows.reserve(considered.size());
  // Lines and columns are counted on from one occurrence to the next.
  std::size_t at = 0, lineStart = 0;
  std::uint64_t line = 1, column = 1;
  for (const CleanLinker::Considered& occurrence : considered) {
    const std::size_t start = occurrence.start;
    bool newLine = false;
    for (const void* lf; at < start && (lf = std::memchr(page.data() + at, '\n', start - at)) != nullptr;) {
      at = static_cast<std::size_t>(static_cast<const char*>(lf) - page.data()) + 1;
      lineStart = at;
      ++line;
      newLine = true;
    }
    if (newLine) column = 1 + CountCharacters(page, lineStart, start);
    else column += CountCharacters(page, at, start);
    at = start;

    Suggestion& row = rows.emplace_back();
    const std::string_view form = linker.Forms().Texts()[occurrence.form];
    row.id = SuggestionId(name, start, occurrence.end, form);
    row.file = name;
    row.line = line;
    row.column = column;
    row.start = start;
    row.end = occurrence.end;
    row.keyword = job.keywords[occurrence.keyword];
    row.found = page.substr(start, occurrence.end - start);
    if (occurrence.url != kNoUrl) row.url = job.urls[occurrence.url];
    row.context = VisibleContext(page, runs, start, occurrence.end);
    row.link = occurrence.reason == SuggestionReason::kNone;
    row.reason = occurrence.reason;
  }
  return rows;
}

}  // namespace quillmere
