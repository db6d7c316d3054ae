// Throughput of the HTML tokenizer on every file of a folder, on one core, with Gumbo's
// full parse of the same pages (tokenizer and tree builder, the speed a parser library
// gives) beside it. The files are read into memory first; times are wall clock.
//
//   tokenize_speed FOLDER [ROUNDS]     (default 5; Gumbo parses the pages once)

#include <gumbo.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/clean/HtmlTokenizer.h"

namespace {

// Does as little as a caller can, so that the figure is the tokenizer's own.
class Counter : public quillmere::HtmlVisitor {
 public:
  std::size_t textBytes = 0;
  void OnText(std::size_t start, std::size_t end, quillmere::HtmlTextKind) override { textBytes += end - start; }
  void OnTag(const quillmere::HtmlTag&) override {}
};

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: tokenize_speed FOLDER [ROUNDS]\n");
    return 2;
  }
  const int rounds = argc == 3 ? std::atoi(argv[2]) : 5;
  if (rounds < 1) {
    std::fprintf(stderr, "ROUNDS must be a positive number\n");
    return 2;
  }
  std::vector<std::string> pages;
  std::size_t bytes = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(argv[1], error)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    pages.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    bytes += pages.back().size();
  }
  if (error || pages.empty()) {
    std::fprintf(stderr, "no files to read in %s\n", argv[1]);
    return 2;
  }
  const double megabytes = static_cast<double>(bytes) / 1e6;
  std::printf("%zu files, %.1f MB\n", pages.size(), megabytes);

  Counter warmUp;
  for (const std::string& page : pages) quillmere::TokenizeHtml(page, warmUp);
  std::vector<double> times;
  for (int round = 0; round < rounds; ++round) {
    Counter counter;
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& page : pages) quillmere::TokenizeHtml(page, counter);
    times.push_back(SecondsSince(start));
  }
  std::sort(times.begin(), times.end());
  const double median = times[times.size() / 2];
  std::printf("tokenizer: %.0f MB/s (median of %d rounds, %.3f s a round; best %.0f MB/s); %.0f%% of the bytes in text\n",
              megabytes / median, rounds, median, megabytes / times.front(),
              100.0 * static_cast<double>(warmUp.textBytes) / static_cast<double>(bytes));

  const auto start = std::chrono::steady_clock::now();
  for (const std::string& page : pages) {
    GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, page.data(), page.size());
    gumbo_destroy_output(&kGumboDefaultOptions, output);
  }
  const double gumbo = SecondsSince(start);
  std::printf("Gumbo:     %.0f MB/s (one parse, %.3f s)\n", megabytes / gumbo, gumbo);
  return 0;
}
