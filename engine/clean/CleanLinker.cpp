#include "engine/clean/CleanLinker.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <new>
#include <unordered_map>

#include "engine/RunSummary.h"
#include "engine/base/Text.h"
#include "engine/clean/HtmlPageFormat.h"
#include "engine/clean/PageSplice.h"
#include "engine/clean/RenamedAddresses.h"
#include "engine/clean/VisibleCharacter.h"
#include "engine/keywords/LinkMarkup.h"
#include "engine/keywords/RandomGenerator.h"

namespace quillmere {
namespace {

constexpr std::uint32_t kUnknown = UINT32_MAX - 1;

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

// Whether `found`, the text a suggestion saw, stands for `bytes`: the same bytes, or, where a
// JSON file had to write bytes that are not UTF-8 as U+FFFD, the same ASCII bytes.
bool Stands(std::string_view bytes, std::string_view found) {
  if (bytes == found) return true;
  if (found.find("\xEF\xBF\xBD") == std::string_view::npos) return false;
  auto ascii = [](std::string_view text) {
    std::string kept;
    for (const char c : text) {
      if (static_cast<unsigned char>(c) < 0x80) kept += c;
    }
    return kept;
  };
  return ascii(bytes) == ascii(found);
}

// The reason a suggestion gives for a page's name left unlinked.
SuggestionReason ReasonFor(PageLinks::Refusal refusal) {
  using Refusal = PageLinks::Refusal;
  switch (refusal) {
    case Refusal::kNone: return SuggestionReason::kNone;
    case Refusal::kSelfLink:
    case Refusal::kOwnName: return SuggestionReason::kSelfLink;
    // Within the page's own name, which stays plain text as an occurrence of its own.
    case Refusal::kInsideOwnName: return SuggestionReason::kOverlap;
    case Refusal::kAmbiguous: return SuggestionReason::kAmbiguous;
    case Refusal::kBaseElsewhere: return SuggestionReason::kNoUrl;
    case Refusal::kCapped: return SuggestionReason::kPageLimit;
  }
  return SuggestionReason::kNone;
}

}  // namespace

struct CleanLinker::Prepared {
  explicit Prepared(const ConversionJob& job) : job(job), jumps(job.keywords.size()), renamed(job) {}

  const ConversionJob& job;
  DrawJumps jumps;
  std::vector<std::uint32_t> lineOf;                               // per distinct form: its keyword line
  std::vector<std::uint32_t> formOf;                               // per distinct form: its first form
  std::unordered_map<std::string, std::uint32_t> keywordByText;    // form -> keyword line; caseless and
                                                                   // lower-cased with ignoreCase
  std::vector<std::uint32_t> urlId;                                // per URL line: equal URLs share one
  std::size_t distinctUrls = 0;
  std::unordered_map<std::string, std::uint32_t> urlByAddress;     // as typed, and as we write it
  std::vector<std::string> openingTags;                            // per URL line, "<a href=...>"
  // Per URL line, in pages in other encodings than UTF-8 (where a browser would send
  // the characters of a query in the page's encoding), with the URL's characters outside
  // ASCII percent-encoded as UTF-8; empty where the URL is ASCII.
  std::vector<std::string> encodedOpeningTags;
  std::unordered_map<std::string, std::vector<std::uint32_t>> urlsEndingIn;  // last segment -> URL lines
  std::vector<std::uint32_t> emptyUrls;  // URL lines with nothing on them
  RenamedAddresses renamed;
  std::string tail;  // what follows the address in an opening tag
  std::string batch;  // the id the marks carry, where a format can say it
  std::string lineBreak;
  std::vector<std::string> warnings;
};

namespace {

// The written forms as the index searches them, then the names of the site's pages:
// under ignoreCase in their caseless form, in which the index ignores only the case of
// ASCII letters.
std::vector<std::string> SearchedForms(const KeywordForms& forms, const PageLinks* pages, bool ignoreCase,
                                       CaselessText& caseless) {
  if (!ignoreCase && pages == nullptr) return forms.Texts();
  std::vector<std::string> searched;
  searched.reserve(forms.Texts().size() + (pages ? pages->Site().keywords.size() : 0));
  for (const std::string& text : forms.Texts()) searched.push_back(ignoreCase ? caseless.Form(text) : text);
  if (pages != nullptr) {
    for (const SiteKeyword& name : pages->Site().keywords) {
      searched.push_back(ignoreCase ? caseless.Form(name.text) : name.text);
    }
  }
  return searched;
}

// The site's pages of `job`, when it links them to each other.
std::shared_ptr<const PageLinks> PagesOf(const ConversionJob& job) {
  if (!job.options.linkPages || !job.site) return nullptr;
  return std::make_shared<const PageLinks>(job.site, job.options);
}

}  // namespace

CleanLinker::CleanLinker(const ConversionJob& job, std::string_view batch)
    : pages_(PagesOf(job)),
      firstPageName_(static_cast<std::uint32_t>(job.keywords.size())),
      forms_(std::make_shared<const KeywordForms>(job.keywords, job.options.variants, job.options.plurals)),
      index_(SearchedForms(*forms_, pages_.get(), job.options.ignoreCase, caseless_), job.options.ignoreCase),
      format_(&HtmlPageFormat()) {
  auto prepared = std::make_shared<Prepared>(job);
  const ConversionOptions& options = job.options;

  // Equal forms are one distinct form of the index, which stands for the line of the
  // first of them (so a typed form wins over a generated one, and the user's keyword
  // over a page's name). The site's names come after the forms, one line each.
  const std::size_t forms = forms_->Size();
  for (std::uint32_t k = 0; k < index_.DistinctCount(); ++k) {
    const std::uint32_t form = index_.Positions(k)[0];
    const std::uint32_t line =
        form < forms ? forms_->Line(form) : firstPageName_ + static_cast<std::uint32_t>(form - forms);
    prepared->lineOf.push_back(line);
    prepared->formOf.push_back(form);
    const std::string& text = form < forms ? forms_->Texts()[form] : pages_->Site().keywords[form - forms].text;
    prepared->keywordByText.emplace(options.ignoreCase ? LowerAscii(caseless_.Form(text)) : text, line);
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
  // The batch id (only letters, digits and "-_.:") needs no escaping.
  const std::string_view stamp = batch.empty() ? std::string_view(job.batch) : batch;
  const std::string marker =
      stamp.empty() ? " data-quillmere" : " data-quillmere=\"" + std::string(stamp) + "\"";
  if (options.markLinks) tail += marker;
  tail += ">";
  prepared->tail = tail;
  prepared->batch = std::string(stamp);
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
    const std::string percent = PercentEncoded(url);
    if (percent != url) {
      const std::string percentEscaped = EscapeAttribute(percent);
      prepared->urlByAddress.emplace(percent, it->second);
      prepared->urlByAddress.emplace(percentEscaped, it->second);
      prepared->encodedOpeningTags.push_back("<a href=\"" + percentEscaped + tail);
    } else {
      prepared->encodedOpeningTags.emplace_back();
    }
    prepared->urlsEndingIn[std::string(LastSegment(url))].push_back(u);
    if (url.empty()) prepared->emptyUrls.push_back(u);
  }
  prepared->lineBreak = options.markLinks ? "<br" + marker + ">" : "<br>";

  // An empty URL list is said by the checks before a run, which every caller makes.
  if (options.pairUrls && !job.urls.empty() && job.keywords.size() > job.urls.size()) {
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
  const std::size_t lines = job.keywords.size() + (pages_ ? pages_->Site().keywords.size() : 0);
  page_ = PageState(lines, prepared_->distinctUrls, pages_ ? pages_->PageCount() : 0);
}

CleanLinker::CleanLinker(const CleanLinker& other)
    : prepared_(other.prepared_),
      pages_(other.pages_),
      firstPageName_(other.firstPageName_),
      forms_(other.forms_),
      index_(other.index_),
      format_(other.format_),
      page_(other.page_.keywordLinks.size(), other.page_.urlLinks.size(), other.page_.pageNew.size()) {}

CleanLinker::~CleanLinker() = default;

const std::vector<std::string>& CleanLinker::Warnings() const { return prepared_->warnings; }

CleanLinker::PageState::PageState(std::size_t lines, std::size_t urls, std::size_t pages)
    : keywordLinks(lines, 0), urlLinks(urls, 0), chosenUrl(lines, kUnknown), pageNew(pages, 0), pageExisting(pages, 0) {}

void CleanLinker::PageState::Reset() {
  reading = Reading{};
  text = {};
  notSearched = nullptr;
  untouched = 0;
  selfUrls = nullptr;
  fileState = 0;
  outputName = {};
  thisPage = kNoPage;
  baseElsewhere = false;
  for (const std::uint32_t k : touchedKeywords) {
    keywordLinks[k] = 0;
    chosenUrl[k] = kUnknown;
  }
  for (const std::uint32_t u : touchedUrls) urlLinks[u] = 0;
  for (const std::uint32_t p : touchedPages) pageNew[p] = pageExisting[p] = 0;
  touchedKeywords.clear();
  touchedUrls.clear();
  touchedPages.clear();
  pageTallies.clear();
  fileLinks = 0;
  links.clear();
  considered.clear();
  chosenTags.clear();
  chosenCloses.clear();
}

void CleanLinker::CountExistingLinks() {
  const Prepared& prepared = *prepared_;
  for (const PageMap::Anchor& anchor : map_.anchors) {
    bool counted = false;
    const auto keyword = prepared.keywordByText.find(
        prepared.job.options.ignoreCase ? LowerAscii(caseless_.Form(anchor.text)) : anchor.text);
    if (keyword != prepared.keywordByText.end()) {
      if (page_.keywordLinks[keyword->second]++ == 0 && page_.chosenUrl[keyword->second] == kUnknown) {
        page_.touchedKeywords.push_back(keyword->second);
      }
      counted = true;
    }
    if (anchor.hasHref) {
      const auto url = prepared.urlByAddress.find(std::string(anchor.href));
      if (url != prepared.urlByAddress.end()) {
        if (page_.urlLinks[url->second]++ == 0) page_.touchedUrls.push_back(url->second);
        counted = true;
      }
      // A link to another page of the site counts for that page, as its URL.
      const std::uint32_t page =
          pages_ && !page_.baseElsewhere ? pages_->PageLinkedBy(anchor.href, page_.outputName) : kNoPage;
      if (page != kNoPage) {
        if (page_.pageExisting[page]++ == 0) page_.touchedPages.push_back(page);
        counted = true;
      }
    }
    page_.fileLinks += counted;
  }
}

namespace {

SuggestionReason WhyOf(const PageMap::Range&) { return SuggestionReason::kNone; }
SuggestionReason WhyOf(const PageMap::Shaded& run) { return run.why; }

bool AnyNonAscii(std::string_view page, const auto& runs) {
  for (const auto& run : runs) {
    if (!CaselessText::AllAscii(page.substr(run.start, run.end - run.start))) return true;
  }
  return false;
}

}  // namespace

void CleanLinker::FindOccurrences(std::string_view page, Heartbeat* heart) {
  candidates_.clear();
  matches_.clear();
  const bool shaded = considering_ && !map_.shaded.empty();
  if (map_.linkable.empty() && !shaded) return;
  const std::vector<PageMap::Range>& runs = map_.linkable;
  // While considering, the shaded text is sifted too, in one list with the linkable.
  std::vector<PageMap::Shaded> all;
  if (shaded) {
    all.reserve(runs.size() + map_.shaded.size());
    std::size_t k = 0;
    for (const PageMap::Range& run : runs) {
      while (k < map_.shaded.size() && map_.shaded[k].start < run.start) all.push_back(map_.shaded[k++]);
      all.push_back({run.start, run.end, SuggestionReason::kNone});
    }
    all.insert(all.end(), map_.shaded.begin() + static_cast<std::ptrdiff_t>(k), map_.shaded.end());
  }
  HeartbeatPart scanning(heart, 0.0, 0.4);
  HeartbeatPart sifting(heart, 0.4, 0.8);
  // Under ignoreCase a page with any other letters than ASCII ones is searched in its
  // caseless copy; an ASCII page is its own.
  const bool folded =
      prepared_->job.options.ignoreCase && (AnyNonAscii(page, runs) || (shaded && AnyNonAscii(page, map_.shaded)));
  if (folded) {
    foldRanges_.clear();
    if (shaded) {
      for (const PageMap::Shaded& run : all) foldRanges_.push_back({run.start, run.end});
    } else {
      for (const PageMap::Range& run : runs) foldRanges_.push_back({run.start, run.end});
    }
    caseless_.FoldPage(page, foldRanges_);
    index_.FindAll(caseless_.Folded(), matches_, 0, SIZE_MAX, heart ? &scanning : nullptr);
  } else {
    index_.FindAll(page, matches_, 0, SIZE_MAX, heart ? &scanning : nullptr);
  }
  Pulse pulse(heart ? &sifting : nullptr, page.size());
  if (shaded) {
    Sift(page, all, folded, pulse);
  } else {
    Sift(page, runs, folded, pulse);
  }
  // Leftmost first; at one place the longest first.
  if (heart) heart->Beat(0.8);
  std::sort(candidates_.begin(), candidates_.end(), [](const Occurrence& a, const Occurrence& b) {
    return a.start != b.start ? a.start < b.start : a.end > b.end;
  });
}

template <typename Run>
void CleanLinker::Sift(std::string_view page, const std::vector<Run>& runs, bool folded, Pulse& pulse) {
  const bool wholeWords = prepared_->job.options.wholeWords;
  const bool ownMarkup = format_->WritesOwnMarkup();
  std::size_t r = 0;
  std::size_t referencesKnown = SIZE_MAX;  // the run `references` tells of
  bool references = true;                  // whether that run holds an "&"
  for (KeywordIndex::Match match : matches_) {
    // A form the page's encoding cannot write is not looked for there.
    if (page_.notSearched != nullptr && (*page_.notSearched)[match.keyword]) continue;
    if (folded) {
      match.start = caseless_.PageOffset(match.start);
      match.end = caseless_.PageOffset(match.end);
      // It begins or ends inside what one character of the page folds to ("s" in "ß").
      if (match.start == CaselessText::kInside || match.end == CaselessText::kInside) continue;
    }
    // Nothing goes before the page's encoding declaration, which must stay where a
    // browser looks for it; and a decoded page's character is not cut in its bytes.
    if (match.start < page_.untouched) continue;
    if (page_.reading.decoded && (encoded_.PageOffset(match.start) == EncodedPage::kInside ||
                             encoded_.PageOffset(match.end) == EncodedPage::kInside)) {
      continue;
    }
    pulse.At(match.start);
    while (r < runs.size() && runs[r].end < match.end) ++r;
    if (r == runs.size()) break;
    const Run& run = runs[r];
    if (match.start < run.start) continue;
    // Most runs of text hold no reference at all; one look at each settles it.
    if (r != referencesKnown) {
      referencesKnown = r;
      references = std::memchr(page.data() + run.start, '&', run.end - run.start) != nullptr;
    }
    // A link may cut neither a character reference nor a character in two, nor part a
    // letter from the accents that follow it.
    if ((references &&
         (InsideReference(page, match.start, run.start, run.end) || InsideReference(page, match.end, run.start, run.end))) ||
        InsideUtf8(page, match.start) || InsideUtf8(page, match.end)) {
      continue;
    }
    const VisibleCharacter first = CharacterAt(page, match.start, run.end);
    if (IsMark(first) || (match.end < run.end && IsMark(CharacterAt(page, match.end, run.end)))) continue;
    // Where no link may go comes first: a person who would link it anyway must know.
    const SuggestionReason place = WhyOf(run);
    // Characters, not bytes: a reference to a letter is a letter, so "caf&eacute;" is
    // one word, and a keyword ending in one is held to the same rule as one ending in "e".
    // Where either side of an edge is written without spaces (Chinese, Japanese, Thai,
    // ...), a word may begin or end there. (Text where no link may go has its reason.)
    bool whole = true;
    if (wholeWords && place == SuggestionReason::kNone) {
      const auto joined = [](VisibleCharacter inner, VisibleCharacter outer) {
        return IsWord(inner) && IsWord(outer) && !WithoutSpaces(inner) && !WithoutSpaces(outer);
      };
      VisibleCharacter before{};
      VisibleCharacter last{};
      whole = !(CharacterBefore(page, match.start, run.start, run.end, references, before) && joined(first, before)) &&
              !(match.end < run.end && CharacterBefore(page, match.end, match.start, run.end, references, last) &&
                joined(last, CharacterAt(page, match.end, run.end)));
    }
    SuggestionReason why = place != SuggestionReason::kNone || whole ? place : SuggestionReason::kNotWholeWord;
    // HTML text takes a link anywhere; another format's markup may read otherwise.
    if (why == SuggestionReason::kNone && ownMarkup && !format_->Wraps(page, match.start, match.end)) {
      why = SuggestionReason::kMarkup;
    }
    if (why == SuggestionReason::kNone || considering_) candidates_.push_back({match.start, match.end, match.keyword, why});
  }
}

void CleanLinker::Consider(const Occurrence& occurrence, std::uint32_t url, SuggestionReason reason) {
  page_.considered.push_back({occurrence.start, occurrence.end, prepared_->lineOf[occurrence.keyword],
                         prepared_->formOf[occurrence.keyword], url, reason});
}

void CleanLinker::ConsiderPageName(const Occurrence& occurrence, SuggestionReason reason) {
  const std::uint32_t line = prepared_->lineOf[occurrence.keyword];
  std::uint32_t to = pages_->Site().keywords[line - firstPageName_].page;
  // The page's own names lead nowhere else, and a <base> elsewhere leaves no address that
  // resolves: such a row offers no address, as a keyword's self-link offers no URL.
  using Refusal = PageLinks::Refusal;
  const Refusal refusal = PageLinkRefusal(line, to, false);
  if (refusal == Refusal::kSelfLink || refusal == Refusal::kOwnName || refusal == Refusal::kBaseElsewhere) to = kNoPage;
  page_.considered.push_back({occurrence.start, occurrence.end, line, prepared_->formOf[occurrence.keyword], kNoUrl, reason, to});
}

SuggestionReason CleanLinker::NoUrlReason(std::uint32_t keyword) const {
  const std::size_t urlCount = prepared_->job.urls.size();
  if (urlCount == 0) return SuggestionReason::kNoUrl;
  // With URLs to draw from, none is left only when every one leads to the page itself;
  // a paired keyword has none when its line has no pair, or its pair leads there.
  if (prepared_->job.options.pairUrls) return keyword < urlCount ? SuggestionReason::kSelfLink : SuggestionReason::kNoUrl;
  return SuggestionReason::kSelfLink;
}

std::uint32_t CleanLinker::UrlFor(std::uint32_t keyword) {
  if (page_.chosenUrl[keyword] != kUnknown) return page_.chosenUrl[keyword];
  if (page_.keywordLinks[keyword] == 0) page_.touchedKeywords.push_back(keyword);
  const Prepared& prepared = *prepared_;
  const std::size_t urlCount = prepared.job.urls.size();
  const std::uint32_t position = keyword;  // the keyword line

  const std::vector<std::uint32_t>* self = page_.selfUrls;
  auto isSelf = [&](std::uint32_t u) { return self != nullptr && std::binary_search(self->begin(), self->end(), u); };

  std::uint32_t url = kNoUrl;
  if (prepared.job.options.pairUrls) {
    if (position < urlCount && !isSelf(position)) url = position;
  } else if (urlCount > 0) {
    // Every keyword of the list has its own draw in every file, whether it is linked or
    // not, so a page's URLs do not depend on the pages converted before it.
    const std::uint32_t state = prepared.jumps.StateAfter(page_.fileState, position + 1);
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
  page_.chosenUrl[keyword] = url;
  return url;
}

PageLinks::Refusal CleanLinker::PageLinkRefusal(std::uint32_t line, std::uint32_t page, bool insideOwnName) const {
  using Refusal = PageLinks::Refusal;
  const SiteKeyword& name = pages_->Site().keywords[line - firstPageName_];
  if (page_.thisPage != kNoPage && std::binary_search(name.pages.begin(), name.pages.end(), page_.thisPage)) {
    return page == page_.thisPage ? Refusal::kSelfLink : Refusal::kOwnName;
  }
  // Two sources written to one output are one page.
  if (page != kNoPage && pages_->Output(page) == page_.outputName) return Refusal::kSelfLink;
  if (insideOwnName) return Refusal::kInsideOwnName;
  if (page == kNoPage) return Refusal::kAmbiguous;
  if (page_.baseElsewhere) return Refusal::kBaseElsewhere;
  if (page_.pageNew[page] >= pages_->Allowed(page_.thisPage, page)) return Refusal::kCapped;
  return Refusal::kNone;
}

void CleanLinker::TallyPageLinks() {
  if (page_.thisPage == kNoPage) return;
  std::sort(page_.touchedPages.begin(), page_.touchedPages.end());
  for (const std::uint32_t page : page_.touchedPages) {
    page_.pageTallies.push_back({page_.thisPage, page, page_.pageNew[page], page_.pageExisting[page]});
  }
}

bool CleanLinker::WithinLimits(std::uint32_t keyword, std::uint32_t url) const {
  const ConversionOptions& options = prepared_->job.options;
  if (options.maxPerKeyword != 0 && page_.keywordLinks[keyword] >= options.maxPerKeyword) return false;
  if (options.maxPerUrl != 0 && page_.urlLinks[prepared_->urlId[url]] >= options.maxPerUrl) return false;
  return true;
}

void CleanLinker::MapFor(std::string_view outputName, Heartbeat* heart) {
  page_.outputName = outputName;
  page_.thisPage = pages_ ? pages_->PageAt(outputName) : kNoPage;
  // URLs that would link the page to itself: those that end in its name (a tree run's
  // page is named by its path; URLs are matched by the file's own name), and empty ones,
  // as an empty href is the page's own address.
  const std::size_t slash = outputName.rfind('/');
  const auto own = prepared_->urlsEndingIn.find(
      std::string(slash == std::string_view::npos ? outputName : outputName.substr(slash + 1)));
  const std::vector<std::uint32_t>& empty = prepared_->emptyUrls;
  if (own == prepared_->urlsEndingIn.end()) {
    page_.selfUrls = empty.empty() ? nullptr : &empty;
  } else if (empty.empty()) {
    page_.selfUrls = &own->second;
  } else {
    selfAndEmpty_.clear();
    std::set_union(own->second.begin(), own->second.end(), empty.begin(), empty.end(), std::back_inserter(selfAndEmpty_));
    page_.selfUrls = &selfAndEmpty_;
  }
  format_->Map(page_.text, prepared_->job.options, map_, heart, considering_);
  page_.baseElsewhere = map_.hasBase && !RenamedAddresses::BaseKeepsFolder(map_.baseHref);
}

std::size_t CleanLinker::TextOffset(std::size_t at) const {
  return page_.reading.decoded ? encoded_.TextOffset(at) : at;
}

bool CleanLinker::ReadPage(std::string_view page, std::size_t limit) {
  page_.text = page;
  // Read as it is, UTF-8 or not: its bytes are its text.
  if (!format_->DeclaresEncoding()) return true;
  page_.reading.encoding = DetectPageEncoding(page);
  page_.untouched = page_.reading.encoding.declarationEnd;
  if (page_.reading.encoding.IsUtf8()) return true;
  if (!encoded_.Read(page, page_.reading.encoding.name, limit)) {
    page_.reading.leftAsItIs = true;
    return false;
  }
  page_.reading.decoded = true;
  page_.reading.invalidBytes = encoded_.InvalidBytes();
  page_.text = encoded_.Text();
  if (page_.untouched != 0) {
    const std::size_t at = encoded_.TextOffset(page_.untouched);
    page_.untouched = at == EncodedPage::kInside ? page_.text.size() : at;
  }
  const Unwritable& unwritable = UnwritableIn(page_.reading.encoding.name);
  page_.reading.unwritableForms = unwritable.forms;
  if (!unwritable.forms.empty()) page_.notSearched = &unwritable.keywords;
  return true;
}

const CleanLinker::Unwritable& CleanLinker::UnwritableIn(std::string_view encoding) {
  const auto [it, added] = unwritable_.try_emplace(std::string(encoding));
  Unwritable& unwritable = it->second;
  if (!added) return unwritable;
  std::vector<bool> formSkipped(forms_->Size(), false);
  for (std::uint32_t f = 0; f < forms_->Size(); ++f) {
    if (encoded_.CanWrite(forms_->Texts()[f])) continue;
    unwritable.forms.push_back(f);
    formSkipped[f] = true;
  }
  if (!unwritable.forms.empty()) {
    unwritable.keywords.resize(prepared_->formOf.size());
    for (std::size_t k = 0; k < prepared_->formOf.size(); ++k) unwritable.keywords[k] = formSkipped[prepared_->formOf[k]];
  }
  return unwritable;
}

std::size_t CleanLinker::Link(std::string_view page, std::string_view outputName, std::uint32_t fileState,
                              std::size_t limit, std::string& out, Heartbeat* heart) {
  page_.Reset();
  if (!ReadPage(page, limit)) {
    if (page.size() > limit) throw std::bad_alloc();
    out.append(page);
    return 0;
  }
  // The shares of the passes over the page, roughly as they cost on long pages.
  HeartbeatPart mapping(heart, 0.0, 0.4);
  HeartbeatPart finding(heart, 0.4, 0.6);
  HeartbeatPart choosing(heart, 0.6, 0.7);
  HeartbeatPart writing(heart, 0.7, 1.0);
  page_.fileState = fileState;
  MapFor(outputName, heart ? &mapping : nullptr);
  CountExistingLinks();
  FindOccurrences(page_.text, heart ? &finding : nullptr);
  Pulse pulse(heart ? &choosing : nullptr, page_.text.size());

  const ConversionOptions& options = prepared_->job.options;
  const std::size_t maxPerFile = options.maxPerFile;
  std::size_t linkedTo = 0;   // end of the last link
  std::size_t ownNameTo = 0;  // end of the last of the page's own names met
  for (const Occurrence& occurrence : candidates_) {
    pulse.At(occurrence.start);
    // Every form of a keyword line shares the line's limit and URL.
    const std::uint32_t line = prepared_->lineOf[occurrence.keyword];
    const bool pageName = line >= firstPageName_;
    if (occurrence.where != SuggestionReason::kNone) {
      // Only considered: no link may go where it stands.
      if (pageName) {
        ConsiderPageName(occurrence, occurrence.where);
      } else {
        Consider(occurrence, UrlFor(line), occurrence.where);
      }
      continue;
    }
    if (maxPerFile != 0 && page_.fileLinks >= maxPerFile) {
      if (!considering_) break;
      if (pageName) {
        ConsiderPageName(occurrence, SuggestionReason::kFileLimit);
      } else {
        Consider(occurrence, UrlFor(line), SuggestionReason::kFileLimit);
      }
      continue;
    }
    if (occurrence.start < linkedTo) {
      if (considering_ && pageName) ConsiderPageName(occurrence, SuggestionReason::kOverlap);
      if (considering_ && !pageName) Consider(occurrence, UrlFor(line), SuggestionReason::kOverlap);
      continue;
    }
    if (pageName) {
      // A page's name: it links to its page, by the address from this one.
      const std::uint32_t to = pages_->Site().keywords[line - firstPageName_].page;
      const PageLinks::Refusal refusal = PageLinkRefusal(line, to, occurrence.start < ownNameTo);
      // The page's own name stays as it is: no other page's name is linked inside it.
      if (refusal == PageLinks::Refusal::kSelfLink || refusal == PageLinks::Refusal::kOwnName) {
        ownNameTo = std::max(ownNameTo, occurrence.end);
      }
      const SuggestionReason why =
          refusal != PageLinks::Refusal::kNone                                          ? ReasonFor(refusal)
          : options.maxPerKeyword != 0 && page_.keywordLinks[line] >= options.maxPerKeyword ? SuggestionReason::kKeywordLimit
          : options.maxPerUrl != 0 && page_.pageNew[to] + page_.pageExisting[to] >= options.maxPerUrl
              ? SuggestionReason::kUrlLimit
              : SuggestionReason::kNone;
      if (considering_) ConsiderPageName(occurrence, why);
      if (why != SuggestionReason::kNone) continue;
      page_.links.push_back({occurrence.start, occurrence.end, line, kNoUrl, prepared_->formOf[occurrence.keyword], to});
      if (page_.keywordLinks[line]++ == 0 && page_.chosenUrl[line] == kUnknown) page_.touchedKeywords.push_back(line);
      if (page_.pageNew[to]++ == 0 && page_.pageExisting[to] == 0) page_.touchedPages.push_back(to);
      ++page_.fileLinks;
      linkedTo = occurrence.end;
      continue;
    }
    const std::uint32_t url = UrlFor(line);
    if (url == kNoUrl || !WithinLimits(line, url)) {
      if (considering_) {
        Consider(occurrence, url,
                 url == kNoUrl ? NoUrlReason(line)
                 : options.maxPerKeyword != 0 && page_.keywordLinks[line] >= options.maxPerKeyword
                     ? SuggestionReason::kKeywordLimit
                     : SuggestionReason::kUrlLimit);
      }
      continue;
    }
    if (considering_) Consider(occurrence, url, SuggestionReason::kNone);
    page_.links.push_back({occurrence.start, occurrence.end, line, url, prepared_->formOf[occurrence.keyword]});
    ++page_.keywordLinks[line];
    if (page_.urlLinks[prepared_->urlId[url]]++ == 0) page_.touchedUrls.push_back(prepared_->urlId[url]);
    ++page_.fileLinks;
    linkedTo = occurrence.end;
  }
  TallyPageLinks();
  Write(page, limit, out, heart ? &writing : nullptr);
  return page_.links.size();
}

std::optional<CleanLinker::Misfit> CleanLinker::LinkChosen(std::string_view page, std::string_view outputName,
                                                           std::span<const Chosen> chosen, std::size_t limit,
                                                           std::string& out, Heartbeat* heart) {
  page_.Reset();
  if (!ReadPage(page, limit)) {
    if (!chosen.empty()) return Misfit{0, "links cannot be written into a page in its encoding"};
    if (page.size() > limit) throw std::bad_alloc();
    out.append(page);
    return std::nullopt;
  }
  HeartbeatPart mapping(heart, 0.0, 0.5);
  HeartbeatPart writing(heart, 0.5, 1.0);
  const bool considering = considering_;
  considering_ = true;  // the shaded text, where a chosen link may go too
  MapFor(outputName, heart ? &mapping : nullptr);
  considering_ = considering;
  // Where a reader sees text, with why no link goes there by itself.
  // Both kinds of run come in page order, so merging them mostly leaves nothing to sort.
  std::vector<PageMap::Shaded> text;
  text.reserve(map_.linkable.size() + map_.shaded.size());
  std::size_t k = 0;
  for (const PageMap::Range& run : map_.linkable) {
    for (; k < map_.shaded.size() && map_.shaded[k].start < run.start; ++k) text.push_back(map_.shaded[k]);
    text.push_back({run.start, run.end, SuggestionReason::kNone});
  }
  text.insert(text.end(), map_.shaded.begin() + static_cast<std::ptrdiff_t>(k), map_.shaded.end());
  const auto byStart = [](const PageMap::Shaded& a, const PageMap::Shaded& b) { return a.start < b.start; };
  if (!std::is_sorted(text.begin(), text.end(), byStart)) std::sort(text.begin(), text.end(), byStart);
  std::size_t previousEnd = 0;
  // The chosen places count in the file's bytes; a decoded page is checked and linked in
  // its text.
  std::vector<Chosen> places(chosen.begin(), chosen.end());
  for (std::size_t i = 0; i < places.size(); ++i) {
    Chosen& link = places[i];
    // The text must be what the suggestion saw, unless it was edited into other offsets
    // or text.
    const std::string fileBytes = "bytes " + std::to_string(link.start) + " to " + std::to_string(link.end) + " of the file";
    if (link.start >= link.end || link.end > page.size()) {
      return Misfit{i, fileBytes + " are not \"" + std::string(link.found) + "\" (the file has " +
                           std::to_string(page.size()) + " bytes)"};
    }
    link.start = TextOffset(link.start);
    link.end = TextOffset(link.end);
    if (link.start == EncodedPage::kInside || link.end == EncodedPage::kInside ||
        !Stands(page_.text.substr(link.start, link.end - link.start), link.found)) {
      return Misfit{i, fileBytes + " are not \"" + std::string(link.found) + "\""};
    }
    if (i > 0 && link.start < previousEnd) return Misfit{i, "it overlaps another link"};
    previousEnd = link.end;
    if (link.url.empty()) return Misfit{i, "it has no URL"};
    const auto after = std::upper_bound(text.begin(), text.end(), link.start,
                                        [](std::size_t at, const PageMap::Shaded& run) { return at < run.start; });
    if (after == text.begin() || (after - 1)->end < link.end) {
      return Misfit{i, "it is not within one stretch of text a reader sees (it takes in markup, or lies in it)"};
    }
    const PageMap::Shaded& run = *(after - 1);
    if (run.why == SuggestionReason::kExistingLink) return Misfit{i, "it lies inside a link of the page"};
    if (InsideReference(page_.text, link.start, run.start, run.end) || InsideReference(page_.text, link.end, run.start, run.end) ||
        InsideUtf8(page_.text, link.start) || InsideUtf8(page_.text, link.end) || IsMark(CharacterAt(page_.text, link.start, run.end)) ||
        (link.end < run.end && IsMark(CharacterAt(page_.text, link.end, run.end)))) {
      return Misfit{i, "it cuts a character or a character reference in two"};
    }
    if (format_->WritesOwnMarkup() && !format_->Wraps(page_.text, link.start, link.end)) {
      return Misfit{i, "its text, or a byte beside it, means something in " + std::string(format_->Name()) +
                           " that a link would change"};
    }
  }
  page_.chosenTags.reserve(places.size());
  for (std::size_t i = 0; i < places.size(); ++i) {
    page_.links.push_back({places[i].start, places[i].end, 0, static_cast<std::uint32_t>(i), 0});
    // A page in another encoding gets its address's other characters percent-encoded,
    // as Link() writes them.
    const std::string url = page_.reading.decoded ? PercentEncoded(places[i].url) : std::string(places[i].url);
    if (format_->WritesOwnMarkup()) {
      PageFormat::Markup markup = format_->LinkMarkup(url, prepared_->job.options.markLinks, prepared_->batch);
      page_.chosenTags.push_back(std::move(markup.open));
      page_.chosenCloses.push_back(std::move(markup.close));
      continue;
    }
    page_.chosenTags.push_back("<a href=\"" + EscapeAttribute(url) + prepared_->tail);
  }
  Write(page, limit, out, heart ? &writing : nullptr);
  return std::nullopt;
}

CleanLinker::LinkEnds CleanLinker::EndsOf(std::size_t i, std::vector<std::string>& made) {
  const Inserted& link = page_.links[i];
  const bool marked = prepared_->job.options.markLinks;
  if (!page_.chosenTags.empty()) return {page_.chosenTags[i], page_.chosenCloses[i]};
  if (link.page != kNoPage) {
    PageFormat::Markup markup = format_->LinkMarkup(pages_->Address(page_.outputName, link.page), marked, prepared_->batch);
    made.push_back(std::move(markup.open));
    const std::string_view open = made.back();
    made.push_back(std::move(markup.close));
    return {open, made.back()};
  }
  if (markupFormat_ != format_) {
    formatMarkup_.clear();
    for (const std::string& url : prepared_->job.urls) formatMarkup_.push_back(format_->LinkMarkup(url, marked, prepared_->batch));
    markupFormat_ = format_;
  }
  const PageFormat::Markup& markup = formatMarkup_[link.url];
  return {markup.open, markup.close};
}

void CleanLinker::Write(std::string_view page, std::size_t limit, std::string& out, Heartbeat* heart) {
  const Prepared& prepared = *prepared_;
  const std::string_view text = page_.text;
  const bool decoded = page_.reading.decoded;
  // Every change is an insertion at a place, or (for a renamed page's address) a
  // replacement of a range; at one place a link's end comes before a line break, and
  // that before a link's start. Places count in the page's text.
  // A place in the text, for a decoded page, lies between two of its characters.
  const auto between = [&](std::size_t at) { return !decoded || encoded_.PageOffset(at) != EncodedPage::kInside; };
  // Gathering the edits, then putting them in order and copying the page around them.
  HeartbeatPart gathering(heart, 0.0, 0.3);
  HeartbeatPart splicing(heart, 0.3, 1.0);
  Pulse gathered(heart ? &gathering : nullptr, text.size());
  std::vector<SpliceEdit> edits;
  edits.reserve(page_.links.size() * 2 + map_.lineEnds.size() + map_.targets.size());
  std::vector<std::string> pageTags;  // the opening tags of links to pages of the site
  pageTags.reserve(page_.links.size() * 2);  // never grows past this, so the views stay valid
  const bool ownMarkup = format_->WritesOwnMarkup();
  for (std::size_t i = 0; i < page_.links.size(); ++i) {
    const Inserted& link = page_.links[i];
    gathered.At(link.start);
    if (ownMarkup) {
      const LinkEnds ends = EndsOf(i, pageTags);
      edits.push_back({link.start, 0, 2, false, ends.open});
      edits.push_back({link.end, 0, 0, false, ends.close});
      continue;
    }
    std::string_view tag;
    if (!page_.chosenTags.empty()) {
      tag = page_.chosenTags[i];
    } else if (link.page != kNoPage) {
      pageTags.push_back("<a href=\"" + EscapeAttribute(pages_->Address(page_.outputName, link.page)) + prepared.tail);
      tag = pageTags.back();
    } else if (decoded && !prepared.encodedOpeningTags[link.url].empty()) {
      tag = prepared.encodedOpeningTags[link.url];
    } else {
      tag = prepared.openingTags[link.url];
    }
    edits.push_back({link.start, 0, 2, false, tag});
    edits.push_back({link.end, 0, 0, false, "</a>"});
  }
  const std::size_t lineBreaksFrom = edits.size();
  for (const std::size_t at : map_.lineEnds) {
    if (at >= page_.untouched && between(at)) edits.push_back({at, 0, 1, false, prepared.lineBreak});
  }
  const std::size_t targetsFrom = edits.size();
  std::vector<std::string> addresses;
  addresses.reserve(map_.targets.size());  // never grows past this, so the views stay valid
  // Addresses resolve against the page's folder; a <base> that leads elsewhere takes
  // them out of the run.
  if (!map_.hasBase || RenamedAddresses::BaseKeepsFolder(map_.baseHref)) {
    for (const PageMap::Target& target : map_.targets) {
      if (target.valueStart < page_.untouched || !between(target.valueStart) || !between(target.valueEnd)) continue;
      const std::string_view value = text.substr(target.valueStart, target.valueEnd - target.valueStart);
      std::optional<std::string> address = prepared.renamed.Rewrite(value, page_.outputName);
      if (!address) continue;
      addresses.push_back(std::move(*address));
      edits.push_back({target.valueStart, value.size(), 3, true, addresses.back()});
    }
  }
  // Links do not overlap, and each of the other kinds is one edit a place, so no two
  // edits share both place and order; each kind comes in page order.
  const std::size_t kinds[] = {lineBreaksFrom, targetsFrom};
  SplicePage(page, edits, kinds, decoded ? &encoded_ : nullptr, limit, out, heart ? &splicing : nullptr);
}

}  // namespace quillmere
