// Prints the distinct words of the visible text of the pages in a folder, one a line with
// its count before it ("COUNT WORD"), most common first: keyword lists like a site
// owner's, taken from what readers see rather than from the markup. A word is a run of
// ASCII letters, digits and "_" holding a letter; character references separate words.
// With --phrases, two neighbouring words with one blank between them are printed instead.
// With --unicode (pages in UTF-8), a word is a run of the word characters of every script
// (letters, marks, digits) holding a letter, and in the scripts written without spaces
// (Chinese, Japanese, Thai, ...) every two neighbouring characters of such a run.
//
//   visible_words [--phrases] [--unicode] FOLDER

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
#include "engine/clean/WordCharacter.h"

namespace {

bool IsWordByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool HoldsLetter(std::string_view word) {
  return std::any_of(word.begin(), word.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

// The UTF-8 character at text[i] and its length; a byte that starts none is U+FFFD.
std::pair<char32_t, std::size_t> Decode(std::string_view text, std::size_t i) {
  const unsigned char lead = static_cast<unsigned char>(text[i]);
  const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || i + length > text.size()) return {0xFFFD, 1};
  char32_t c = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned char b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) return {0xFFFD, 1};
    c = (c << 6) | (b & 0x3F);
  }
  return {c, length};
}

class WordCounter : public quillmere::HtmlVisitor {
 public:
  WordCounter(bool phrases, bool unicode, std::unordered_map<std::string, std::size_t>& counts)
      : phrases_(phrases), unicode_(unicode), counts_(counts) {}
  void SetPage(std::string_view page) { page_ = page; }

  void OnText(std::size_t start, std::size_t end, quillmere::HtmlTextKind kind) override {
    if (kind != quillmere::HtmlTextKind::kData) return;
    const std::string_view text = page_.substr(start, end - start);
    if (unicode_) {
      CountUnicode(text);
      return;
    }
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
  void Count(std::string_view word, std::string_view& previous) {
    if (!phrases_) {
      ++counts_[std::string(word)];
    } else {
      if (!previous.empty()) ++counts_[std::string(previous) + ' ' + std::string(word)];
      previous = word;
    }
  }

  void CountUnicode(std::string_view text) {
    std::string_view previous;
    std::size_t i = 0;
    while (i < text.size()) {
      if (text[i] == '&') {
        std::size_t j = i + 1;
        while (j < text.size() && (IsWordByte(text[j]) || text[j] == '#')) ++j;
        if (j < text.size() && text[j] == ';') ++j;
        i = j;
        previous = {};
        continue;
      }
      auto [c, length] = Decode(text, i);
      if (!quillmere::IsWordCharacter(c)) {
        if (!(c == ' ' && i > 0 && !previous.empty() && previous.data() + previous.size() == text.data() + i)) previous = {};
        i += length;
        continue;
      }
      // A run of word characters; in the scripts written without spaces, each two
      // neighbouring characters are a word of their own.
      std::size_t j = i;
      bool letter = false;
      bool spaceless = false;
      std::vector<std::size_t> starts;
      while (j < text.size()) {
        const auto [d, n] = Decode(text, j);
        if (!quillmere::IsWordCharacter(d)) break;
        letter |= !(d >= '0' && d <= '9') && !quillmere::IsCombiningMark(d);
        spaceless |= quillmere::IsWrittenWithoutSpaces(d);
        if (!quillmere::IsCombiningMark(d)) starts.push_back(j);
        j += n;
      }
      starts.push_back(j);
      if (!letter) {
        previous = {};
      } else if (!spaceless) {
        Count(text.substr(i, j - i), previous);
      } else {
        previous = {};
        for (std::size_t k = 0; k + 2 < starts.size(); ++k) ++counts_[std::string(text.substr(starts[k], starts[k + 2] - starts[k]))];
      }
      i = j;
    }
  }

  bool phrases_;
  bool unicode_;
  std::unordered_map<std::string, std::size_t>& counts_;
  std::string_view page_;
};

}  // namespace

int main(int argc, char** argv) {
  bool phrases = false;
  bool unicode = false;
  int arg = 1;
  for (; arg < argc - 1; ++arg) {
    const std::string_view option = argv[arg];
    if (option == "--phrases") {
      phrases = true;
    } else if (option == "--unicode") {
      unicode = true;
    } else {
      break;
    }
  }
  if (arg != argc - 1) {
    std::fprintf(stderr, "usage: visible_words [--phrases] [--unicode] FOLDER\n");
    return 2;
  }
  std::unordered_map<std::string, std::size_t> counts;
  WordCounter counter(phrases, unicode, counts);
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
