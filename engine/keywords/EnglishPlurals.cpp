#include "engine/keywords/EnglishPlurals.h"

#include <algorithm>
#include <utility>

#include "engine/base/Text.h"

namespace quillmere {
namespace {

// Nouns whose plural no rule forms. Only a whole last word is looked up: "human" and
// "German" end like "man" but take "-s", so compounds are left to the regular rules.
constexpr std::pair<std::string_view, std::string_view> kIrregular[] = {
    {"child", "children"},   {"person", "people"},      {"man", "men"},
    {"woman", "women"},      {"mouse", "mice"},          {"louse", "lice"},
    {"foot", "feet"},        {"tooth", "teeth"},         {"goose", "geese"},
    {"ox", "oxen"},          {"cactus", "cacti"},        {"fungus", "fungi"},
    {"nucleus", "nuclei"},   {"radius", "radii"},        {"stimulus", "stimuli"},
    {"analysis", "analyses"}, {"basis", "bases"},        {"crisis", "crises"},
    {"diagnosis", "diagnoses"}, {"hypothesis", "hypotheses"}, {"thesis", "theses"},
    {"axis", "axes"},        {"criterion", "criteria"},  {"phenomenon", "phenomena"},
    {"quiz", "quizzes"},     {"potato", "potatoes"},     {"tomato", "tomatoes"},
    {"hero", "heroes"},      {"echo", "echoes"},         {"veto", "vetoes"},
    {"torpedo", "torpedoes"},
    // "f" and "fe" -> "ves": the words that do it; "roof", "chief" and "safe" do not.
    {"leaf", "leaves"},      {"loaf", "loaves"},         {"thief", "thieves"},
    {"sheaf", "sheaves"},    {"wolf", "wolves"},         {"calf", "calves"},
    {"half", "halves"},      {"elf", "elves"},           {"self", "selves"},
    {"shelf", "shelves"},    {"knife", "knives"},        {"wife", "wives"},
    {"life", "lives"},
};

// Nouns whose plural is the word itself, so there is nothing more to search for.
constexpr std::string_view kUnchanged[] = {
    "sheep", "fish",  "deer",     "series",    "species",   "aircraft",  "moose",   "salmon", "trout",
    "swine", "bison", "news",     "information", "equipment", "software", "hardware", "furniture",
    "advice", "luggage", "rice",  "data",
};

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiUpper(char c) { return c >= 'A' && c <= 'Z'; }

// Where the last word begins: the run of ASCII letters and Latin letters of two UTF-8
// bytes (U+00C0..U+017F, without the signs U+00D7 and U+00F7) at the end of `text`.
std::size_t LastWordStart(std::string_view text) {
  std::size_t at = text.size();
  while (at > 0) {
    if (IsAsciiLetter(text[at - 1])) {
      --at;
      continue;
    }
    if (at >= 2) {
      const auto lead = static_cast<unsigned char>(text[at - 2]);
      const auto trail = static_cast<unsigned char>(text[at - 1]);
      const bool latin = lead >= 0xC3 && lead <= 0xC5 && (trail & 0xC0) == 0x80 &&
                         !(lead == 0xC3 && (trail == 0x97 || trail == 0xB7));
      if (latin) {
        at -= 2;
        continue;
      }
    }
    break;
  }
  return at;
}

// `plural` (lower case) written the way `word` is: all capitals, a capital first, or
// as it is.
std::string InCaseOf(std::string_view word, std::string_view plural) {
  std::string out(plural);
  const bool allUpper = word.size() > 1 && std::none_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  if (allUpper) {
    for (char& c : out) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  } else if (IsAsciiUpper(word[0]) && !out.empty()) {
    out[0] = static_cast<char>(out[0] - 'a' + 'A');
  }
  return out;
}

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

std::string EnglishPlural(std::string_view keyword) {
  const std::size_t start = LastWordStart(keyword);
  if (start == keyword.size()) return {};
  const std::string_view word = keyword.substr(start);
  const std::string lower = LowerAscii(std::string(word));
  std::string out(keyword.substr(0, start));

  for (const std::string_view same : kUnchanged) {
    if (lower == same) return {};
  }
  for (const auto& [singular, plural] : kIrregular) {
    if (lower == singular) return out + InCaseOf(word, plural);
  }

  // A word in capitals ("BOX") takes its ending in capitals too.
  const bool upper = word.size() > 1 && std::none_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  const auto ending = [upper](std::string_view suffix) {
    std::string text(suffix);
    if (upper) {
      for (char& c : text) c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
  };
  const char last = lower.back();
  if (last == 's' || last == 'x' || last == 'z' || EndsWith(lower, "ch") || EndsWith(lower, "sh")) {
    return out.append(word).append(ending("es"));
  }
  if (last == 'y' && lower.size() > 1 && IsAsciiLetter(lower[lower.size() - 2]) &&
      std::string_view("aeiou").find(lower[lower.size() - 2]) == std::string_view::npos) {
    return out.append(word.substr(0, word.size() - 1)).append(ending("ies"));
  }
  return out.append(word).append(ending("s"));
}

}  // namespace quillmere
