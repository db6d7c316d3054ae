/*
 * Runs the HTML tokenizer over the start of a page with a visitor that gathers the title, the
 * first h1 and the meta entries as their tokens arrive. Flags set by the tags decide where a piece
 * of text goes. Pieces are appended as they come and may leave a blank at the end, so Finish has
 * to run after the pass, however it ended. ReadPageStart fetches such a start from a file.
 */
#include "engine/sites/PageNames.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "engine/EInOutError.h"
#include "engine/base/Text.h"
#include "engine/clean/CharacterReference.h"
#include "engine/clean/HtmlTokenizer.h"

namespace quillmere {
namespace {

// Text as a reader sees it, appended to `out`: references decoded, blanks joined. `out`
// never ends in a blank when it is empty, and keeps one pending blank as " ".
void AppendReadable(std::string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (IsHtmlSpace(c)) {
      // Looking at what `out` already holds, not at the last character read, joins blanks across
      // calls as well: "Tea " and then " time" give "Tea time".
      if (!out.empty() && out.back() != ' ') out += ' ';
      ++i;
      continue;
    }
    if (c == '&') {
      const CharacterReference reference = ReadCharacterReference(text, i, text.size());
      // An end of 0 means that no reference starts here; the "&" is then copied below as plain
      // text.
      if (reference.end != 0) {
        // A no-break space reads as a space between words.
        if (reference.character == 0xA0 || IsHtmlSpace(static_cast<char>(reference.character))) {
          if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
          AppendUtf8(out, reference.character);
        }
        i = reference.end;
        continue;
      }
    }
    out += c;
    ++i;
  }
}

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The entries of a comma-separated list, each read and trimmed; empty ones dropped.
std::vector<std::string> Entries(std::string_view content) {
  std::vector<std::string> entries;
  std::string readable;
  // References are decoded before the split, so a comma written as "&#44;" separates entries as
  // well.
  AppendReadable(readable, content);
  std::size_t start = 0;
  while (start <= readable.size()) {
    std::size_t comma = readable.find(',', start);
    if (comma == std::string::npos) comma = readable.size();
    std::string entry = readable.substr(start, comma - start);
    // For an entry of blanks alone the search finds nothing and the erase empties the string,
    // which is then dropped.
    entry.erase(0, entry.find_first_not_of(' '));
    entry = Trimmed(std::move(entry));
    if (!entry.empty()) entries.push_back(std::move(entry));
    start = comma + 1;
  }
  return entries;
}

// `lower` must be in lower case already. Comparing sizes first spares most other names a lowered
// copy.
bool SameName(std::string_view written, std::string_view lower) {
  return written.size() == lower.size() && LowerAscii(written) == lower;
}

// Thrown to end the pass once the first heading is read.
struct Done {};

// Holds a view of the page and a reference to the names, so both must outlive it. As the names
// belong to the caller, what was gathered remains when Done unwinds the pass.
class NameReader : public HtmlVisitor {
 public:
  NameReader(std::string_view page, PageNames& names) : page_(page), names_(names) {}

  void OnText(std::size_t start, std::size_t end, HtmlTextKind kind) override {
    const std::string_view text = page_.substr(start, end - start);
    // HTML reads a title's content as RCDATA and a heading's as ordinary data; checking the kind
    // keeps a title's text out of an open heading.
    if (inTitle_ && kind == HtmlTextKind::kRcdata) AppendReadable(names_.title, text);
    if (inHeading_ && kind == HtmlTextKind::kData) AppendReadable(names_.heading, text);
  }

  void OnTag(const HtmlTag& tag) override {
    const std::string_view name = tag.name;
    if (name == "title") {
      // Only the first title counts, as in a browser.
      inTitle_ = !tag.isEnd && !sawTitle_;
      sawTitle_ = true;
    } else if (tag.isEnd) {
      // Any heading's end tag closes an open heading, as in a browser.
      if (inHeading_ && name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6') throw Done{};
    } else if (name == "h1") {
      inHeading_ = true;
    } else if (name == "meta") {
      Meta(tag);
    }
  }

  void Finish() {
    names_.title = Trimmed(std::move(names_.title));
    names_.heading = Trimmed(std::move(names_.heading));
  }

 private:
  void Meta(const HtmlTag& tag) {
    std::string_view kind;
    const HtmlAttribute* content = nullptr;
    bool sawName = false;
    // The attributes may stand in either order, so both are collected before the tag is judged.
    for (const HtmlAttribute& attribute : tag.attributes) {
      const std::string_view value = page_.substr(attribute.valueStart, attribute.valueEnd - attribute.valueStart);
      // The first attribute of a name counts, as in a browser.
      if (SameName(attribute.name, "name") && !sawName) {
        sawName = true;
        kind = value;
      } else if (SameName(attribute.name, "content") && content == nullptr) {
        content = &attribute;
      }
    }
    // Without a content attribute the tag counts for nothing, not even as a declaration.
    if (content == nullptr) return;
    const std::string_view value = page_.substr(content->valueStart, content->valueEnd - content->valueStart);
    const std::string lower = LowerAscii(kind);
    if (lower == "keywords") {
      for (std::string& entry : Entries(value)) names_.keywords.push_back(std::move(entry));
    } else if (lower == "quillmere-keywords") {
      // Set before the entries are read, so content="" still declares, with an empty list.
      names_.declares = true;
      for (std::string& entry : Entries(value)) names_.declared.push_back(std::move(entry));
    }
  }

  std::string_view page_;
  PageNames& names_;
  bool inTitle_ = false;
  bool sawTitle_ = false;
  bool inHeading_ = false;
};

}  // namespace

PageNames ReadPageNames(std::string_view pageStart) {
  PageNames names;
  NameReader reader(pageStart, names);
  try {
    // Done is the normal early end. A page without a closed h1 is read to the end of the given
    // bytes, and a heading cut off there keeps the text read so far.
    TokenizeHtml(pageStart, reader);
  } catch (const Done&) {
  }
  reader.Finish();
  return names;
}

std::string ReadPageStart(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) RaiseInOutError(errno, path, "reading");
  std::string start(kPageNamesBytes, '\0');
  std::size_t have = 0;
  while (have < start.size()) {
    // One read may return fewer bytes than asked for, so the loop goes on until the buffer is full
    // or the file ends.
    const ssize_t got = ::read(fd, start.data() + have, start.size() - have);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // close() may change errno, so the read's error is saved first.
      const int err = errno;
      ::close(fd);
      RaiseInOutError(err, path, "reading");
    }
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
  }
  ::close(fd);
  // Drops the zero bytes that filled the buffer beyond what was read: a file of 100 bytes gives a
  // string of 100.
  start.resize(have);
  return start;
}

}  // namespace quillmere
