/*
 * Keeps the one list of setting keys that both forms of a suggestion file use.
 * SuggestionSettingPairs turns the options into texts, and ReadSuggestionSetting takes such a text
 * back into the options, one key per call, starting from EmptySuggestions. The two must agree on
 * keys and spellings: a key written by the first but unknown to the second makes the file
 * unreadable. Settings given by several pairs, the excludes and stop words, build up over the
 * calls.
 */
#include "engine/review/SuggestionSettings.h"

#include <cerrno>

#include "engine/BatchId.h"
#include "engine/EInOutError.h"
#include "engine/base/DecimalNumber.h"
#include "engine/base/Text.h"

namespace quillmere {
namespace {

[[noreturn]] void Refuse(const std::string& why) { throw EInOutError(EINVAL, why); }

std::string_view YesNo(bool value) { return value ? "yes" : "no"; }

// Split undoes this, cutting at every comma, so the names must not hold one: "script" and "style"
// become "script,style".
std::string Joined(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) joined += (joined.empty() ? "" : ",") + name;
  return joined;
}

// Empty pieces are dropped, so "a,,b," gives "a" and "b", and an empty text gives an empty list.
std::vector<std::string> Split(std::string_view list) {
  std::vector<std::string> names;
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    const std::string_view name = list.substr(0, comma);
    if (!name.empty()) names.emplace_back(name);
    // Without this stop the loop would never end: npos + 1 wraps round to 0, and nothing more
    // would be removed from the list.
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return names;
}

}  // namespace

// SuggestionJsonHead works from these pairs as well, and tells booleans by the exact words "yes"
// and "no" and numbers by their keys. A new setting needs a branch in ReadSuggestionSetting too.
std::vector<std::pair<std::string, std::string>> SuggestionSettingPairs(const LinkSuggestions& s) {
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
  // One pair for each pattern, which the reader appends in the same order.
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
    if (o.stopWords) {
      for (const std::string& word : *o.stopWords) pairs.emplace_back("stop-word", word);
    }
  }
  return pairs;
}

// A repeated key replaces the earlier value, except for "exclude" and "stop-word", which append. A
// refusal leaves the settings read before it in `s`, so a caller that catches the exception should
// not go on using `s`.
void ReadSuggestionSetting(std::string_view key, std::string_view value, LinkSuggestions& s, const std::string& where) {
  ConversionOptions& o = s.options;
  // Any ASCII case is taken, so "YES" sets true. The target is changed only after the value has
  // passed.
  auto yesNo = [&](bool& into) {
    const std::string lower = LowerAscii(value);
    if (lower != "yes" && lower != "no") Refuse(where + ": " + std::string(key) + "= must be yes or no");
    into = lower == "yes";
  };
  auto number = [&](std::size_t& into) {
    if (!ParseDecimal(value, into)) Refuse(where + ": " + std::string(key) + "= must be a number");
  };
  if (key == "seed") {
    if (!ParseDecimal(value, s.seed)) Refuse(where + ": seed= must be a number from 0 to 4294967295");
  } else if (key == "batch") {
    // An empty id is accepted, as SuggestionSettingPairs writes the pair even when `s.batch` is
    // empty.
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
    // Replaces the list as a whole, so an empty value clears it. The JSON reader fills this
    // setting from a list itself and does not come here for it.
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
    // Drops any stop words read before it, as no list at all stands for the built-in one.
    if (lower == "built-in") o.stopWords.reset();
    // A list that exists already is kept, because "stop-word" may come first: the JSON reader goes
    // through its keys sorted, and "stop-word" sorts before "stop-words".
    if (lower == "own" && !o.stopWords) o.stopWords.emplace();
  } else if (key == "stop-word") {
    // The first word makes the list, so the words count even without "stop-words=own" ahead of
    // them.
    if (!o.stopWords) o.stopWords.emplace();
    o.stopWords->emplace_back(value);
  } else {
    Refuse(where + ": unknown setting \"" + std::string(key) + "\"");
  }
}

LinkSuggestions EmptySuggestions() {
  LinkSuggestions s;
  // No setting key carries the mode, so it is fixed here and reading the settings leaves it as it
  // is.
  s.options.mode = LinkingMode::kClean;
  return s;
}

}  // namespace quillmere
