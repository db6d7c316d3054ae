/*
 * Collects a Markdown page's names in two scans of the same text: the front matter line by line,
 * then the body from its end to the first level-one heading. Without front matter the first scan
 * is skipped and the second starts at the top. Values from both go through Scalar, so titles, list
 * entries and headings come out with the same spacing.
 */
#include "engine/sites/MarkdownPageNames.h"

#include <string>

#include "engine/base/Text.h"
#include "engine/markdown/MarkdownMap.h"

namespace quillmere {
namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsSpaceTabOrLineEnd(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpaceTabOrLineEnd(text.back())) text.remove_suffix(1);
  return text;
}

// A scalar of YAML or TOML without its quotes; empty for a value that is no scalar.
std::string Scalar(std::string_view value) {
  value = Trim(value);
  // Only a value with the same quote at both ends is unquoted, and a " #" inside it stays. In an
  // unquoted value it starts a comment: `Tea # draft` gives "Tea".
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  } else if (const std::size_t comment = value.find(" #"); comment != std::string_view::npos) {
    value = Trim(value.substr(0, comment));
  }
  // Every run of blanks one space, as names are read elsewhere.
  std::string out;
  for (const char c : value) {
    if (IsSpaceTabOrLineEnd(c)) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The entries of an inline list "[a, "b"]".
void AddEntries(std::string_view list, std::vector<std::string>& out) {
  list = Trim(list);
  // A value without brackets is one entry as a whole, commas included.
  if (list.size() < 2 || list.front() != '[' || list.back() != ']') {
    if (std::string one = Scalar(list); !one.empty()) out.push_back(std::move(one));
    return;
  }
  list = list.substr(1, list.size() - 2);
  std::size_t start = 0;
  // The bound includes the size so that the last entry, which no comma ends, is read too. "a,b" is
  // read at 0 and 2, then start becomes 4 and the loop ends; the empty entry after a trailing
  // comma is dropped.
  while (start <= list.size()) {
    std::size_t comma = list.find(',', start);
    if (comma == std::string_view::npos) comma = list.size();
    if (std::string entry = Scalar(list.substr(start, comma - start)); !entry.empty()) out.push_back(std::move(entry));
    start = comma + 1;
  }
}

}  // namespace

PageNames ReadMarkdownPageNames(std::string_view page) {
  PageNames names;
  const std::size_t frontEnd = FrontMatterEnd(page);
  std::size_t at = 0;
  if (frontEnd != 0) {
    // A UTF-8 byte order mark takes three bytes and may stand before the delimiter, so it is
    // stepped over before the delimiter is compared.
    const bool toml = page.substr(page.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0, 3) == "+++";
    at = page.find('\n') + 1;
    std::vector<std::string>* list = nullptr;  // a YAML block list being read
    while (at < frontEnd) {
      std::size_t end = page.find('\n', at);
      if (end == std::string_view::npos || end > frontEnd) end = frontEnd;
      const std::string_view line = page.substr(at, end - at);
      at = end + 1;
      const std::string_view trimmed = Trim(line);
      if (list != nullptr && trimmed.substr(0, 2) == "- ") {
        if (std::string entry = Scalar(trimmed.substr(2)); !entry.empty()) list->push_back(std::move(entry));
        continue;
      }
      // A line that is no item ends the list, so the items under a later key such as `tags:` do
      // not become keywords.
      list = nullptr;
      if (line.empty() || IsSpaceTabOrLineEnd(line[0])) continue;  // only the top level names the page
      const std::size_t colon = line.find(toml ? '=' : ':');
      if (colon == std::string_view::npos) continue;
      const std::string_view key = Trim(line.substr(0, colon));
      const std::string_view value = line.substr(colon + 1);
      if (key == "title") {
        names.title = Scalar(value);
      } else if (key == "aliases" || key == "keywords") {
        // In YAML a key with nothing after its colon may be followed by "- " items; the lines read
        // next go to the keywords until one is no item.
        if (Trim(value).empty() && !toml) {
          list = &names.keywords;
        } else {
          AddEntries(value, names.keywords);
        }
      }
    }
  }
  // The first ATX heading of level one, outside fenced code.
  std::string_view fence;
  for (at = frontEnd; at < page.size();) {
    std::size_t end = page.find('\n', at);
    if (end == std::string_view::npos) end = page.size();
    std::string_view line = page.substr(at, end - at);
    at = end + 1;
    std::size_t indent = 0;
    while (indent < line.size() && indent < 4 && line[indent] == ' ') ++indent;
    // Four spaces of indent make a line code in Markdown, so it neither gives the heading nor
    // opens or closes a fence.
    if (indent == 4) continue;
    line = Trim(line.substr(indent));
    if (!fence.empty()) {
      // A shorter run than the opening one, or one with text after it, leaves the fence open:
      // after "````", a "```" line is still code.
      if (line.substr(0, fence.size()) == fence && Trim(line.substr(fence.size())).empty()) fence = {};
      continue;
    }
    if (line.substr(0, 3) == "```" || line.substr(0, 3) == "~~~") {
      std::size_t run = 0;
      while (run < line.size() && line[run] == line[0]) ++run;
      fence = line.substr(0, run);
      continue;
    }
    // The line is already trimmed, so a heading with no text is a lone "#", too short to match,
    // and the search goes on to later lines.
    if (line.size() >= 2 && line[0] == '#' && IsSpaceTabOrLineEnd(line[1])) {
      std::string_view text = Trim(line.substr(2));
      // A closing run of "#" is no part of the heading.
      while (!text.empty() && text.back() == '#') text.remove_suffix(1);
      names.heading = Scalar(text);
      break;
    }
  }
  return names;
}

}  // namespace quillmere
