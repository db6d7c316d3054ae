#include "engine/clean/CleanLinker.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <unordered_map>

#include "engine/RunSummary.h"
#include "engine/base/Text.h"
#include "engine/keywords/LinkMarkup.h"
#include "engine/keywords/RandomGenerator.h"
#include "engine/run/OutputName.h"

namespace quillmere {
namespace {

constexpr std::uint32_t kUnknown = UINT32_MAX - 1;

// Letters, digits, "_" and every byte of a UTF-8 sequence, so that no word is split
// in the middle of a letter such as "ü".
bool IsWordByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c >= 0x80;
}

bool IsAsciiAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Named references a browser also reads without their ";".
bool IsLegacyName(std::string_view name) {
  for (std::string_view legacy : {"amp", "lt", "gt", "quot", "nbsp", "copy", "reg", "AMP", "LT", "GT", "QUOT"}) {
    if (name == legacy) return true;
  }
  return false;
}

// The end of the character reference that starts at page[at] (an "&"), or 0 when none
// starts there. It does not reach past `limit`.
std::size_t ReferenceEnd(std::string_view page, std::size_t at, std::size_t limit) {
  std::size_t i = at + 1;
  if (i < limit && page[i] == '#') {
    ++i;
    const bool hex = i < limit && (page[i] == 'x' || page[i] == 'X');
    if (hex) ++i;
    const std::size_t digits = i;
    while (i < limit && (hex ? std::isxdigit(static_cast<unsigned char>(page[i])) != 0 : (page[i] >= '0' && page[i] <= '9'))) ++i;
    if (i == digits) return 0;
    return i < limit && page[i] == ';' ? i + 1 : i;
  }
  const std::size_t name = i;
  if (i >= limit || !((page[i] >= 'a' && page[i] <= 'z') || (page[i] >= 'A' && page[i] <= 'Z'))) return 0;
  while (i < limit && IsAsciiAlnum(page[i])) ++i;
  if (i < limit && page[i] == ';') return i + 1;
  return IsLegacyName(page.substr(name, i - name)) ? i : 0;
}

// Whether a character reference stands for a letter or digit (so that it joins the
// words beside it, as "caf&eacute;" is one word) rather than a blank or punctuation.
bool ReferenceIsWord(std::string_view reference) {
  std::string_view body = reference.substr(1);
  if (!body.empty() && body.back() == ';') body.remove_suffix(1);
  if (!body.empty() && body[0] == '#') {
    const bool hex = body.size() > 1 && (body[1] == 'x' || body[1] == 'X');
    unsigned long code = 0;
    for (char c : body.substr(hex ? 2 : 1)) {
      const unsigned long digit = c <= '9' ? c - '0' : (LowerAscii(c) - 'a' + 10);
      code = std::min(code * (hex ? 16 : 10) + digit, 0x110000UL);
    }
    if (code < 0x80) return IsWordByte(static_cast<unsigned char>(code));
    const bool punctuation = (code >= 0xA0 && code <= 0xBF) || code == 0xD7 || code == 0xF7 ||
                             (code >= 0x2000 && code <= 0x2BFF) || (code >= 0x3000 && code <= 0x303F) ||
                             (code >= 0xFE00 && code <= 0xFE0F) || code == 0xFEFF;
    return !punctuation;
  }
  for (std::string_view blank :
       {"nbsp", "amp", "lt", "gt", "quot", "apos", "ensp", "emsp", "thinsp", "zwnj", "zwj", "lrm", "rlm", "ndash",
        "mdash", "lsquo", "rsquo", "sbquo", "ldquo", "rdquo", "bdquo", "laquo", "raquo", "lsaquo", "rsaquo",
        "hellip", "middot", "bull", "copy", "reg", "trade", "deg", "plusmn", "times", "divide", "para", "sect",
        "shy", "iexcl", "iquest", "cent", "pound", "euro", "yen", "dagger", "Dagger", "permil", "prime", "Prime",
        "frasl", "minus", "AMP", "LT", "GT", "QUOT"}) {
    if (body == blank) return false;
  }
  return true;
}

// The reference that holds `at` strictly inside it ([start, end) with start < at < end)
// within the text run [runStart, runEnd); false when there is none.
bool InsideReference(std::string_view page, std::size_t at, std::size_t runStart, std::size_t runEnd) {
  constexpr std::size_t kLongestReference = 40;
  // Most text has no "&" near an occurrence; one look settles it.
  const std::size_t from = at - runStart > kLongestReference ? at - kLongestReference : runStart;
  if (at == from || ::memrchr(page.data() + from, '&', at - from) == nullptr) return false;
  std::size_t i = at;
  while (i > runStart && at - i < kLongestReference) {
    const char c = page[i - 1];
    if (c == '&') return ReferenceEnd(page, i - 1, runEnd) > at;
    if (!IsAsciiAlnum(c) && c != '#') return false;
    --i;
  }
  return false;
}

// Whether the character that ends at `at` is part of a word: a word byte, or a
// reference to a letter that ends there and starts at or after `from`.
bool WordCharacterEndsAt(std::string_view page, std::size_t at, std::size_t from) {
  if (at == 0 || at <= from) return false;
  const char c = page[at - 1];
  if (c == ';') {
    for (std::size_t i = at - 1; i > from && at - i < 40; --i) {
      if (page[i - 1] == '&') {
        if (ReferenceEnd(page, i - 1, at) == at) return ReferenceIsWord(page.substr(i - 1, at - i + 1));
        break;
      }
    }
  }
  return IsWordByte(static_cast<unsigned char>(c));
}

// The same for the character that starts at `at`, which ends at or before `to`.
bool WordCharacterStartsAt(std::string_view page, std::size_t at, std::size_t to) {
  if (at >= to) return false;
  const char c = page[at];
  if (c == '&') {
    const std::size_t end = ReferenceEnd(page, at, to);
    if (end != 0) return ReferenceIsWord(page.substr(at, end - at));
  }
  return IsWordByte(static_cast<unsigned char>(c));
}

// `url` written so that an HTML parser reads back exactly these bytes from a
// double-quoted attribute value.
std::string EscapeAttribute(std::string_view url) {
  std::string out;
  out.reserve(url.size());
  for (char c : url) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\r': out += "&#13;"; break;  // a parser would read a bare CR as LF
      default: out += c;
    }
  }
  return out;
}

// The last segment of a URL's path, without query or fragment.
std::string_view LastSegment(std::string_view url) {
  url = url.substr(0, url.find('#'));
  url = url.substr(0, url.find('?'));
  const std::size_t slash = url.rfind('/');
  return slash == std::string_view::npos ? url : url.substr(slash + 1);
}

std::string PercentDecoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

struct CleanLinker::Prepared {
  explicit Prepared(const ConversionJob& job) : job(job), jumps(job.keywords.size()) {}

  const ConversionJob& job;
  DrawJumps jumps;
  std::vector<std::uint32_t> lineOf;                               // per distinct form: its keyword line
  std::vector<std::uint32_t> formOf;                               // per distinct form: its first form
  std::unordered_map<std::string, std::uint32_t> keywordByText;    // form -> keyword line; lower-cased with ignoreCase
  std::vector<std::uint32_t> urlId;                                // per URL line: equal URLs share one
  std::size_t distinctUrls = 0;
  std::unordered_map<std::string, std::uint32_t> urlByAddress;     // as typed, and as we write it
  std::vector<std::string> openingTags;                            // per URL line, "<a href=...>"
  std::unordered_map<std::string, std::vector<std::uint32_t>> urlsEndingIn;  // last segment -> URL lines
  std::unordered_map<std::string, std::string> renamed;            // source name -> new output name
  std::string lineBreak;
  std::vector<std::string> warnings;
};

CleanLinker::CleanLinker(const ConversionJob& job)
    : forms_(std::make_shared<const KeywordForms>(job.keywords, job.options.variants, job.options.plurals)),
      index_(forms_->Texts(), job.options.ignoreCase) {
  auto prepared = std::make_shared<Prepared>(job);
  const ConversionOptions& options = job.options;

  // Equal forms are one distinct form of the index, which stands for the line of the
  // first of them (so a typed form wins over a generated one).
  for (std::uint32_t k = 0; k < index_.DistinctCount(); ++k) {
    const std::uint32_t form = index_.Positions(k)[0];
    const std::uint32_t line = forms_->Line(form);
    prepared->lineOf.push_back(line);
    prepared->formOf.push_back(form);
    const std::string& text = forms_->Texts()[form];
    prepared->keywordByText.emplace(options.ignoreCase ? LowerAscii(text) : text, line);
  }

  std::string tail = "\"";
  if (options.openInNewWindow) tail += " target=\"_blank\"";
  if (options.openInNewWindow || options.noFollow) {
    tail += " rel=\"";
    tail += options.openInNewWindow && options.noFollow ? "noopener nofollow" : options.openInNewWindow ? "noopener" : "nofollow";
    tail += "\"";
  }
  if (options.hideStatusLink) {
    tail += " ";
    tail += kStatusAttribute;
  }
  if (options.markLinks) tail += " data-quillmere";
  tail += ">";
  std::unordered_map<std::string_view, std::uint32_t> distinctUrl;
  for (std::uint32_t u = 0; u < job.urls.size(); ++u) {
    const std::string& url = job.urls[u];
    const auto [it, added] = distinctUrl.try_emplace(url, static_cast<std::uint32_t>(prepared->distinctUrls));
    if (added) ++prepared->distinctUrls;
    prepared->urlId.push_back(it->second);
    const std::string escaped = EscapeAttribute(url);
    prepared->urlByAddress.emplace(url, it->second);
    prepared->urlByAddress.emplace(escaped, it->second);
    prepared->openingTags.push_back("<a href=\"" + escaped + tail);
    prepared->urlsEndingIn[std::string(LastSegment(url))].push_back(u);
  }
  prepared->lineBreak = options.markLinks ? "<br data-quillmere>" : "<br>";

  if (options.convertToHtml) {
    for (const std::string& name : job.fileNames) {
      std::string output = OutputName(name, true);
      if (output != name) prepared->renamed.emplace(name, std::move(output));
    }
  }

  std::size_t linkable = 0;
  for (const std::string& keyword : job.keywords) linkable += !keyword.empty();
  if (linkable > 0 && job.urls.empty()) {
    prepared->warnings.push_back("The URL list is empty: no keyword can be linked.");
  } else if (options.pairUrls && job.keywords.size() > job.urls.size()) {
    std::string unpaired;
    std::size_t count = 0;
    for (std::size_t p = job.urls.size(); p < job.keywords.size(); ++p) {
      if (job.keywords[p].empty()) continue;
      if (++count <= 5) unpaired += (count > 1 ? ", \"" : "\"") + job.keywords[p] + "\"";
    }
    if (count > 0) {
      prepared->warnings.push_back(std::to_string(count) + (count == 1 ? " keyword has" : " keywords have") +
                                   " no URL line to pair with and " + (count == 1 ? "is" : "are") +
                                   " not linked: " + unpaired + (count > 5 ? ", ..." : "") + ".");
    }
  }
  prepared_ = std::move(prepared);
  keywordLinks_.assign(job.keywords.size(), 0);
  chosenUrl_.assign(job.keywords.size(), kUnknown);
  urlLinks_.assign(prepared_->distinctUrls, 0);
}

CleanLinker::CleanLinker(const CleanLinker& other)
    : prepared_(other.prepared_),
      forms_(other.forms_),
      index_(other.index_),
      keywordLinks_(other.keywordLinks_.size(), 0),
      urlLinks_(other.urlLinks_.size(), 0),
      chosenUrl_(other.chosenUrl_.size(), kUnknown) {}

CleanLinker::~CleanLinker() = default;

const std::vector<std::string>& CleanLinker::Warnings() const { return prepared_->warnings; }

void CleanLinker::ResetFileState() {
  for (const std::uint32_t k : touchedKeywords_) {
    keywordLinks_[k] = 0;
    chosenUrl_[k] = kUnknown;
  }
  for (const std::uint32_t u : touchedUrls_) urlLinks_[u] = 0;
  touchedKeywords_.clear();
  touchedUrls_.clear();
  fileLinks_ = 0;
  links_.clear();
}

void CleanLinker::CountExistingLinks() {
  const Prepared& prepared = *prepared_;
  for (const PageMap::Anchor& anchor : map_.anchors) {
    bool counted = false;
    const auto keyword = prepared.keywordByText.find(
        prepared.job.options.ignoreCase ? LowerAscii(anchor.text) : anchor.text);
    if (keyword != prepared.keywordByText.end()) {
      if (keywordLinks_[keyword->second]++ == 0 && chosenUrl_[keyword->second] == kUnknown) {
        touchedKeywords_.push_back(keyword->second);
      }
      counted = true;
    }
    if (anchor.hasHref) {
      const auto url = prepared.urlByAddress.find(std::string(anchor.href));
      if (url != prepared.urlByAddress.end()) {
        if (urlLinks_[url->second]++ == 0) touchedUrls_.push_back(url->second);
        counted = true;
      }
    }
    fileLinks_ += counted;
  }
}

void CleanLinker::FindOccurrences(std::string_view page) {
  candidates_.clear();
  matches_.clear();
  if (map_.linkable.empty()) return;
  index_.FindAll(page, matches_);
  const bool wholeWords = prepared_->job.options.wholeWords;
  std::size_t r = 0;
  const std::vector<PageMap::Range>& runs = map_.linkable;
  for (const KeywordIndex::Match& match : matches_) {
    while (r < runs.size() && runs[r].end < match.end) ++r;
    if (r == runs.size()) break;
    const PageMap::Range& run = runs[r];
    if (match.start < run.start) continue;
    // A link may not cut a character reference in two.
    if (InsideReference(page, match.start, run.start, run.end) || InsideReference(page, match.end, run.start, run.end)) {
      continue;
    }
    // Characters, not bytes: a reference to a letter is a letter, so "caf&eacute;" is
    // one word, and a keyword ending in one is held to the same rule as one ending in "e".
    if (wholeWords) {
      if (WordCharacterStartsAt(page, match.start, match.end) && WordCharacterEndsAt(page, match.start, run.start)) {
        continue;
      }
      if (WordCharacterEndsAt(page, match.end, match.start) && WordCharacterStartsAt(page, match.end, run.end)) {
        continue;
      }
    }
    candidates_.push_back({match.start, match.end, match.keyword});
  }
  // Leftmost first; at one place the longest first.
  std::sort(candidates_.begin(), candidates_.end(), [](const Occurrence& a, const Occurrence& b) {
    return a.start != b.start ? a.start < b.start : a.end > b.end;
  });
}

std::uint32_t CleanLinker::UrlFor(std::uint32_t keyword) {
  if (chosenUrl_[keyword] != kUnknown) return chosenUrl_[keyword];
  if (keywordLinks_[keyword] == 0) touchedKeywords_.push_back(keyword);
  const Prepared& prepared = *prepared_;
  const std::size_t urlCount = prepared.job.urls.size();
  const std::uint32_t position = keyword;  // the keyword line

  const std::vector<std::uint32_t>* self = selfUrls_;
  auto isSelf = [&](std::uint32_t u) { return self != nullptr && std::binary_search(self->begin(), self->end(), u); };

  std::uint32_t url = kNoUrl;
  if (prepared.job.options.pairUrls) {
    if (position < urlCount && !isSelf(position)) url = position;
  } else if (urlCount > 0) {
    // Every keyword of the list has its own draw in every file, whether it is linked or
    // not, so a page's URLs do not depend on the pages converted before it.
    const std::uint32_t state = prepared.jumps.StateAfter(fileState_, position + 1);
    url = static_cast<std::uint32_t>((static_cast<std::uint64_t>(urlCount) * state) >> 32);
    if (isSelf(url)) {
      const std::size_t others = urlCount - self->size();
      if (others == 0) {
        url = kNoUrl;
      } else {
        RandomGenerator again(state);
        std::size_t pick = again.Draw(static_cast<std::uint32_t>(others));
        for (url = 0;; ++url) {
          if (isSelf(url)) continue;
          if (pick-- == 0) break;
        }
      }
    }
  }
  chosenUrl_[keyword] = url;
  return url;
}

bool CleanLinker::WithinLimits(std::uint32_t keyword, std::uint32_t url) const {
  const ConversionOptions& options = prepared_->job.options;
  if (options.maxPerKeyword != 0 && keywordLinks_[keyword] >= options.maxPerKeyword) return false;
  if (options.maxPerUrl != 0 && urlLinks_[prepared_->urlId[url]] >= options.maxPerUrl) return false;
  return true;
}

std::size_t CleanLinker::Link(std::string_view page, std::string_view outputName, std::uint32_t fileState,
                              std::size_t limit, std::string& out) {
  ResetFileState();
  fileState_ = fileState;
  // URLs that would link the page to itself.
  const auto own = prepared_->urlsEndingIn.find(std::string(outputName));
  selfUrls_ = own == prepared_->urlsEndingIn.end() ? nullptr : &own->second;
  MapPage(page, prepared_->job.options, map_);
  CountExistingLinks();
  FindOccurrences(page);

  const std::size_t maxPerFile = prepared_->job.options.maxPerFile;
  std::size_t linkedTo = 0;  // end of the last link
  for (const Occurrence& occurrence : candidates_) {
    if (maxPerFile != 0 && fileLinks_ >= maxPerFile) break;
    if (occurrence.start < linkedTo) continue;
    // Every form of a keyword line shares the line's limit and URL.
    const std::uint32_t line = prepared_->lineOf[occurrence.keyword];
    const std::uint32_t url = UrlFor(line);
    if (url == kNoUrl || !WithinLimits(line, url)) continue;
    links_.push_back({occurrence.start, occurrence.end, line, url, prepared_->formOf[occurrence.keyword]});
    ++keywordLinks_[line];
    if (urlLinks_[prepared_->urlId[url]]++ == 0) touchedUrls_.push_back(prepared_->urlId[url]);
    ++fileLinks_;
    linkedTo = occurrence.end;
  }
  Write(page, limit, out);
  return links_.size();
}

void CleanLinker::Write(std::string_view page, std::size_t limit, std::string& out) const {
  const Prepared& prepared = *prepared_;
  // Every change is an insertion at a place, or (for a renamed page's address) a
  // replacement of a range; at one place a link's end comes before a line break, and
  // that before a link's start.
  struct Edit {
    std::size_t at;
    std::size_t replaced;  // bytes of the page the edit stands for
    int order;
    std::string_view text;
  };
  std::vector<Edit> edits;
  edits.reserve(links_.size() * 2 + map_.lineEnds.size() + map_.targets.size());
  for (const auto& link : links_) {
    edits.push_back({link.start, 0, 2, prepared.openingTags[link.url]});
    edits.push_back({link.end, 0, 0, "</a>"});
  }
  for (const std::size_t at : map_.lineEnds) edits.push_back({at, 0, 1, prepared.lineBreak});
  std::vector<std::string> addresses;
  addresses.reserve(map_.targets.size());  // never grows past this, so the views stay valid
  for (const PageMap::Target& target : map_.targets) {
    const std::string_view value = page.substr(target.valueStart, target.valueEnd - target.valueStart);
    const std::size_t cut = value.find_first_of("?#");
    std::string_view path = value.substr(0, cut);
    const std::string_view rest = cut == std::string_view::npos ? std::string_view() : value.substr(cut);
    const bool dotSlash = path.substr(0, 2) == "./";
    if (dotSlash) path.remove_prefix(2);
    if (path.empty() || path.find_first_of("/:\\") != std::string_view::npos) continue;
    const auto renamed = prepared.renamed.find(PercentDecoded(path));
    if (renamed == prepared.renamed.end()) continue;
    std::string newPath(path.substr(0, path.find('.')));
    newPath += ".html";
    if (PercentDecoded(newPath) != renamed->second) continue;
    addresses.push_back((dotSlash ? "./" : "") + newPath + std::string(rest));
    edits.push_back({target.valueStart, value.size(), 3, addresses.back()});
  }
  std::sort(edits.begin(), edits.end(),
            [](const Edit& a, const Edit& b) { return a.at != b.at ? a.at < b.at : a.order < b.order; });

  std::size_t inserted = 0;
  for (const Edit& edit : edits) inserted += edit.text.size();
  if (page.size() + inserted > limit) throw std::bad_alloc();
  out.reserve(out.size() + page.size() + inserted);
  std::size_t copied = 0;
  for (const Edit& edit : edits) {
    out.append(page.substr(copied, edit.at - copied));
    out.append(edit.text);
    copied = edit.at + edit.replaced;
  }
  out.append(page.substr(copied));
}

}  // namespace quillmere
