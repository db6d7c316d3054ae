/*
 * Cuts a chunk into lines and hands each one, with its tags and keyword occurrences, to the
 * linking scan or the counting scan. Both go through VisitLines and advance the same scan state,
 * so BeginFile() has to come between a counting pass and a converting pass over one file. Chunks
 * must arrive in file order, because an open body or anchor carries over to the next.
 */
#include "engine/FileConverter.h"

#include <algorithm>
#include <cstring>

namespace quillmere {

void FileConverter::ConvertLine(const LineView& line, RandomGenerator& random, std::string& out) {
  ScanLine(line, state_, linker_, random, out);
  if (linker_.Job().options.insertLineBreaks) out += "<BR>";
  // A last line that had no line end in the input gets one here too.
  out += "\r\n";
}

template <typename OnLine>
void FileConverter::VisitLines(std::string_view chunk, bool findKeywords, OnLine&& onLine) {
  // One tag search and one keyword scan for the whole chunk; each line takes the tags
  // and occurrences that lie inside it.
  tags_.clear();
  FindTags(chunk, tags_);
  matches_.clear();
  if (findKeywords) linker_.Index().FindAll(chunk, matches_);

  std::size_t nextTag = 0;
  std::size_t nextMatch = 0;
  std::size_t start = 0;
  while (start < chunk.size()) {
    const std::size_t lf = chunk.find('\n', start);
    std::size_t end = lf == std::string_view::npos ? chunk.size() : lf;
    // Tags come in page order, so the index only moves forward and this line's share is the run
    // between its old and new value.
    const std::size_t firstTag = nextTag;
    while (nextTag < tags_.size() && tags_[nextTag].at < end) ++nextTag;
    // Matches are shared out by where they end, so one that began on an earlier line may be
    // included; ScanLine drops it by its start.
    const std::size_t firstMatch = nextMatch;
    while (nextMatch < matches_.size() && matches_[nextMatch].end <= end) ++nextMatch;

    // CR LF: the CR is simply not part of the line. A CR anywhere else is dropped from
    // the line, which joins its neighbours, so such a line is searched anew.
    if (end > start && chunk[end - 1] == '\r') --end;
    const std::string_view text = chunk.substr(start, end - start);
    if (std::memchr(text.data(), '\r', text.size()) == nullptr) {
      onLine(LineView{text, std::span(tags_).subspan(firstTag, nextTag - firstTag),
                      std::span(matches_).subspan(firstMatch, nextMatch - firstMatch), start});
    } else {
      // For "ab\rcd" the line becomes "abcd": "bc" occurs only in this copy, and offsets after the
      // CR shift by one, so the chunk's results do not fit.
      strippedLine_.clear();
      std::copy_if(text.begin(), text.end(), std::back_inserter(strippedLine_),
                   [](char c) { return c != '\r'; });
      strippedTags_.clear();
      FindTags(strippedLine_, strippedTags_);
      strippedMatches_.clear();
      if (findKeywords) linker_.Index().FindAll(strippedLine_, strippedMatches_);
      onLine(LineView{strippedLine_, strippedTags_, strippedMatches_, 0});
    }
    start = lf == std::string_view::npos ? chunk.size() : lf + 1;
  }
}

void FileConverter::ConvertLines(std::string_view chunk, RandomGenerator& random, std::string& out) {
  VisitLines(chunk, true, [&](const LineView& line) { ConvertLine(line, random, out); });
}

std::uint64_t FileConverter::CountDrawingSegments(std::string_view chunk) {
  std::uint64_t count = 0;
  const bool onlyWithinBody = linker_.Job().options.onlyWithinBody;
  VisitLines(chunk, false, [&](const LineView& line) {
    // The qualified name reaches the free function; a plain one would find this member instead.
    count += quillmere::CountDrawingSegments(line, state_, onlyWithinBody);
  });
  return count;
}

std::string ConvertText(std::string_view input, SegmentLinker& linker, RandomGenerator& random) {
  // Input ends at the first 0x1A, which ConvertLines must not be given.
  const std::size_t stop = input.find('\x1a');
  if (stop != std::string_view::npos) input = input.substr(0, stop);
  FileConverter converter(linker);
  converter.BeginFile();
  std::string out;
  converter.ConvertLines(input, random, out);
  return out;
}

}  // namespace quillmere
