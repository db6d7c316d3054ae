#include "engine/LineScanner.h"

#include "engine/KeywordLinker.h"
#include "engine/Text.h"

namespace quillmere {

void LinkKeywords(std::string& segment, const ConversionJob& job, RandomGenerator& random) {
  if (segment.empty()) return;
  const auto urlCount = static_cast<std::uint32_t>(job.urls.size());
  for (const std::string& keyword : job.keywords) {
    const std::uint32_t index = random.Draw(urlCount);
    const std::string_view url = urlCount == 0 ? std::string_view() : std::string_view(job.urls[index]);
    InsertKeywordLinks(segment, keyword, url, job.options);
  }
}

std::string ScanLine(std::string_view line, ScanState& state, const ConversionJob& job,
                     RandomGenerator& random) {
  // Tags are found in a lower-cased copy; segments are cut from the line as read.
  const std::string lower = LowerAscii(line);

  // The body flag changes at most once per line and holds for the whole line.
  if (state.inBody) {
    if (Pos("</body", lower) != 0) state.inBody = false;
  } else {
    if (Pos("<body", lower) != 0) state.inBody = true;
  }
  const bool eligible = state.inBody || !job.options.onlyWithinBody;

  std::string output;
  output.reserve(line.size());
  const std::size_t end = line.size() + 1;  // 1-based position just past the line
  std::size_t rest = 1;                     // 1-based start of the part not yet cut
  do {
    std::string_view plain;
    std::string_view anchor;
    if (state.inAnchor) {
      // Inside an anchor opened earlier: copy through its "</a>", or the whole rest.
      const std::size_t close = Pos("</a>", lower, rest);
      if (close != 0) {
        anchor = MidPart(line, rest, close + 4 - rest);
        rest = close + 4;
        state.inAnchor = false;
      } else {
        anchor = MidPart(line, rest, end - rest);
        rest = end;
      }
    } else {
      // Plain text up to the next "<a" (any tag whose name begins with "a"), then the
      // anchor through its "</a>", or to the end of the line when it stays open.
      const std::size_t open = Pos("<a", lower, rest);
      if (open == 0) {
        plain = MidPart(line, rest, end - rest);
        rest = end;
      } else {
        plain = MidPart(line, rest, open - rest);
        const std::size_t close = Pos("</a>", lower, open + 1);
        if (close != 0) {
          anchor = MidPart(line, open, close + 4 - open);
          rest = close + 4;
        } else {
          anchor = MidPart(line, open, end - open);
          rest = end;
          state.inAnchor = true;
        }
      }
    }

    if (!plain.empty() && eligible) {
      std::string segment(plain);
      LinkKeywords(segment, job, random);
      output += segment;
    } else {
      output += plain;
    }
    output += anchor;
  } while (rest < end);
  return output;
}

}  // namespace quillmere
