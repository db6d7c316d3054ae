#include "engine/clean/ConsideredOccurrences.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/RunSummary.h"
#include "engine/base/Text.h"
#include "engine/base/Utf8.h"
#include "engine/clean/CharacterReference.h"
#include "engine/run/OutputName.h"

namespace quillmere {
namespace {

// Whether the eight bytes at `at` are all ASCII.
bool AsciiWord(const char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return (word & 0x8080808080808080ULL) == 0;
}

// Whether text[from, to) is all ASCII.
bool AllAscii(std::string_view text, std::size_t from, std::size_t to) {
#if defined(__SSE2__)
  // A context's thirty bytes in two loads of sixteen that overlap.
  if (to - from >= 16) {
    int high = 0;
    for (; to - from > 16; from += 16) {
      high |= _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from)));
    }
    high |= _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + to - 16)));
    return high == 0;
  }
#endif
  for (; from + 8 <= to; from += 8) {
    if (!AsciiWord(text.data() + from)) return false;
  }
  for (; from < to; ++from) {
    if (static_cast<unsigned char>(text[from]) >= 0x80) return false;
  }
  return true;
}

// Characters of text[from, to): a byte that starts no UTF-8 character counts as one.
std::uint64_t CountCharacters(std::string_view text, std::size_t from, std::size_t to) {
  std::uint64_t count = 0;
  while (from < to) {
    // Most text between two occurrences is ASCII: a byte a character.
    if (to - from >= 8 && AsciiWord(text.data() + from)) {
      from += 8;
      count += 8;
      continue;
    }
    const std::size_t length = Utf8SequenceLength(text, from, to);
    from += length == 0 ? 1 : length;
    ++count;
  }
  return count;
}

// Where the first `byte` of page[from, to) lies, or `to`. Most spans here are short:
// sixteen bytes are looked at a time while the page has them (bytes past `to` are read,
// not taken), without the call a library search costs.
std::size_t Find(std::string_view page, std::size_t from, std::size_t to, char byte) {
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi8(byte);
  for (; from < to && page.size() - from >= 16; from += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(page.data() + from));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted)));
    if (to - from < 16) mask &= (1u << (to - from)) - 1;
    if (mask != 0) return from + static_cast<std::size_t>(__builtin_ctz(mask));
  }
#endif
  for (; from < to; ++from) {
    if (page[from] == byte) return from;
  }
  return to;
}

// Where the plain ASCII from page[from] ends, before `to`: the bytes that go over into the
// visible text as they are (printable ASCII but '&', and a single space after one).
std::size_t PlainEnd(std::string_view page, std::size_t from, std::size_t to) {
  std::size_t plain = from;
  bool afterSpace = true;  // a space cannot start it
#if defined(__SSE2__)
  // Sixteen bytes at a time: a line of text is mostly plain. Most runs are shorter than
  // that, so a run's last bytes are read with the page's next ones, which then stop it.
  const __m128i below = _mm_set1_epi8(0x21), above = _mm_set1_epi8(0x7E), amp = _mm_set1_epi8('&'),
                space = _mm_set1_epi8(' ');
  for (; plain < to && page.size() - plain >= 16; plain += 16) {
    const unsigned beyond = to - plain >= 16 ? 0u : 0xFFFFu << (to - plain);
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(page.data() + plain));
    // Signed: bytes from 0x80 are below 0x21.
    const __m128i printable = _mm_andnot_si128(
        _mm_or_si128(_mm_cmplt_epi8(bytes, below), _mm_cmpgt_epi8(bytes, above)), _mm_set1_epi8(-1));
    const unsigned good = static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(_mm_cmpeq_epi8(bytes, amp), printable)));
    const unsigned spaces = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, space)));
    const unsigned stop =
        ((~good & ~spaces & 0xFFFFu) | (spaces & ((spaces << 1) | (afterSpace ? 1u : 0u))) | beyond) & 0xFFFFu;
    if (stop != 0) return plain + static_cast<std::size_t>(__builtin_ctz(stop));
    afterSpace = (spaces >> 15) != 0;
  }
#endif
  for (; plain < to; ++plain) {
    const auto c = static_cast<unsigned char>(page[plain]);
    if (c > 0x20 && c < 0x7F && c != '&') {
      afterSpace = false;
    } else if (c == ' ' && !afterSpace) {
      afterSpace = true;
    } else {
      break;
    }
  }
  return plain;
}

// Up to eight bytes of a name, lower-cased, as one number (the first byte lowest), so
// that a name is told by one comparison.
constexpr std::uint64_t NameKey(std::string_view name) {
  std::uint64_t key = 0;
  for (std::size_t i = 0; i < name.size() && i < 8; ++i) {
    key |= static_cast<std::uint64_t>(static_cast<unsigned char>(LowerAscii(name[i]))) << (8 * i);
  }
  return key;
}

// Whether the element of the name with key `key` (NameKey; names up to eight bytes) is
// an inline one, which does not part the words on either side.
bool IsInline(std::uint64_t key) {
  switch (key) {
    case NameKey("a"): case NameKey("b"): case NameKey("i"): case NameKey("q"): case NameKey("s"):
    case NameKey("u"): case NameKey("em"): case NameKey("tt"): case NameKey("bdi"): case NameKey("bdo"):
    case NameKey("big"): case NameKey("dfn"): case NameKey("kbd"): case NameKey("sub"): case NameKey("sup"):
    case NameKey("var"): case NameKey("wbr"): case NameKey("abbr"): case NameKey("cite"):
    case NameKey("code"): case NameKey("data"): case NameKey("font"): case NameKey("mark"):
    case NameKey("nobr"): case NameKey("samp"): case NameKey("span"): case NameKey("time"):
    case NameKey("small"): case NameKey("strike"): case NameKey("strong"):
      return true;
    default:
      return false;
  }
}

// Whether the markup page[from, to) between two text runs parts the words on either
// side: a tag other than an inline one (a line break, a paragraph, a cell...) does.
bool GapParts(std::string_view page, std::size_t from, std::size_t to) {
  const char* const end = page.data() + to;
  for (std::size_t open = Find(page, from, to, '<'); open < to; open = Find(page, open + 1, to, '<')) {
    const char* at = page.data() + open + 1;
    if (at < end && *at == '/') ++at;
    // The name's key (NameKey) is made as it is read.
    const char* const name = at;
    std::uint64_t key = 0;
    for (unsigned shift = 0; at < end && IsAsciiAlnum(*at); ++at, shift += 8) {
      if (shift < 64) key |= static_cast<std::uint64_t>(static_cast<unsigned char>(LowerAscii(*at))) << shift;
    }
    if (at == name) continue;  // a comment, a doctype: nothing a reader sees
    // No inline element has a name longer than eight bytes.
    if (at - name > 8 || !IsInline(key)) return true;
  }
  return false;
}

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// A page's text as a reader sees it, made once for all its rows: the text runs in page
// order with references read, blanks and line ends as one space, and a space where
// markup parts two runs; and where given offsets of the page fall in it.
//
// Only the text near the offsets is needed, so it is made in pieces: a piece starts some
// way before an offset and ends some way after the last offset near it. A piece reads as
// the whole text would there, except that it may lack the one space the whole text has
// at its start; so a context that reaches a piece's first byte (or a middle piece's last)
// may not be the whole text's, and Around says so: the rows are then placed in the whole
// text instead.
class VisibleText {
 public:
  // `offsets` ascending; each lies in a run or at its end. The text is made in `text`,
  // which must outlive this; what is appended to it afterwards is no part of it.
  VisibleText(std::string_view page, const std::vector<PageMap::Range>& runs, const std::vector<std::size_t>& offsets,
              std::string& text, bool whole)
      : page_(page), runs_(runs), offsets_(offsets), text_(text) {
    // Written a byte at a time through size_ into room made ahead, and cut to size at
    // the end: most of the text comes in pieces of a few bytes.
    text_.resize(std::min<std::size_t>(page.size(), 4096) + kRoom);
    at_.reserve(offsets.size());
    const std::size_t kAfter = 4 * kContextCharacters + 64;
    // Text bytes of the runs before each run, and of the runs from run `from` up to the
    // next offset, which lies in run `next` or in the markup before it.
    std::vector<std::size_t> before(runs.size() + 1, 0);
    for (std::size_t r = 0; r < runs.size(); ++r) before[r + 1] = before[r] + (runs[r].end - runs[r].start);
    std::size_t next = 0;
    auto nextRun = [&] {
      while (next < runs.size() && runs[next].end < offsets[k_]) ++next;
      return next;
    };
    auto runBytes = [&](std::size_t from) {
      if (next == runs.size()) return SIZE_MAX;
      return before[next] - before[from] + (offsets[k_] - std::min(offsets[k_], runs[next].start));
    };
    std::size_t r = 0;
    while (k_ < offsets.size()) {
      nextRun();
      std::size_t first = whole ? r : next;
      while (first > r && runBytes(first) < kLookBack) --first;
      // The page's first text is often blanks between the tags of its head: start at the
      // beginning when it is near.
      if (r == 0 && runBytes(0) < 16 * kLookBack) first = 0;
      pieces_.push_back({size_, 0, k_, first == 0});
      r = first;
      const std::size_t pieceK = k_;
      // As the whole text ends: one run more once the text after the last offset is long
      // enough for a context.
      std::size_t after = 0;
      for (; r < runs.size() && after < kAfter; ++r) {
        if (k_ == offsets.size()) {
          after = size_ - at_.back();
        } else if (!whole && k_ > pieceK && size_ - at_.back() >= kAfter && nextRun() > r &&
                   runBytes(r) >= 2 * kLookBack) {
          break;
        }
        Append(r, r > 0 && size_ > pieces_.back().start);
      }
      if (r == runs.size()) break;
      pieces_.back().end = size_;
    }
    while (at_.size() < offsets.size()) at_.push_back(size_);
    pieces_.back().end = size_;
    pieces_.back().last = true;
    text_.resize(size_);
  }

  // Where up to kContextCharacters characters before page offset `start`, the text to
  // `end`, and as many after, without blanks at the ends, lie in the text: [first, second);
  // false when the piece made may not hold them as the whole text would.
  // Asked in the order of the offsets' starts, each found from the one before.
  bool Around(std::size_t start, std::size_t end, std::pair<std::size_t, std::size_t>& place) {
    while (offsets_[hint_] < start) ++hint_;
    while (piece_ + 1 < pieces_.size() && pieces_[piece_ + 1].firstOffset <= hint_) ++piece_;
    const Piece& piece = pieces_[piece_];
    const std::size_t lo = piece.start, hi = piece.end;
    std::size_t endIndex = hint_;
    while (offsets_[endIndex] < end) ++endIndex;
    const std::size_t at = at_[hint_];
    std::size_t from = at;
    // Thirty ASCII bytes are thirty characters.
    if (at - lo >= kContextCharacters && AllAscii(text_, at - kContextCharacters, at)) {
      from = at - kContextCharacters;
    } else {
      for (std::size_t n = 0; n < kContextCharacters && from > lo; ++n) {
        --from;
        while (from > lo && IsContinuation(text_[from])) --from;
      }
    }
    const std::size_t atEnd = at_[endIndex];
    std::size_t to = atEnd;
    if (atEnd + kContextCharacters <= hi && AllAscii(text_, atEnd, atEnd + kContextCharacters)) {
      to = atEnd + kContextCharacters;
      while (to < hi && IsContinuation(text_[to])) ++to;
    } else {
      for (std::size_t n = 0; n < kContextCharacters && to < hi; ++n) {
        ++to;
        while (to < hi && IsContinuation(text_[to])) ++to;
      }
    }
    if ((from == lo && !piece.first) || (to == hi && !piece.last)) return false;
    while (from < to && text_[from] == ' ') ++from;
    while (to > from && text_[to - 1] == ' ') --to;
    place = {from, to};
    return true;
  }

 private:
  // Bytes of text runs a piece starts before its first offset: enough for a context
  // unless blanks or references shrink them much.
  static constexpr std::size_t kLookBack = 256;

  struct Piece {
    std::size_t start;        // in the text
    std::size_t end;
    std::size_t firstOffset;  // the first offset reached in it
    bool first;               // it starts where the whole text does
    bool last = false;        // it ends where the whole text does
  };

  // Room kept past size_, so that a piece of a run rarely has to make more.
  static constexpr std::size_t kRoom = 64;

  void MakeRoom(std::size_t bytes) {
    if (text_.size() - size_ < bytes + kRoom) text_.resize(std::max(2 * text_.size(), size_ + bytes + kRoom));
  }
  void Put(const char* bytes, std::size_t size) {
    MakeRoom(size);
    std::memcpy(text_.data() + size_, bytes, size);
    size_ += size;
  }
  void PutSpace() {
    MakeRoom(1);
    text_[size_++] = ' ';
  }
  // Offsets up to `offset` fall where the text has come to.
  void Reach(std::size_t offset) {
    for (; k_ < offsets_.size() && offsets_[k_] <= offset; ++k_) at_.push_back(size_);
  }

  // Appends run r, after a space if `spaced` and markup parts it from the one before.
  void Append(std::size_t r, bool spaced) {
    const std::string_view page = page_;
    const std::vector<std::size_t>& offsets = offsets_;
    // A run of blanks alone, with no offset up to its end, gives one space whatever the
    // markup before it: its own.
    if (k_ == offsets.size() || offsets[k_] > runs_[r].end) {
      std::size_t blank = runs_[r].start;
      while (blank < runs_[r].end && IsControlOrSpace(page[blank])) ++blank;
      if (blank == runs_[r].end) {
        if (size_ > pieces_.back().start && text_[size_ - 1] != ' ') PutSpace();
        return;
      }
    }
    // A run that begins with a blank, with no offset at its start, gives that space
    // whatever the markup before it says.
    const bool ownSpace = IsControlOrSpace(page[runs_[r].start]) &&
                          (k_ == offsets.size() || offsets[k_] > runs_[r].start);
    if (spaced && text_[size_ - 1] != ' ' && !ownSpace && GapParts(page, runs_[r - 1].end, runs_[r].start)) PutSpace();
    for (std::size_t from = runs_[r].start, to = runs_[r].end; from < to;) {
      // Plain ASCII goes over as it is, offsets and all; so does a single space after it.
      const std::size_t plain = PlainEnd(page, from, to);
      if (plain > from) {
        for (; k_ < offsets.size() && offsets[k_] < plain; ++k_) {
          at_.push_back(size_ + (offsets[k_] - std::min(offsets[k_], from)));
        }
        Put(page.data() + from, plain - from);
        from = plain;
        continue;
      }
      Reach(from);
      const auto b = static_cast<unsigned char>(page[from]);
      if (b == '&') {
        const CharacterReference reference = ReadCharacterReference(page, from, to);
        if (reference.end != 0) {
          std::string character;
          AppendUtf8(character, reference.character);
          Put(character.data(), character.size());
          from = reference.end;
          continue;
        }
      }
      if (IsControlOrSpace(page[from])) {
        // A run of blanks is one space (none at the piece's start or after a space);
        // the offsets among them fall after it, as the next step reaches them.
        if (size_ > pieces_.back().start && text_[size_ - 1] != ' ') PutSpace();
        for (++from; from < to && IsControlOrSpace(page[from]);) ++from;
        continue;
      }
      const std::size_t length = std::max<std::size_t>(Utf8SequenceLength(page, from, to), 1);
      Put(page.data() + from, length);
      from += length;
    }
    Reach(runs_[r].end);
  }

  std::string_view page_;
  const std::vector<PageMap::Range>& runs_;
  const std::vector<std::size_t>& offsets_;
  std::vector<std::size_t> at_;  // per offset: where it falls in text_
  std::vector<Piece> pieces_;
  std::string& text_;
  std::size_t size_ = 0;   // the bytes of text_ made so far
  std::size_t k_ = 0;      // the next offset to reach
  std::size_t hint_ = 0;   // the offset the last start was
  std::size_t piece_ = 0;  // the piece of that offset
};

// The hash an id is made of: FNV-1a over the fields, each closed by its length, then
// mixed (splitmix64's end) so that neighbouring offsets give unrelated ids. The file's
// name comes first, so its part is worked out once for all the file's rows.
class IdHash {
 public:
  void Text(std::string_view bytes) {
    for (const char c : bytes) Byte(static_cast<unsigned char>(c));
    Number(bytes.size());
  }
  void Number(std::uint64_t n) {
    int k = 0;
    for (; k < 8 && n != 0; ++k, n >>= 8) Byte(n);
    // A zero byte only multiplies by the prime; most numbers end in several.
    hash_ *= kPrimePowers[8 - k];
  }
  std::uint64_t Mixed() const {
    std::uint64_t hash = hash_;
    hash ^= hash >> 30;
    hash *= 0xBF58476D1CE4E5B9ULL;
    hash ^= hash >> 27;
    hash *= 0x94D049BB133111EBULL;
    hash ^= hash >> 31;
    return hash;
  }

 private:
  static constexpr std::uint64_t kPrime = 1099511628211ULL;
  static constexpr std::array<std::uint64_t, 9> kPrimePowers = [] {
    std::array<std::uint64_t, 9> powers{1};
    for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * kPrime;
    return powers;
  }();

  void Byte(std::uint64_t b) {
    hash_ ^= b & 0xFF;
    hash_ *= kPrime;
  }
  std::uint64_t hash_ = 14695981039346656037ULL;
};

std::uint64_t IdOf(IdHash named, std::size_t start, std::size_t end, std::string_view form) {
  named.Number(start);
  named.Number(end);
  named.Text(form);
  return named.Mixed();
}

// Places the contexts of what `linker` considered in the visible text of `page`, made in
// `texts`: near the occurrences, and whole if that falls short (or if `whole`).
void PlaceContexts(std::string_view page, const CleanLinker& linker, bool whole, std::string& texts,
                   std::vector<std::pair<std::size_t, std::size_t>>& contexts) {
  const std::vector<CleanLinker::Considered>& considered = linker.ConsideredOccurrences();
  const PageMap& map = linker.Map();
  // The text a reader sees: the linkable and the shaded runs, each in page order.
  std::vector<PageMap::Range> runs;
  runs.reserve(map.linkable.size() + map.shaded.size());
  std::size_t s = 0;
  for (const PageMap::Range& run : map.linkable) {
    for (; s < map.shaded.size() && map.shaded[s].start < run.start; ++s) runs.push_back({map.shaded[s].start, map.shaded[s].end});
    runs.push_back(run);
  }
  for (; s < map.shaded.size(); ++s) runs.push_back({map.shaded[s].start, map.shaded[s].end});

  // The starts come in page order; the ends are sorted and merged with them.
  std::vector<std::size_t> starts, ends;
  starts.reserve(considered.size());
  ends.reserve(considered.size());
  for (const CleanLinker::Considered& occurrence : considered) {
    starts.push_back(occurrence.start);
    ends.push_back(occurrence.end);
  }
  if (!std::is_sorted(ends.begin(), ends.end())) std::sort(ends.begin(), ends.end());
  std::vector<std::size_t> offsets(starts.size() + ends.size());
  std::merge(starts.begin(), starts.end(), ends.begin(), ends.end(), offsets.begin());
  offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
  auto place = [&](bool wholeText) {
    VisibleText visible(page, runs, offsets, texts, wholeText);
    for (std::size_t i = 0; i < considered.size(); ++i) {
      if (!visible.Around(considered[i].start, considered[i].end, contexts[i])) return false;
    }
    return true;
  };
  if (whole || !place(false)) place(true);
}

}  // namespace

std::string SuggestionId(std::string_view name, std::size_t start, std::size_t end, std::string_view form) {
  IdHash named;
  named.Text(name);
  char id[kSuggestionIdSize];
  FormatSuggestionId(IdOf(named, start, end, form), id);
  return std::string(id, sizeof id);
}

SuggestedRows PackedConsideredOccurrences(std::string_view page, std::string_view name, const CleanLinker& linker,
                                          const ConversionJob& job) {
  const std::vector<CleanLinker::Considered>& considered = linker.ConsideredOccurrences();
  SuggestedRows rows(std::string(name), job.keywords, job.urls);
  if (considered.empty()) return rows;
  // The contexts are places in the visible text, which the rows keep; the forms found
  // go after it.
  std::string& texts = rows.Texts();
  std::vector<std::pair<std::size_t, std::size_t>> contexts(considered.size());
  PlaceContexts(page, linker, false, texts, contexts);

  IdHash fileHash;
  fileHash.Text(name);
  const std::vector<std::string>& forms = linker.Forms().Texts();
  // Page names' addresses lead from the page's output, the same for all its rows.
  const std::string output = linker.Pages() ? OutputName(name, job.options) : std::string();
  rows.Reserve(considered.size());
  // The forms found go after the visible text; room for them at once, so that the text
  // is not copied again as the buffer grows.
  std::size_t foundBytes = 0;
  for (const CleanLinker::Considered& occurrence : considered) foundBytes += occurrence.end - occurrence.start;
  texts.reserve(texts.size() + foundBytes);
  // Lines and columns are counted on from one occurrence to the next.
  std::size_t at = 0, lineStart = 0;
  std::uint64_t line = 1, column = 1;
  for (std::size_t i = 0; i < considered.size(); ++i) {
    const CleanLinker::Considered& occurrence = considered[i];
    const std::size_t start = occurrence.start;
    bool newLine = false;
    for (std::size_t lf; at < start && (lf = Find(page, at, start, '\n')) < start;) {
      at = lf + 1;
      lineStart = at;
      ++line;
      newLine = true;
    }
    if (newLine) column = 1 + CountCharacters(page, lineStart, start);
    else column += CountCharacters(page, at, start);
    at = start;

    // Ids and places count in the file's own bytes, also where its text was decoded.
    const std::size_t fileStart = linker.PageOffset(start);
    const std::size_t fileEnd = linker.PageOffset(occurrence.end);
    const auto [from, to] = contexts[i];
    // A page's name stands for itself: the name as the site map has it, and the address
    // the run writes in the link's href (ASCII, so a page in another encoding gets it as
    // it is).
    const bool pageName = occurrence.keyword >= linker.FirstPageName();
    std::string_view form;
    std::size_t named = 0, namedSize = 0, addressSize = 0;
    if (pageName) {
      const PageLinks& pages = *linker.Pages();
      form = pages.Site().keywords[occurrence.keyword - linker.FirstPageName()].text;
      const std::string address =
          occurrence.page != kNoPage ? pages.Address(output, occurrence.page) : std::string();
      named = texts.size();
      namedSize = form.size();
      addressSize = address.size();
      texts.append(form);
      texts.append(address);
    } else {
      form = forms[occurrence.form];
    }
    const std::size_t found = texts.size();
    texts.append(page.substr(start, occurrence.end - start));
    rows.Add({
        .id = IdOf(fileHash, fileStart, fileEnd, form),
        .line = line,
        .column = column,
        .start = fileStart,
        .end = fileEnd,
        .found = found,
        .context = from,
        .foundSize = static_cast<std::uint32_t>(occurrence.end - start),
        .contextSize = static_cast<std::uint32_t>(to - from),
        .keyword = pageName ? SuggestedRows::kPageName : occurrence.keyword,
        .url = pageName ? kNoUrl : occurrence.url,
        .reason = occurrence.reason,
        .named = named,
        .namedSize = static_cast<std::uint32_t>(namedSize),
        .addressSize = static_cast<std::uint32_t>(addressSize),
    });
  }
  return rows;
}

std::vector<std::string> WholeTextContexts(std::string_view page, const CleanLinker& linker) {
  std::string texts;
  std::vector<std::pair<std::size_t, std::size_t>> places(linker.ConsideredOccurrences().size());
  if (!places.empty()) PlaceContexts(page, linker, true, texts, places);
  std::vector<std::string> contexts;
  for (const auto& [from, to] : places) contexts.push_back(texts.substr(from, to - from));
  return contexts;
}

std::vector<Suggestion> ConsideredOccurrences(std::string_view page, std::string_view name, const CleanLinker& linker,
                                              const ConversionJob& job) {
  std::vector<Suggestion> rows;
  PackedConsideredOccurrences(page, name, linker, job).AppendTo(rows);
  return rows;
}

}  // namespace quillmere
