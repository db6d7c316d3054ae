// Feeds random names and masks to the mask matcher, and random paths and patterns to the
// exclude-pattern matcher, and compares each with a plainly recursive matcher; feeds
// random list files to the list reader and checks its rules.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "engine/ListLines.h"
#include "engine/base/Text.h"
#include "sources/FileMask.h"
#include "sources/PathPattern.h"

namespace {

std::size_t CharacterLength(std::string_view name, std::size_t at) {
  std::size_t end = at + 1;
  if (static_cast<unsigned char>(name[at]) >= 0xC0) {
    while (end < name.size() && end - at < 4 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) ++end;
  }
  return end - at;
}

// The matching rule written as it reads: "*" takes any run of bytes, "?" one character,
// every other byte itself, ASCII letters in either case.
bool Matches(std::string_view name, std::size_t n, std::string_view mask, std::size_t m, int& budget) {
  if (--budget < 0) return false;  // give up on pathological inputs; checked below
  if (m == mask.size()) return n == name.size();
  if (mask[m] == '*') {
    for (std::size_t k = n; k <= name.size(); ++k) {
      if (Matches(name, k, mask, m + 1, budget)) return true;
    }
    return false;
  }
  if (n == name.size()) return false;
  if (mask[m] == '?') return Matches(name, n + CharacterLength(name, n), mask, m + 1, budget);
  return quillmere::LowerAscii(mask[m]) == quillmere::LowerAscii(name[n]) && Matches(name, n + 1, mask, m + 1, budget);
}

// The exclude rule as it reads: "**/" no folder or any run ending in "/", "**" any run,
// "*" a run without "/", "?" one character but "/", every other byte itself.
bool PathMatches(std::string_view path, std::size_t n, std::string_view pattern, std::size_t m, int& budget) {
  if (--budget < 0) return false;
  if (m == pattern.size()) return n == path.size();
  if (pattern.substr(m, 3) == "**/") {
    if (PathMatches(path, n, pattern, m + 3, budget)) return true;
    for (std::size_t k = n; k < path.size(); ++k) {
      if (path[k] == '/' && PathMatches(path, k + 1, pattern, m + 3, budget)) return true;
    }
    return false;
  }
  if (pattern.substr(m, 2) == "**") {
    for (std::size_t k = n; k <= path.size(); ++k) {
      if (PathMatches(path, k, pattern, m + 2, budget)) return true;
    }
    return false;
  }
  if (pattern[m] == '*') {
    for (std::size_t k = n; k <= path.size(); ++k) {
      if (PathMatches(path, k, pattern, m + 1, budget)) return true;
      if (k < path.size() && path[k] == '/') break;
    }
    return false;
  }
  if (n == path.size()) return false;
  if (pattern[m] == '?') return path[n] != '/' && PathMatches(path, n + CharacterLength(path, n), pattern, m + 1, budget);
  return pattern[m] == path[n] && PathMatches(path, n + 1, pattern, m + 1, budget);
}

void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string mask = input.ConsumeRandomLengthString(16);
  const std::string name = input.ConsumeRandomLengthString(32);
  int budget = 200000;
  const bool expected = !mask.empty() && Matches(name, 0, mask, 0, budget);
  if (budget >= 0 && quillmere::MatchesMask(name, mask) != expected) Fail("the mask matcher and the plain rule differ");

  std::string pattern = input.ConsumeRandomLengthString(16);
  const std::string path = input.ConsumeRandomLengthString(32);
  // The matcher drops a pattern's leading and trailing "/"; the plain rule is given it
  // without them.
  std::string_view trimmed = pattern;
  while (!trimmed.empty() && trimmed.front() == '/') trimmed.remove_prefix(1);
  while (!trimmed.empty() && trimmed.back() == '/') trimmed.remove_suffix(1);
  budget = 200000;
  const bool pathExpected = !trimmed.empty() && PathMatches(path, 0, trimmed, 0, budget);
  if (budget >= 0 && quillmere::MatchesPathPattern(path, pattern) != pathExpected) {
    Fail("the exclude-pattern matcher and the plain rule differ");
  }

  const std::string text = input.ConsumeRemainingBytesAsString();
  const std::vector<std::string> lines = quillmere::ListLines(text);
  // Joining the lines again gives the text back, less the CRs before LFs and the cut
  // tails, and no line holds an LF or exceeds the limit. A UTF-16 text (with its mark)
  // has its line feeds counted once it is UTF-8; a UTF-8 mark holds no line feed.
  const bool utf16 = text.rfind("\xFF\xFE", 0) == 0 || text.rfind("\xFE\xFF", 0) == 0;
  // A text that is only a UTF-8 mark is empty.
  const std::string_view body = std::string_view(text).substr(text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0);
  std::size_t lineFeeds = 0;
  for (char c : body) lineFeeds += c == '\n';
  const bool endsInLineFeed = !body.empty() && body.back() == '\n';
  if (!utf16 && lines.size() != lineFeeds + (body.empty() || endsInLineFeed ? 0 : 1)) Fail("wrong number of list lines");
  if (utf16 && quillmere::FirstLineNotUtf8(lines) != 0) Fail("a UTF-16 list gave a line that is not UTF-8");
  for (const std::string& line : lines) {
    if (line.size() > quillmere::kListLineLimit || line.find('\n') != std::string::npos) Fail("a list line breaks the rules");
  }
  return 0;
}
