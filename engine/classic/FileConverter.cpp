#include "engine/classic/FileConverter.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/base/Growth.h"

namespace quillmere {

namespace {

// Scan results larger than this are given back after their chunk.
constexpr std::size_t kKeptScanBytes = std::size_t{4} << 20;

// The share of a chunk's work that its scan for tags and keywords stands for, for the
// progress a heartbeat hears; the lines' linking takes the rest, by their bytes.
constexpr double kScanShare = 0.1;

template <typename T>
std::size_t StorageOf(const std::vector<T>& items) {
  return items.capacity() * sizeof(T);
}

template <typename T>
void GiveBackIfLarge(std::vector<T>& items) {
  if (StorageOf(items) > kKeptScanBytes) std::vector<T>().swap(items);
}

}  // namespace

std::size_t FileConverter::HeldBytes() const {
  return StorageOf(tags_) + StorageOf(matches_) + strippedLine_.capacity() + StorageOf(strippedTags_) +
         StorageOf(strippedMatches_) + linker_.HeldBytes();
}

void FileConverter::Scan(std::string_view text, bool findKeywords, std::vector<Tag>& tags,
                         std::vector<KeywordIndex::Match>& matches, std::size_t room, Heartbeat* heart) {
  tags.clear();
  matches.clear();
  // A tag takes at least two bytes. When even a tag every two bytes fits, letting the
  // vector double is safe; otherwise the "<" (each starts at most one tag) are counted
  // first, a pass that only lines of many megabytes pay for.
  const std::size_t mostTags = text.size() / 2 + 1;
  if (3 * mostTags * sizeof(Tag) > RoomLeft(room, StorageOf(matches))) {
    const auto lessThans = static_cast<std::size_t>(std::count(text.begin(), text.end(), '<'));
    if (lessThans > tags.capacity()) {
      if ((tags.capacity() + lessThans) * sizeof(Tag) > RoomLeft(room, StorageOf(matches))) throw std::bad_alloc();
      tags.reserve(lessThans);
    }
  }
  FindTags(text, tags);
  if (findKeywords) {
    linker_.Index().FindAll(text, matches, 0,
                            KeywordIndex::MatchesWithin(RoomLeft(room, StorageOf(tags) + StorageOf(matches))), heart);
  }
}

void FileConverter::ConvertLine(const LineView& line, RandomGenerator& random, std::string& out,
                                std::size_t room) {
  // The output of a line is at least the line and its line end; linked segments grow it
  // further within the linker's own check.
  ReserveWithin(out, out.size() + line.text.size() + 6, RoomLeft(room, linker_.HeldBytes()));
  linker_.SetMemoryRoom(room);
  ScanLine(line, state_, linker_, random, out);
  ReserveWithin(out, out.size() + 6, RoomLeft(room, linker_.HeldBytes()));
  if (linker_.Job().options.insertLineBreaks) out += "<BR>";
  out += "\r\n";
}

template <typename OnLine>
void FileConverter::VisitLines(std::string_view chunk, bool findKeywords, const std::string* out, OnLine&& onLine) {
  // What stays held while a chunk is scanned, besides the scan's own results.
  const auto held = [&] { return linker_.HeldBytes() + (out ? out->capacity() : 0); };
  const auto strippedBytes = [&] {
    return strippedLine_.capacity() + StorageOf(strippedTags_) + StorageOf(strippedMatches_);
  };
  // One tag search and one keyword scan for the whole chunk; each line takes the tags
  // and occurrences that lie inside it.
  HeartbeatPart scanBeat(heart_, 0.0, kScanShare);
  Scan(chunk, findKeywords, tags_, matches_, RoomLeft(room_, held() + strippedBytes()), heart_ ? &scanBeat : nullptr);
  const std::size_t chunkRoom = RoomLeft(room_, StorageOf(tags_) + StorageOf(matches_));
  if (heart_) heart_->Beat(kScanShare);
  // The lines are linked in the rest; each line's share is its bytes, which the linker
  // divides further within a long segment.
  HeartbeatPart linesBeat(heart_, kScanShare, 1.0);
  Pulse lines(heart_ ? &linesBeat : nullptr, chunk.size());
  const double chunkSize = static_cast<double>(std::max<std::size_t>(chunk.size(), 1));
  const struct Detach {
    SegmentLinker& linker;
    bool attached;
    ~Detach() {
      if (attached) linker.SetHeartbeat(nullptr);
    }
  } detach{linker_, heart_ != nullptr};
  HeartbeatPart lineBeat;

  std::size_t nextTag = 0;
  std::size_t nextMatch = 0;
  std::size_t start = 0;
  while (start < chunk.size()) {
    const std::size_t lf = chunk.find('\n', start);
    std::size_t end = lf == std::string_view::npos ? chunk.size() : lf;
    if (heart_) {
      lines.At(start);
      lineBeat = HeartbeatPart(&linesBeat, static_cast<double>(start) / chunkSize, static_cast<double>(end) / chunkSize);
      linker_.SetHeartbeat(&lineBeat);
    }
    const std::size_t firstTag = nextTag;
    while (nextTag < tags_.size() && tags_[nextTag].at < end) ++nextTag;
    const std::size_t firstMatch = nextMatch;
    while (nextMatch < matches_.size() && matches_[nextMatch].end <= end) ++nextMatch;

    // CR LF: the CR is simply not part of the line. A CR anywhere else is dropped from
    // the line, which joins its neighbours, so such a line is searched anew.
    if (end > start && chunk[end - 1] == '\r') --end;
    const std::string_view text = chunk.substr(start, end - start);
    if (std::memchr(text.data(), '\r', text.size()) == nullptr) {
      onLine(LineView{text, std::span(tags_).subspan(firstTag, nextTag - firstTag),
                      std::span(matches_).subspan(firstMatch, nextMatch - firstMatch), start},
             RoomLeft(chunkRoom, strippedBytes()));
    } else {
      strippedLine_.clear();
      ReserveWithin(strippedLine_, text.size(), RoomLeft(chunkRoom, held() + strippedBytes()));
      std::copy_if(text.begin(), text.end(), std::back_inserter(strippedLine_),
                   [](char c) { return c != '\r'; });
      Scan(strippedLine_, findKeywords, strippedTags_, strippedMatches_,
           RoomLeft(chunkRoom, held() + strippedLine_.capacity()), nullptr);
      onLine(LineView{strippedLine_, strippedTags_, strippedMatches_, 0}, RoomLeft(chunkRoom, strippedBytes()));
    }
    start = lf == std::string_view::npos ? chunk.size() : lf + 1;
  }
  // A chunk of huge lines should not keep its memory from what comes next.
  GiveBackIfLarge(tags_);
  GiveBackIfLarge(matches_);
  GiveBackIfLarge(strippedTags_);
  GiveBackIfLarge(strippedMatches_);
  if (strippedLine_.capacity() > kKeptScanBytes) std::string().swap(strippedLine_);
}

void FileConverter::ConvertLines(std::string_view chunk, RandomGenerator& random, std::string& out,
                                 const std::function<void(std::string&)>& drain) {
  VisitLines(chunk, true, &out, [&](const LineView& line, std::size_t room) {
    if (events_) events_->NextLine();
    ConvertLine(line, random, out, room);
    if (drain) drain(out);
  });
}

std::uint64_t FileConverter::CountDrawingSegments(std::string_view chunk) {
  std::uint64_t count = 0;
  const bool onlyWithinBody = linker_.Job().options.onlyWithinBody;
  VisitLines(chunk, false, nullptr, [&](const LineView& line, std::size_t) {
    count += quillmere::CountDrawingSegments(line, state_, onlyWithinBody);
  });
  return count;
}

std::string ConvertText(std::string_view input, SegmentLinker& linker, RandomGenerator& random) {
  const std::size_t stop = input.find('\x1a');
  if (stop != std::string_view::npos) input = input.substr(0, stop);
  FileConverter converter(linker);
  converter.BeginFile();
  std::string out;
  converter.ConvertLines(input, random, out);
  return out;
}

}  // namespace quillmere
