#include "engine/SegmentLinker.h"

#include <algorithm>
#include <functional>

#include "engine/KeywordLinker.h"
#include "engine/MemoryBudget.h"

namespace quillmere {
namespace {

// Rewrite buffers larger than this are given back after their segment.
constexpr std::size_t kKeptBufferBytes = std::size_t{8} << 20;

}  // namespace

SegmentLinker::SegmentLinker(const ConversionJob& job)
    : job_(job), index_(job.keywords), jumps_(job.keywords.size()), queuedInRound_(job.keywords.size(), 0) {
  linksAreSealed_ = std::none_of(job.keywords.begin(), job.keywords.end(), [](const std::string& keyword) {
    return keyword.find_first_of("<>") != std::string::npos;
  });
  if (!linksAreSealed_) return;
  for (std::size_t u = 0; u <= job.urls.size(); ++u) {
    std::string opening;
    AppendLinkMarkup(opening, "", u < job.urls.size() ? std::string_view(job.urls[u]) : std::string_view(),
                     job.options);
    opening.resize(opening.size() - 4);  // without the "</a>" of the empty keyword
    inUrlPart_.push_back(KeywordsIn(opening));
  }
  inClosingTag_ = KeywordsIn("</a>");
  inKeyword_.resize(index_.DistinctCount());
  inKeywordKnown_.resize(index_.DistinctCount());
}

std::vector<std::uint32_t> SegmentLinker::KeywordsIn(std::string_view text) {
  matches_.clear();
  index_.FindAll(text, matches_);
  std::vector<std::uint32_t> found;
  for (const KeywordIndex::Match& match : matches_) {
    if (std::find(found.begin(), found.end(), match.keyword) == found.end()) found.push_back(match.keyword);
  }
  return found;
}

const std::vector<std::uint32_t>& SegmentLinker::KeywordsInKeyword(std::uint32_t distinct) {
  if (!inKeywordKnown_[distinct]) {
    inKeywordKnown_[distinct] = true;
    inKeyword_[distinct] = KeywordsIn(job_.keywords[index_.Positions(distinct)[0]]);
  }
  return inKeyword_[distinct];
}

void SegmentLinker::Enqueue(std::uint32_t keyword, std::size_t after) {
  for (const std::uint32_t position : index_.Positions(keyword)) {
    if (position < after || queuedInRound_[position] == round_) continue;
    queuedInRound_[position] = round_;
    queue_.push_back(position);
    std::push_heap(queue_.begin(), queue_.end(), std::greater<>());
  }
}

void SegmentLinker::RescanAroundLinks(std::string_view segment, std::size_t markupLength,
                                      std::size_t after, std::size_t outBytes) {
  // A later keyword that overlaps a new link lies within (longest keyword - 1) bytes of
  // it; neighbouring windows are merged so that no byte is scanned twice.
  const std::size_t reach = index_.LongestKeyword() - 1;
  matches_.clear();
  std::size_t i = 0;
  while (i < markupStarts_.size()) {
    const std::size_t begin = markupStarts_[i] > reach ? markupStarts_[i] - reach : 0;
    std::size_t end = markupStarts_[i] + markupLength + reach;
    while (++i < markupStarts_.size() && markupStarts_[i] <= end + reach) {
      end = markupStarts_[i] + markupLength + reach;
    }
    end = std::min(end, segment.size());
    index_.FindAll(segment.substr(begin, end - begin), matches_, 0,
                   KeywordIndex::MatchesWithin(RoomLeft(room_, HeldBytes() + outBytes)));
  }
  for (const KeywordIndex::Match& match : matches_) Enqueue(match.keyword, after);
}

void SegmentLinker::CountLinks(std::uint32_t position, std::uint32_t url, std::string_view before,
                               std::string_view urlText) {
  LinkCounter& links = context_->Links();
  links.Add(position, markupStarts_.size());
  if (!links.KeepsRecords()) return;
  // Each link before an occurrence moved it by the markup added around a keyword.
  const std::size_t length = job_.keywords[position].size();
  const std::size_t added = LinkMarkupLength(length, urlText.size(), job_.options) - length;
  for (std::size_t i = 0; i < markupStarts_.size(); ++i) {
    links.Record(position, url, before, markupStarts_[i] - i * added, length);
  }
}

void SegmentLinker::Link(std::string_view segment, std::span<const std::uint32_t> found,
                         RandomGenerator& random, std::string& out) {
  const std::uint32_t start = random.State();
  PassOver(random);
  if (found.empty()) {
    out += segment;
    return;
  }

  if (++round_ == 0) {  // the stamps wrapped: forget them all
    std::fill(queuedInRound_.begin(), queuedInRound_.end(), 0);
    round_ = 1;
  }
  queue_.clear();
  for (const std::uint32_t keyword : found) Enqueue(keyword, 0);

  // Each keyword that links something writes the new text into the buffer the current
  // text is not in; the two buffers keep their room from segment to segment.
  std::string_view current = segment;
  std::string* spare = &firstBuffer_;
  const auto urlCount = static_cast<std::uint64_t>(job_.urls.size());
  while (!queue_.empty()) {
    std::pop_heap(queue_.begin(), queue_.end(), std::greater<>());
    const std::uint32_t position = queue_.back();
    queue_.pop_back();
    // The URL this keyword draws: its draw is the (position + 1)-th of the segment.
    const std::uint32_t state = jumps_.StateAfter(start, position + 1);
    const std::size_t urlIndex = urlCount == 0 ? 0 : (urlCount * state) >> 32;
    const std::string_view url = urlCount == 0 ? std::string_view() : std::string_view(job_.urls[urlIndex]);
    const std::string& keyword = job_.keywords[position];
    markupStarts_.clear();
    // The line doubles once per keyword found inside earlier links, so this is where it
    // outgrows memory; the other buffer (perhaps the current text) and `out` stay held
    // meanwhile. Only the rescan below reads the links' offsets.
    const std::string& other = spare == &firstBuffer_ ? secondBuffer_ : firstBuffer_;
    const std::size_t spareRoom = RoomLeft(room_, other.capacity() + out.capacity());
    if (context_) context_->ThrowIfCancelled();
    if (InsertKeywordLinksInto(current, keyword, url, job_.options, *spare,
                               linksAreSealed_ && !context_ ? nullptr : &markupStarts_, spareRoom)) {
      if (context_) CountLinks(position, urlCount == 0 ? kNoUrl : static_cast<std::uint32_t>(urlIndex), current, url);
      current = *spare;
      spare = spare == &firstBuffer_ ? &secondBuffer_ : &firstBuffer_;
      if (linksAreSealed_) {
        for (const std::uint32_t inside : inUrlPart_[urlCount == 0 ? job_.urls.size() : urlIndex]) {
          Enqueue(inside, position + 1);
        }
        for (const std::uint32_t inside : KeywordsInKeyword(index_.DistinctAt(position))) Enqueue(inside, position + 1);
        for (const std::uint32_t inside : inClosingTag_) Enqueue(inside, position + 1);
      } else {
        RescanAroundLinks(current, LinkMarkupLength(keyword.size(), url.size(), job_.options), position + 1,
                          out.capacity());
      }
    }
  }
  ReserveWithin(out, out.size() + current.size(), RoomLeft(room_, HeldBytes()));
  out += current;
  // A segment that grew huge should not keep its memory from what comes next.
  if (HeldBytes() > kKeptBufferBytes) {
    std::string().swap(firstBuffer_);
    std::string().swap(secondBuffer_);
    std::vector<std::size_t>().swap(markupStarts_);
  }
}

}  // namespace quillmere
