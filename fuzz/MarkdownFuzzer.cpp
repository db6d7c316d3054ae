// Feeds random Markdown pages, keyword lists and settings to the clean mode's Markdown
// path and stops when one of its promises breaks: taking the marked links out gives the
// page back byte for byte, a second run over the output changes nothing, and a renderer
// (cmark-gfm) shows the output as the page with the inserted links added, none of them
// inside another link or in code.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "engine/ListLines.h"
#include "engine/clean/CleanLinker.h"
#include "engine/markdown/MarkdownFormat.h"
#include "engine/markdown/MarkdownLink.h"
#include "tests/support/MarkdownJudge.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

// Whether the renderer may judge `page`: valid UTF-8 (cmark-gfm 0.29 tells whether a
// "~" or "*" opens or closes by stepping back over the bytes before it, and over bytes
// that are not UTF-8 it reaches the ")" of a link inserted before them, so it reads
// punctuation where md4c reads a replacement character), no control bytes but blanks
// and line ends, no line that begins (after blanks and block quote markers) with "<",
// and no footnote (cmark-gfm 0.29 drops text of a paragraph that repeats a footnote's
// definition).
bool Judged(const std::string& page) {
  if (quillmere::FirstLineNotUtf8({page}) != 0) return false;
  if (page.find("[^") != std::string::npos) return false;
  bool lineStart = true;
  for (const char c : page) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\t' && c != '\n' && c != '\r') || byte == 0x7F) return false;
    if (c == '\n' || c == '\r') {
      lineStart = true;
    } else if (lineStart && c == '<') {
      return false;
    } else if (c != ' ' && c != '\t' && c != '>') {
      lineStart = false;
    }
  }
  return true;
}

std::string Link(const quillmere::ConversionJob& job, const std::string& page) {
  quillmere::CleanLinker linker(job);
  linker.UseFormat(quillmere::MarkdownPageFormat());
  std::string out;
  linker.Link(page, "page.md", 7, SIZE_MAX, out);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  quillmere::ConversionJob job;
  job.options.mode = quillmere::LinkingMode::kClean;
  job.options.maxPerKeyword = input.ConsumeIntegralInRange<std::size_t>(0, 3);
  job.options.ignoreCase = input.ConsumeBool();
  job.options.wholeWords = input.ConsumeBool();
  if (input.ConsumeBool()) job.options.skippedElements = {"li", "td"};
  // Keywords from the page's own words now and then, so that links go in.
  static const std::vector<std::string> kKeywords = {"kw", "a", "b c", "é", "x_y", "the", "1"};
  const std::size_t count = input.ConsumeIntegralInRange<std::size_t>(1, 4);
  for (std::size_t k = 0; k < count; ++k) {
    job.keywords.push_back(input.ConsumeBool() ? kKeywords[input.ConsumeIntegralInRange<std::size_t>(0, kKeywords.size() - 1)]
                                              : input.ConsumeRandomLengthString(8));
  }
  job.urls = {"https://example.org/a", "u v"};
  const std::string page = input.ConsumeRemainingBytesAsString();

  const std::string out = Link(job, page);
  std::string back;
  quillmere::UnlinkMarkdown(out, back);
  if (back != page) Fail("unlinking did not give the page back");
  if (Link(job, out) != out) Fail("a second run changed the output");
  // The judge and md4c part ways over control bytes, footnotes (md4c keeps NUL apart, cmark-gfm
  // reads U+FFFD) and over raw HTML blocks that start after a lazy continuation line, where
  // cmark-gfm 0.29 opens an HTML block that md4c (and the CommonMark rules) read as
  // paragraph text; such pages are held to the promises above only.
  if (!Judged(page)) return 0;
  std::set<std::string> hrefs;
  for (const std::string& url : job.urls) {
    hrefs.insert(quillmere::markdown_judge::RenderedHref(quillmere::MarkdownDestination(url)));
  }
  const auto rendered = quillmere::markdown_judge::Unwrap(quillmere::markdown_judge::Render(out), hrefs);
  const auto original = quillmere::markdown_judge::Unwrap(quillmere::markdown_judge::Render(page), hrefs);
  if (rendered.html != original.html) Fail("the rendered output is not the rendered page with links added");
  if (rendered.nested != original.nested) Fail("an inserted link lies inside another link or in code");
  return 0;
}
