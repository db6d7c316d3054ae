/*
 * Converts text line by line, ending each output line in CR LF and linking keywords only in the
 * stretches outside anchors. ConvertText passes one ScanState through all its ScanLine calls, so
 * an anchor or body opened on one line still counts on the next. Random draws happen in text
 * order, keyword by keyword, so a skipped or added draw shifts the URLs chosen after it.
 */
#include "tests/support/ReferenceEngine.h"

#include "engine/base/Text.h"
#include "engine/keywords/KeywordLinker.h"
#include "tests/support/TextParts.h"

namespace quillmere::reference {

using support::LeftPart;
using support::MidPart;

void LinkKeywords(std::string& segment, const ConversionJob& job, RandomGenerator& random) {
  if (segment.empty()) return;
  const auto urlCount = static_cast<std::uint32_t>(job.urls.size());
  for (const std::string& keyword : job.keywords) {
    // Drawn once per keyword and segment, whether or not the keyword occurs and even with no URLs.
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
  // Decided once for the whole line: text before "<body" on its line is eligible, text before
  // "</body" is not.
  const bool eligible = state.inBody || !job.options.onlyWithinBody;

  std::string output;
  std::string rest(line);
  std::string lowerRest = lower;
  // Positions found in lowerRest are applied to rest, so the two must stay equal in length and be
  // cut together.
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
          // Positions count from 1: in "x<a>y</a>z", a is 2 and b is 6, giving 8 characters,
          // "<a>y</a>", and leaving "z".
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
  const std::size_t end = input.find('\x1a');
  if (end != std::string_view::npos) input = input.substr(0, end);
  std::string output;
  ScanState state;
  while (!input.empty()) {
    const std::size_t lf = input.find('\n');
    std::string line;
    for (const char c : input.substr(0, lf)) {
      if (c != '\r') line += c;
    }
    // A final LF adds no empty line: "a" and "a\n" give the same output.
    input = lf == std::string_view::npos ? std::string_view() : input.substr(lf + 1);
    output += ScanLine(line, state, job, random);
    if (job.options.insertLineBreaks) output += "<BR>";
    output += "\r\n";
  }
  return output;
}

}  // namespace quillmere::reference
