/*
 * Turns the names read from a site's pages into a map that says what became of each name and which
 * page a linkable name leads to. MakeSiteMap first goes through all titles for a shared site name,
 * since titles can be cleaned only once that is known. It then judges each name alone through
 * Rules and groups the accepted ones by key. Competing claims are settled last, when all pages
 * have been seen. Pages, names and keywords refer to each other by position, so their order must
 * not change afterwards.
 */
#include "engine/sites/SiteNames.h"

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "engine/base/Text.h"
#include "engine/clean/CaselessText.h"
#include "engine/clean/WordCharacter.h"
#include "engine/sites/StopWords.h"

namespace quillmere {
namespace {

using Status = PageName::Status;
using Source = PageName::Source;

// What joins a site's name to a page's own title.
constexpr std::string_view kSeparators[] = {" | ", " - ", " \u2013 ", " \u2014 ", " :: "};

// Signs a heading ends with to link to itself.
constexpr std::string_view kPermalinkSigns[] = {"\u00b6", "\u00a7", "#", "\U0001f517"};

// Words that may stand before a section number.
constexpr std::string_view kNumberWords[] = {"Chapter", "Appendix", "Section"};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsRoman(char c) { return c == 'I' || c == 'V' || c == 'X' || c == 'L' || c == 'C'; }

// The site name most of the site's titles share, at their start or their end.
struct SiteAffixes {
  // Unset when too few titles share a text; never set to an empty one.
  std::optional<std::string> prefix;
  std::optional<std::string> suffix;
};

// Each title offers the text before the first and after the last place of each separator it
// contains: "Brew | Tea | Garden" offers "Brew" as a prefix and "Garden" as a suffix.
SiteAffixes FindSiteAffixes(const std::vector<ReadPage>& pages) {
  // Per side, how many titles begin or end with each text before or after a separator,
  // in the order first met.
  std::map<std::pair<bool, std::string>, std::pair<std::size_t, std::size_t>> counts;  // -> (titles, first seen)
  std::size_t titled = 0;
  for (const ReadPage& page : pages) {
    const std::string_view title = page.names.title;
    if (title.empty()) continue;
    ++titled;
    std::vector<std::pair<bool, std::string>> mine;
    for (const std::string_view separator : kSeparators) {
      const std::size_t first = title.find(separator);
      if (first == std::string_view::npos) continue;
      const std::size_t last = title.rfind(separator);
      mine.emplace_back(false, std::string(title.substr(0, first)));
      mine.emplace_back(true, std::string(title.substr(last + separator.size())));
    }
    std::sort(mine.begin(), mine.end());
    mine.erase(std::unique(mine.begin(), mine.end()), mine.end());
    for (auto& affix : mine) {
      if (affix.second.empty()) continue;
      // The map's size before the insertion numbers the affixes in the order they were added; that
      // number settles ties below.
      auto [it, added] = counts.try_emplace(std::move(affix), 0, counts.size());
      ++it->second.first;
    }
  }
  SiteAffixes found;
  std::pair<std::size_t, std::size_t> best[2] = {{0, 0}, {0, 0}};
  // With three or four titled pages an affix needs two titles, with five it needs three.
  for (const auto& [affix, count] : counts) {
    // Most titles: at least two, and at least half of those the site has.
    if (count.first < 2 || 2 * count.first < titled) continue;
    auto& side = best[affix.first ? 1 : 0];
    std::optional<std::string>& slot = affix.first ? found.suffix : found.prefix;
    // The map runs in text order, so on equal counts the stored number decides, and the affix
    // added earlier wins.
    if (!slot || count.first > side.first || (count.first == side.first && count.second < side.second)) {
      slot = affix.second;
      side = count;
    }
  }
  return found;
}

// Cuts at most one suffix and one prefix, whichever separator joins them: with "Garden" as the
// suffix, both "Tea | Garden" and "Tea - Garden" give "Tea". The strict size checks keep a text
// whole when nothing would be left of it. The result is a view into `text`.
std::string_view WithoutAffixes(std::string_view text, const SiteAffixes& affixes) {
  for (const std::string_view separator : kSeparators) {
    if (affixes.suffix && text.size() > separator.size() + affixes.suffix->size() &&
        text.ends_with(*affixes.suffix) && text.substr(0, text.size() - affixes.suffix->size()).ends_with(separator)) {
      text.remove_suffix(separator.size() + affixes.suffix->size());
      break;
    }
  }
  for (const std::string_view separator : kSeparators) {
    if (affixes.prefix && text.size() > separator.size() + affixes.prefix->size() &&
        text.starts_with(*affixes.prefix) && text.substr(affixes.prefix->size()).starts_with(separator)) {
      text.remove_prefix(separator.size() + affixes.prefix->size());
      break;
    }
  }
  return text;
}

std::string_view WithoutPermalinkSign(std::string_view text) {
  // Cutting one sign may bare a blank and another sign, so rounds go on until one cuts nothing:
  // "Setup # ¶" becomes "Setup #", then "Setup". A text that is only a sign keeps it.
  for (bool cut = true; cut;) {
    cut = false;
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    for (const std::string_view sign : kPermalinkSigns) {
      if (text.size() > sign.size() && text.ends_with(sign)) {
        text.remove_suffix(sign.size());
        cut = true;
      }
    }
  }
  return text;
}

// The characters of UTF-8 `text` (each byte that is not a continuation byte).
std::size_t Characters(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Counts blanks, which is right only because the page readers leave single spaces between words
// and none at the ends.
std::size_t Words(std::string_view text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), ' ')) + 1; }

// The words of `text`: runs of word characters (and "'" inside them).
std::vector<std::string_view> WordsOf(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t start = std::string_view::npos;
  // Takes one step past the end, where nothing is a word character, so that a word reaching the
  // end is closed too.
  for (std::size_t i = 0; i <= text.size();) {
    char32_t c = 0;
    std::size_t length = 1;
    if (i < text.size()) {
      const auto b = static_cast<unsigned char>(text[i]);
      length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
      // A character cut off by the end of the text is read as a single byte, which keeps the loop
      // below inside the text.
      if (i + length > text.size()) length = 1;
      // The mask keeps the payload bits of the lead byte, and the loop adds six from each further
      // byte. For "é" (C3 A9), C3 & 1F is 3, and 3 << 6 | 29 gives E9.
      c = length == 1 ? b : b & (0x7F >> length);
      for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    const bool word = i < text.size() && (IsWordCharacter(c) || (c == '\'' && start != std::string_view::npos));
    if (word && start == std::string_view::npos) start = i;
    if (!word && start != std::string_view::npos) {
      std::string_view found = text.substr(start, i - start);
      while (!found.empty() && found.back() == '\'') found.remove_suffix(1);
      words.push_back(found);
      start = std::string_view::npos;
    }
    i += length;
  }
  return words;
}

// Keeps a reference to the options, which must outlive it.
class Rules {
 public:
  Rules(const ConversionOptions& options, const std::vector<std::string>& userKeywords)
      : options_(options),
        stopWords_(options.stopWords ? StopWords(*options.stopWords) : StopWords()) {
    // User keywords get the same keys as page names, so the case setting applies to both sides of
    // the lookup in Judge.
    for (const std::string& keyword : userKeywords) userKeys_.insert(Key(keyword));
  }

  // Two names count as the same when their keys are equal. Repeats, user keywords and claims of
  // several pages are all found this way, so a change here moves all three.
  std::string Key(std::string_view text) {
    return options_.ignoreCase ? LowerAscii(caseless_.Form(text)) : std::string(text);
  }

  // The status a name has on its own, before other pages are looked at.
  Status Judge(const std::string& text, const std::string& key) const {
    // The first test that applies gives the status, so a user's keyword is reported as such even
    // when it is also too short. `key` must be Key(text).
    if (userKeys_.contains(key)) return Status::kUserKeyword;
    if (Characters(text) < options_.minNameLength) return Status::kTooShort;
    if (Words(text) > kMostNameWords) return Status::kTooLong;
    const std::vector<std::string_view> words = WordsOf(text);
    // This also holds for an empty list, so a name without a single word character ends up here
    // too.
    if (std::all_of(words.begin(), words.end(), [this](std::string_view w) { return stopWords_.Has(w); })) {
      return Status::kStopWords;
    }
    return Status::kUsed;
  }

 private:
  const ConversionOptions& options_;
  StopWords stopWords_;
  CaselessText caseless_;
  std::unordered_set<std::string> userKeys_;
};

}  // namespace

// Returns the title after its section number, or the whole title when it does not open with one.
// "Chapter 3: Tools" gives "Tools" and "F.3. Setup" gives "Setup".
std::string_view WithoutSectionNumber(std::string_view title) {
  std::size_t at = 0;
  bool worded = false;
  for (const std::string_view word : kNumberWords) {
    if (title.size() > word.size() && title.starts_with(word) && title[word.size()] == ' ') {
      at = word.size() + 1;
      worded = true;
      break;
    }
  }
  // Numbers of digits or single capital letters, joined by ".".
  std::size_t i = at;
  bool digits = false;
  bool number = false;
  while (i < title.size()) {
    const std::size_t start = i;
    while (i < title.size() && IsDigit(title[i])) ++i;
    if (i > start) {
      digits = true;
    } else if (worded && IsRoman(title[i])) {
      while (i < title.size() && IsRoman(title[i])) ++i;
      // Roman letters that run on into other letters or digits belong to an ordinary word:
      // "Section Index" stays whole.
      if (i < title.size() && IsAsciiAlnum(title[i])) return title;
    } else if (IsUpper(title[i]) && (i + 1 == title.size() || !IsAsciiAlnum(title[i + 1]))) {
      ++i;
    } else {
      break;
    }
    number = true;
    // A "." carries the number on only when a letter or digit follows. In "5.2. Setup" the first
    // one does, and the second is left for the closing mark below.
    if (i + 1 < title.size() && title[i] == '.' && IsAsciiAlnum(title[i + 1])) {
      ++i;
      continue;
    }
    break;
  }
  if (!number) return title;
  bool mark = false;
  if (i < title.size() && (title[i] == '.' || (worded && title[i] == ':'))) {
    ++i;
    mark = true;
  }
  // Something must follow the number after a space: "Chapter 3" and "3D Models" stay whole.
  if (i >= title.size() || title[i] != ' ') return title;
  // A bare number must look like one: "5. " or "F.3. ", not "2024 " or "A. ".
  if (!worded && !(mark && digits)) return title;
  while (i < title.size() && title[i] == ' ') ++i;
  return i < title.size() ? title.substr(i) : title;
}

SiteMap MakeSiteMap(const std::vector<ReadPage>& pages, const ConversionOptions& options,
                    const std::vector<std::string>& userKeywords) {
  SiteMap site;
  Rules rules(options, userKeywords);
  const SiteAffixes affixes = FindSiteAffixes(pages);

  // Each page's names, judged alone; the keys of those that may link.
  struct Claim {
    // `page` is a position in site.pages and `name` one in that page's names.
    std::uint32_t page;
    std::uint32_t name;
    bool declared;
  };
  std::vector<std::string> groupKeys;
  std::unordered_map<std::string, std::size_t> groupOf;
  std::vector<std::vector<Claim>> groups;
  site.pages.reserve(pages.size());
  for (std::uint32_t p = 0; p < pages.size(); ++p) {
    const ReadPage& read = pages[p];
    SitePage& page = site.pages.emplace_back();
    page.name = read.name;
    page.output = read.output;
    auto add = [&](std::string_view text, Source source) {
      // A page without a title or heading gives an empty text here, which makes no name.
      if (text.empty()) return;
      page.names.push_back({std::string(text), source, Status::kUsed, kNoPage});
    };
    // A declaration replaces the other sources, so a page that declares an empty list claims
    // nothing.
    if (read.names.declares) {
      for (const std::string& name : read.names.declared) add(name, Source::kDeclared);
    } else {
      // The affix goes first because it may hide the number: with "Garden" as the prefix, "Garden
      // | 5. Tea" becomes "5. Tea" and then "Tea".
      add(WithoutSectionNumber(WithoutAffixes(read.names.title, affixes)), Source::kTitle);
      add(WithoutSectionNumber(WithoutPermalinkSign(WithoutAffixes(read.names.heading, affixes))), Source::kHeading);
      for (const std::string& name : read.names.keywords) add(name, Source::kKeywords);
    }
    std::unordered_set<std::string> mine;
    for (std::uint32_t n = 0; n < page.names.size(); ++n) {
      PageName& name = page.names[n];
      std::string key = rules.Key(name.text);
      // The first source added keeps the name, so a heading equal to the title is the repeated
      // one. This also gives a page at most one claim per group, on which the count of winners
      // below relies.
      if (!mine.insert(key).second) {
        name.status = Status::kRepeated;
        continue;
      }
      name.status = rules.Judge(name.text, key);
      if (name.status != Status::kUsed) continue;
      // A new key takes the next free group number, and the group must be added at once to keep
      // the numbers in step.
      const auto [it, added] = groupOf.try_emplace(std::move(key), groups.size());
      if (added) groups.emplace_back();
      groups[it->second].push_back({p, n, name.source == Source::kDeclared});
    }
  }

  // The pages that claim each name: a declaration outranks the other sources; several
  // claims of one rank make the name ambiguous.
  site.keywords.reserve(groups.size());
  // Walking the groups rather than the hash map gives the keywords in the order of their first
  // claims, the same in each run.
  for (const std::vector<Claim>& claims : groups) {
    const bool declared = std::any_of(claims.begin(), claims.end(), [](const Claim& c) { return c.declared; });
    const auto keyword = static_cast<std::uint32_t>(site.keywords.size());
    SiteKeyword& entry = site.keywords.emplace_back();
    std::size_t winners = 0;
    for (const Claim& claim : claims) {
      PageName& name = site.pages[claim.page].names[claim.name];
      name.keyword = keyword;
      // Outranked pages are listed as claimants too.
      entry.pages.push_back(claim.page);
      if (claim.declared != declared) {
        name.status = Status::kOutranked;
        continue;
      }
      // Claims stand in page order, so the first winner is the earliest page of the deciding rank.
      // If pages 0 and 2 claim a name by title and page 5 declares it, page 5 wins alone and the
      // others are outranked.
      if (winners++ == 0) {
        entry.text = name.text;
        entry.page = claim.page;
      }
    }
    if (winners < 2) continue;
    // If pages 0 and 2 claim a name with equal rank, firstClaimWins keeps page 0 as the target and
    // makes only page 2 ambiguous. Otherwise the keyword has no page and both become ambiguous.
    if (!options.firstClaimWins) entry.page = kNoPage;
    for (const Claim& claim : claims) {
      PageName& name = site.pages[claim.page].names[claim.name];
      // Testing for kUsed keeps the outranked claims as they were marked above.
      if (name.status == Status::kUsed && claim.page != entry.page) name.status = Status::kAmbiguous;
    }
  }
  return site;
}

}  // namespace quillmere
