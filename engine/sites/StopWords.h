#pragma once
// Words too common to name a page on their own: a name made only of them ("About us",
// "Home", "What is new") would link text all over a site. The built-in list is English
// (the usual function words and the words of a site's own furniture); a user's list
// replaces it. Compared without regard to the case of ASCII letters.

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace quillmere {

class StopWords {
 public:
  // The built-in English list.
  StopWords();
  // The user's list, one word a line (blanks around a word and empty lines dropped).
  explicit StopWords(const std::vector<std::string>& words);

  bool Has(std::string_view word) const;

 private:
  std::unordered_set<std::string> words_;  // lower-cased
};

}  // namespace quillmere
