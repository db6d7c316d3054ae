// Prints the distinct words of the visible text of the pages in a folder, one a line with
// its count before it ("COUNT WORD"), most common first: keyword lists like a site
// owner's, taken from what readers see rather than from the markup. A word is a run of
// ASCII letters, digits and "_" holding a letter; character references separate words.
// With --phrases, two neighbouring words with one blank between them are printed instead.
//
//   visible_words [--phrases] FOLDER

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/clean/HtmlTokenizer.h"

namespace {

bool IsWordByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool HoldsLetter(std::string_view word) {
  return std::any_of(word.begin(), word.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

class WordCounter : public quillmere::HtmlVisitor {
 public:
  WordCounter(bool phrases, std::unordered_map<std::string, std::size_t>& counts)
      : phrases_(phrases), counts_(counts) {}
  void SetPage(std::string_view page) { page_ = page; }

  void OnText(std::size_t start, std::size_t end, quillmere::HtmlTextKind kind) override {
    if (kind != quillmere::HtmlTextKind::kData) return;
    const std::string_view text = page_.substr(start, end - start);
    std::string_view previous;  // the word before, when only one blank lies between
    std::size_t i = 0;
    while (i < text.size()) {
      if (text[i] == '&') {
        // A character reference is neither a word nor part of one.
        std::size_t j = i + 1;
        while (j < text.size() && (IsWordByte(text[j]) || text[j] == '#')) ++j;
        if (j < text.size() && text[j] == ';') ++j;
        i = j;
        previous = {};
        continue;
      }
      if (!IsWordByte(text[i])) {
        if (!(text[i] == ' ' && i > 0 && IsWordByte(text[i - 1]))) previous = {};
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < text.size() && IsWordByte(text[j])) ++j;
      const std::string_view word = text.substr(i, j - i);
      if (!HoldsLetter(word)) {
        previous = {};
      } else if (!phrases_) {
        ++counts_[std::string(word)];
      } else {
        if (!previous.empty()) ++counts_[std::string(previous) + ' ' + std::string(word)];
        previous = word;
      }
      i = j;
    }
  }
  void OnTag(const quillmere::HtmlTag&) override {}

 private:
  bool phrases_;
  std::unordered_map<std::string, std::size_t>& counts_;
  std::string_view page_;
};

}  // namespace

int main(int argc, char** argv) {
  const bool phrases = argc == 3 && std::string_view(argv[1]) == "--phrases";
  if (argc != 2 && !phrases) {
    std::fprintf(stderr, "usage: visible_words [--phrases] FOLDER\n");
    return 2;
  }
  std::unordered_map<std::string, std::size_t> counts;
  WordCounter counter(phrases, counts);
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(argv[argc - 1], error)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    counter.SetPage(page);
    quillmere::TokenizeHtml(page, counter);
  }
  if (error) {
    std::fprintf(stderr, "cannot read the folder %s\n", argv[argc - 1]);
    return 2;
  }
  std::vector<std::pair<std::string, std::size_t>> sorted(counts.begin(), counts.end());
  // Ties are broken by the word, so that the output is the same on every machine.
  std::sort(sorted.begin(), sorted.end(),
            [](const auto& a, const auto& b) { return a.second != b.second ? a.second > b.second : a.first < b.first; });
  for (const auto& [word, count] : sorted) std::printf("%zu %s\n", count, word.c_str());
  return 0;
}
