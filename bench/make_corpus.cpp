// Writes a deterministic benchmark corpus: about 1,000 HTML pages (2-200 KB, about 100 MB
// in all) made of English-like text with inline tags and existing anchors, keyword lists
// of 10, 1,000, 10,000 and 100,000 words and phrases, 20 URLs, and two adversarial
// single-line files. The same word list always gives the same bytes.
//
//   make_corpus WORD_LIST OUT_DIR [PAGES]

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

// A small fixed generator, so the corpus does not depend on the standard library's
// distributions.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint32_t Next() {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(state_ >> 33);
  }
  std::size_t Below(std::size_t n) { return n == 0 ? 0 : Next() % n; }
  bool Chance(unsigned percent) { return Below(100) < percent; }

 private:
  std::uint64_t state_;
};

std::vector<std::string> LoadWords(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> words;
  for (std::string word; std::getline(in, word);) {
    if (!word.empty() && word.find('\'') == std::string::npos) words.push_back(word);
  }
  return words;
}

class Vocabulary {
 public:
  explicit Vocabulary(std::vector<std::string> words) : words_(std::move(words)) {
    Random random(99);
    for (int i = 0; i < 1500; ++i) common_.push_back(&words_[random.Below(words_.size())]);
  }
  // Text words: half from a small common set, half from the whole list.
  const std::string& TextWord(Random& random) const {
    return random.Chance(50) ? *common_[random.Below(common_.size())] : words_[random.Below(words_.size())];
  }
  const std::string& AnyWord(Random& random) const { return words_[random.Below(words_.size())]; }
  const std::string& CommonWord(Random& random) const { return *common_[random.Below(common_.size())]; }

 private:
  std::vector<std::string> words_;
  std::vector<const std::string*> common_;
};

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::cerr << "cannot write " << path << "\n";
    std::exit(1);
  }
}

std::string Sentence(const Vocabulary& vocabulary, Random& random) {
  std::string sentence;
  const std::size_t words = 6 + random.Below(14);
  for (std::size_t i = 0; i < words; ++i) {
    if (i) sentence += ' ';
    const std::string& word = vocabulary.TextWord(random);
    const unsigned roll = static_cast<unsigned>(random.Below(100));
    if (roll < 4) {
      sentence += "<b>" + word + "</b>";
    } else if (roll < 7) {
      sentence += "<i>" + word + "</i>";
    } else if (roll < 9) {
      sentence += "<span class=\"note\">" + word + "</span>";
    } else if (roll < 12) {
      sentence += "<a href=\"/wiki/" + word + "\">" + word + " " + vocabulary.TextWord(random) + "</a>";
    } else {
      sentence += word;
    }
  }
  sentence += ". ";
  return sentence;
}

std::string Page(const Vocabulary& vocabulary, Random& random, std::size_t targetBytes) {
  const char* eol = random.Chance(10) ? "\r\n" : "\n";
  std::string page;
  auto line = [&](const std::string& text) { page += text + eol; };
  const std::string title = vocabulary.TextWord(random) + " " + vocabulary.TextWord(random);
  line("<!DOCTYPE html>");
  line("<html lang=\"en\">");
  line("<head>");
  line("<meta charset=\"utf-8\">");
  line("<title>" + title + "</title>");
  line("<meta name=\"description\" content=\"" + Sentence(vocabulary, random) + "\">");
  line("<link rel=\"stylesheet\" href=\"/static/site.css\">");
  line("</head>");
  line("<body class=\"page\">");
  line("<div id=\"nav\"><a href=\"/\">Home</a> | <a href=\"/about.html\">About</a></div>");
  line("<h1>" + title + "</h1>");
  while (page.size() < targetBytes) {
    if (random.Chance(8)) line("<h2>" + vocabulary.TextWord(random) + " " + vocabulary.TextWord(random) + "</h2>");
    // A paragraph wrapped into lines of 60-200 bytes; now and then an anchor runs over
    // a line end.
    std::string paragraph = "<p>";
    const std::size_t sentences = 2 + random.Below(8);
    for (std::size_t i = 0; i < sentences; ++i) paragraph += Sentence(vocabulary, random);
    paragraph += "</p>";
    std::size_t start = 0;
    while (start < paragraph.size()) {
      std::size_t width = 60 + random.Below(140);
      std::size_t cut = paragraph.find(' ', start + width);
      if (cut == std::string::npos) cut = paragraph.size();
      line(paragraph.substr(start, cut - start));
      start = cut + 1;
    }
    if (random.Chance(5)) {
      line("<p>See <a href=\"/more/" + vocabulary.TextWord(random) + "\">" + vocabulary.TextWord(random));
      line(vocabulary.TextWord(random) + " and more</a> for details.</p>");
    }
  }
  line("</body>");
  line("</html>");
  return page;
}

// The same keyword and plain text over and over, in one line without a line end:
// `occurrences` links in about `bytes` bytes.
std::string LongLine(std::size_t bytes, std::size_t occurrences) {
  const std::string keyword = "needle";
  const std::size_t gap = bytes / occurrences - keyword.size();
  std::string filler;
  for (std::size_t i = 0; i < gap; ++i) filler += static_cast<char>('a' + i % 26);
  std::string line;
  line.reserve(bytes + 16);
  line += "<body><p>";
  for (std::size_t i = 0; i < occurrences; ++i) {
    line += filler;
    line += keyword;
  }
  line += "</p></body>";
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: make_corpus WORD_LIST OUT_DIR [PAGES]\n";
    return 2;
  }
  const std::filesystem::path out = argv[2];
  const std::size_t pages = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 1000;
  Vocabulary vocabulary(LoadWords(argv[1]));
  Random random(20261215);

  std::filesystem::create_directories(out / "site");
  for (std::size_t i = 0; i < pages; ++i) {
    const std::size_t target = 2048 + random.Below(200 * 1024 - 2048);
    char name[32];
    std::snprintf(name, sizeof name, "page-%04zu.htm", i);
    WriteFile(out / "site" / name, Page(vocabulary, random, target));
  }

  std::vector<std::string> urls;
  for (int i = 0; i < 20; ++i) urls.push_back("https://example.org/topic/" + std::to_string(i) + ".html");

  // Everything a link adds to the text. A keyword that occurs in it is found again in
  // every link made before it (later keywords link inside earlier links, attributes
  // included), so each such keyword about doubles the output: a handful of them turn a
  // 100 MB site into gigabytes. Real lists are not made of "target" and "href", and the
  // table is meant to measure the engine, so such words are left out.
  std::string markup = "<a onMouseOver=\"window.status=''; return true;\" target=_blank href=></a>";
  for (const std::string& url : urls) markup += " " + url;

  // Keyword lists: each larger list starts with the smaller one. Words come from the
  // text's vocabulary (one in ten from its common words); a third of the entries are
  // two- or three-word phrases.
  std::string keywords;
  std::size_t count = 0;
  for (std::size_t size : {10u, 1000u, 10000u, 100000u}) {
    while (count < size) {
      std::string entry = count % 10 == 0 ? vocabulary.CommonWord(random) : vocabulary.AnyWord(random);
      if (random.Chance(33)) {
        entry += " " + vocabulary.TextWord(random);
        if (random.Chance(30)) entry += " " + vocabulary.TextWord(random);
      }
      if (markup.find(entry) != std::string::npos) continue;
      keywords += entry + "\n";
      ++count;
    }
    WriteFile(out / ("keywords-" + std::to_string(size) + ".txt"), keywords);
  }

  std::string urlList;
  for (const std::string& url : urls) urlList += url + "\n";
  WriteFile(out / "urls.txt", urlList);

  WriteFile(out / "needle.txt", "needle\n");
  std::filesystem::create_directories(out / "long-line");
  WriteFile(out / "long-line" / "line.htm", LongLine(20'000'000, 200'000));
  std::filesystem::create_directories(out / "long-line-10x");
  WriteFile(out / "long-line-10x" / "line.htm", LongLine(200'000'000, 2'000'000));
  return 0;
}
