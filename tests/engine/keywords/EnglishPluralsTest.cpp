// The English plural rules, case by case: regular endings, "-es", "-ies", "-ves",
// irregular and unchanged nouns, the last word of several, capitals, and what has none.

#include "engine/keywords/EnglishPlurals.h"

#include <gtest/gtest.h>

#include <string>

namespace quillmere {
namespace {

TEST(EnglishPluralsTest, Rules) {
  const struct {
    const char* singular;
    const char* plural;  // "" for none
  } cases[] = {
      // -s, and -es after s, x, z, ch, sh (not after a bare "h" or "c").
      {"cat", "cats"}, {"photo", "photos"}, {"day", "days"}, {"guy", "guys"}, {"graph", "graphs"},
      {"disc", "discs"}, {"bus", "buses"}, {"class", "classes"}, {"box", "boxes"}, {"buzz", "buzzes"},
      {"church", "churches"}, {"dish", "dishes"},
      // consonant + y -> ies; a vowel before "y" keeps it.
      {"city", "cities"}, {"fly", "flies"}, {"key", "keys"}, {"toy", "toys"},
      // f/fe -> ves only for the words that do it.
      {"leaf", "leaves"}, {"knife", "knives"}, {"wolf", "wolves"}, {"life", "lives"},
      {"roof", "roofs"}, {"chief", "chiefs"}, {"safe", "safes"},
      // Irregular nouns, and nouns that stay as they are.
      {"child", "children"}, {"person", "people"}, {"man", "men"}, {"woman", "women"}, {"mouse", "mice"},
      {"foot", "feet"}, {"tooth", "teeth"}, {"goose", "geese"}, {"analysis", "analyses"}, {"potato", "potatoes"},
      {"quiz", "quizzes"}, {"human", "humans"}, {"German", "Germans"}, {"sheep", ""}, {"software", ""},
      // The last word of several, wherever it is cut off from the rest.
      {"raised bed", "raised beds"}, {"grand child", "grand children"}, {"e-mail", "e-mails"},
      {"step-child", "step-children"}, {"fairy tale", "fairy tales"}, {"Q&A", "Q&As"},
      // The case the word is written in.
      {"Child", "Children"}, {"CHILD", "CHILDREN"}, {"Box", "Boxes"}, {"BOX", "BOXES"}, {"CITY", "CITIES"},
      {"City", "Cities"}, {"iPhone", "iPhones"}, {"A", "As"},
      // Latin letters beyond ASCII end a word too; other scripts and signs take none.
      {"café", "cafés"}, {"naïve", "naïves"}, {"C++", ""}, {"2026", ""}, {"東京", ""}, {"word!", ""},
      {"x ×", ""}, {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(EnglishPlural(c.singular), c.plural) << c.singular;
}

}  // namespace
}  // namespace quillmere
