/*
 * Answers whether a word is a stop word by looking it up in one set, which either constructor
 * fills and nothing here changes later. Both sides of the comparison must be lower case: user
 * words are lowered on entry, looked-up words at each query, and the built-in table is written
 * that way.
 */
#include "engine/sites/StopWords.h"

#include "engine/base/Text.h"

namespace quillmere {
namespace {

// The common English function words, and the words of menus and page furniture that
// many pages of one site carry as their title.
constexpr std::string_view kEnglish[] = {
    "a",        "about",    "above",   "after",    "again",   "against", "all",     "also",     "am",
    "an",       "and",      "any",     "are",      "as",      "at",      "be",      "because",  "been",
    "before",   "being",    "below",   "between",  "both",    "but",     "by",      "can",      "could",
    "did",      "do",       "does",    "doing",    "down",    "during",  "each",    "few",      "for",
    "from",     "further",  "had",     "has",      "have",    "having",  "he",      "her",      "here",
    "hers",     "herself",  "him",     "himself",  "his",     "how",     "i",       "if",       "in",
    "into",     "is",       "it",      "its",      "itself",  "just",    "me",      "more",     "most",
    "my",       "myself",   "no",      "nor",      "not",     "now",     "of",      "off",      "on",
    "once",     "only",     "or",      "other",    "our",     "ours",    "ourselves", "out",    "over",
    "own",      "same",     "she",     "should",   "so",      "some",    "such",    "than",     "that",
    "the",      "their",    "theirs",  "them",     "themselves", "then", "there",   "these",    "they",
    "this",     "those",    "through", "to",       "too",     "under",   "until",   "up",       "us",
    "very",     "was",      "we",      "were",     "what",    "when",    "where",   "which",    "while",
    "who",      "whom",     "why",     "will",     "with",    "would",   "you",     "your",     "yours",
    "yourself", "yourselves", "new",   "news",     "home",    "index",   "page",    "pages",    "welcome",
    "contact",  "contents", "untitled", "next",    "previous", "back",   "top",     "more",     "read",
    "search",   "main",     "start",
};

}  // namespace

StopWords::StopWords() {
  // Entries go in as written, so a capital in the table would never match. A repeated entry such
  // as "more" is kept once.
  for (const std::string_view word : kEnglish) words_.emplace(word);
}

// Starts from an empty set, so an empty list leaves no stop words at all.
StopWords::StopWords(const std::vector<std::string>& words) {
  for (const std::string& line : words) {
    const std::size_t first = line.find_first_not_of(" \t\r");
    // A blank line must stop here, since substr would throw on npos.
    if (first == std::string::npos) continue;
    // For " \tHome\r" first is 2 and the last kept index 5, so 4 characters give "home". Blanks
    // inside a line stay, making "about us" a single entry.
    words_.insert(LowerAscii(line.substr(first, line.find_last_not_of(" \t\r") - first + 1)));
  }
}

// The argument is not trimmed, so " home" does not match "home".
bool StopWords::Has(std::string_view word) const { return words_.contains(LowerAscii(word)); }

}  // namespace quillmere
