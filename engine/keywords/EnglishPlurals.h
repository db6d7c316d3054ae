#pragma once
// The English plural of a keyword, formed on its last word: the regular rules ("-s";
// "-es" after s, x, z, ch, sh; consonant + "y" -> "ies"), a short list of "f"/"fe" ->
// "ves" and a built-in list of irregular nouns, in the case the word is written in.

#include <string>
#include <string_view>

namespace quillmere {

// `keyword` with its last word in the plural; empty when it has no plural of its own
// (it does not end in a Latin letter, or the noun's plural is the same word).
std::string EnglishPlural(std::string_view keyword);

}  // namespace quillmere
