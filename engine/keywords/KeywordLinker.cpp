#include "engine/keywords/KeywordLinker.h"

#include <algorithm>
#include <new>

#include "engine/base/Growth.h"
#include "engine/base/Text.h"

namespace quillmere {
namespace {

// First position (1-based) of one byte at or after a search position that only grows,
// remembering the last answer so that the text is scanned once in all.
class NextByteFinder {
 public:
  NextByteFinder(std::string_view text, char byte) : text_(text), byte_(byte) {}

  std::size_t From(std::size_t start) {
    const bool answered = searched_ && start >= searchedFrom_;
    if (answered && (found_ == 0 || found_ >= start)) return found_;
    searched_ = true;
    searchedFrom_ = start;
    found_ = 0;
    if (start >= 1 && start <= text_.size()) {
      const std::size_t at = text_.find(byte_, start - 1);
      if (at != std::string_view::npos) found_ = at + 1;
    }
    return found_;
  }

 private:
  std::string_view text_;
  char byte_;
  bool searched_ = false;
  std::size_t searchedFrom_ = 0;  // start of the last search
  std::size_t found_ = 0;         // its answer: the first match at or after it, or 0
};

}  // namespace

bool InsertKeywordLinksInto(std::string_view segment, std::string_view keyword, std::string_view url,
                            const ConversionOptions& options, std::string& result,
                            std::vector<std::size_t>* markupStarts, std::size_t room, Heartbeat* heart) {
  if (keyword.empty() || segment.empty()) return false;

  // Every search starts after the last inserted link, so all searches run over the
  // segment as it was when the call began. Positions below are 1-based in that text;
  // the result is built by appending, never by editing the segment in place.
  const std::string_view text = segment;
  NextByteFinder lessThan(text, '<');
  NextByteFinder greaterThan(text, '>');
  bool linked = false;
  std::size_t copied = 0;  // bytes of `text` already in `result`
  std::size_t p = 1;
  const std::size_t markupLength = LinkMarkupLength(keyword.size(), url.size(), options);
  // Every link of the call reads the same: it is made once, at the first.
  thread_local std::string markup;
  // The storage of the offsets, which the text's room must leave to them.
  auto offsetBytes = [&] { return markupStarts ? markupStarts->capacity() * sizeof(std::size_t) : 0; };

  Pulse pulse(heart, text.size());
  while (true) {
    const std::size_t k = Pos(keyword, text, p);
    if (k == 0) break;
    pulse.At(k);
    if (options.onlyWithinBody) {
      const std::size_t l = lessThan.From(p);
      const std::size_t g = greaterThan.From(p);
      if (k >= l && g >= k) {  // inside a tag (or the tail of one begun before p)
        p = g + 1;
        continue;
      }
      if (k >= l && g == 0) break;  // no tag ever closes after this occurrence
    }
    if (!linked) {
      linked = true;
      result.clear();
      markup.clear();
      AppendLinkMarkup(markup, keyword, url, options);
    }
    // Growth is checked here, where the text is known to grow, so that nothing else
    // reallocates behind the budget's back; a text that fits pays one comparison.
    const std::size_t size = result.size() + (k - 1 - copied) + markupLength;
    ReserveWithin(result, size + (text.size() - (k - 1 + keyword.size())), RoomLeft(room, offsetBytes()));
    result.append(text, copied, k - 1 - copied);
    if (markupStarts) {
      if (markupStarts->size() == markupStarts->capacity()) {
        const std::size_t grown = std::max<std::size_t>(16, 2 * markupStarts->capacity());
        if ((markupStarts->capacity() + grown) * sizeof(std::size_t) > RoomLeft(room, result.capacity())) {
          throw std::bad_alloc();
        }
        markupStarts->reserve(grown);
      }
      markupStarts->push_back(result.size());
    }
    result.append(markup);
    copied = k - 1 + keyword.size();
    // In the rewritten segment the search resumes at the second byte after "</a>",
    // which is one byte past the keyword's end in the original text.
    p = k + keyword.size() + 1;
  }

  if (linked) result.append(text, copied);
  return linked;
}

void InsertKeywordLinks(std::string& segment, std::string_view keyword, std::string_view url,
                        const ConversionOptions& options, std::vector<std::size_t>* markupStarts) {
  std::string result;
  if (InsertKeywordLinksInto(segment, keyword, url, options, result, markupStarts)) segment = std::move(result);
}

}  // namespace quillmere
