#pragma once
// The names one page gives itself, read from its start in one pass of the HTML
// tokenizer: its <title>, its first <h1>, and the entries of <meta name="keywords"> and
// <meta name="quillmere-keywords" content="a, b">, each as a reader sees it (character
// references decoded, every run of blanks one space, none at either end). The pass ends
// with the first </h1>: a page's names stand in its head and at the start of its body.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

struct PageNames {
  std::string title;    // empty when the page has none
  std::string heading;  // the first <h1>'s text, markup inside it left out
  std::vector<std::string> keywords;
  bool declares = false;  // the page has a quillmere-keywords entry (possibly empty)
  std::vector<std::string> declared;
};

// How much of a page's start is read for its names.
inline constexpr std::size_t kPageNamesBytes = std::size_t{64} << 10;

PageNames ReadPageNames(std::string_view pageStart);

// The first kPageNamesBytes of the file at `path` (fewer when it is shorter). Throws
// EInOutError.
std::string ReadPageStart(const std::string& path);

}  // namespace quillmere
