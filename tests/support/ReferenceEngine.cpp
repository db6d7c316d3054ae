#include "tests/support/ReferenceEngine.h"

#include "engine/keywords/KeywordLinker.h"
#include "engine/classic/SourceFile.h"
#include "engine/base/Text.h"

namespace quillmere::reference {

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
  const std::string lower = LowerAscii(line);
  if (state.inBody) {
    if (Pos("</body", lower) != 0) state.inBody = false;
  } else {
    if (Pos("<body", lower) != 0) state.inBody = true;
  }
  const bool eligible = state.inBody || !job.options.onlyWithinBody;

  std::string output;
  std::string rest(line);
  std::string lowerRest = lower;
  do {
    std::string plain;
    std::string anchor;
    if (state.inAnchor) {
      const std::size_t b = Pos("</a>", lowerRest);
      if (b != 0) {
        anchor = LeftPart(rest, static_cast<long long>(b) + 3);
        rest = MidPart(rest, static_cast<long long>(b) + 4, static_cast<long long>(rest.size()));
        state.inAnchor = false;
      } else {
        anchor = rest;
        rest.clear();
      }
    } else {
      const std::size_t a = Pos("<a", lowerRest);
      if (a == 0) {
        plain = rest;
        rest.clear();
      } else {
        plain = LeftPart(rest, static_cast<long long>(a) - 1);
        const std::size_t b = Pos("</a>", lowerRest, a + 1);
        if (b != 0) {
          anchor = MidPart(rest, static_cast<long long>(a), static_cast<long long>(b + 3 - a + 1));
          rest = MidPart(rest, static_cast<long long>(b) + 4, static_cast<long long>(rest.size()));
        } else {
          anchor = MidPart(rest, static_cast<long long>(a), static_cast<long long>(rest.size()));
          rest.clear();
          state.inAnchor = true;
        }
      }
    }
    lowerRest = LowerAscii(rest);
    if (!plain.empty() && eligible) LinkKeywords(plain, job, random);
    output += plain;
    output += anchor;
  } while (!rest.empty());
  return output;
}

std::string ConvertText(std::string_view input, const ConversionJob& job, RandomGenerator& random) {
  std::string output;
  ScanState state;
  ForEachLine(input, [&](std::string_view line) {
    output += ScanLine(line, state, job, random);
    if (job.options.insertLineBreaks) output += "<BR>";
    output += "\r\n";
  });
  return output;
}

}  // namespace quillmere::reference
