#include "engine/SiteMap.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>
#include <thread>

#include "engine/ConversionJob.h"
#include "engine/base/FilePath.h"
#include "engine/base/MarkdownPage.h"
#include "engine/clean/EncodedPage.h"
#include "engine/clean/PageEncoding.h"
#include "engine/keywords/KeywordForms.h"
#include "engine/run/FileKind.h"
#include "engine/run/OnThreads.h"
#include "engine/run/OutputName.h"
#include "engine/sites/MarkdownPageNames.h"
#include "engine/sites/PageNames.h"
#include "engine/sites/SiteNames.h"

namespace quillmere {
namespace {

// The names of a page that starts with `start`, read in the page's encoding, as the
// linker reads the page; a page in an encoding it leaves as it is gives its bytes.
PageNames NamesOf(std::string_view start, EncodedPage& decoder) {
  const PageEncoding encoding = DetectPageEncoding(start);
  if (!encoding.IsUtf8() && decoder.Read(start, encoding.name, SIZE_MAX)) return ReadPageNames(decoder.Text());
  return ReadPageNames(start);
}

}  // namespace

std::string_view SourceName(PageName::Source source) {
  switch (source) {
    case PageName::Source::kTitle: return "title";
    case PageName::Source::kHeading: return "heading";
    case PageName::Source::kKeywords: return "keywords";
    case PageName::Source::kDeclared: return "declared";
  }
  return "title";
}

std::string_view StatusName(PageName::Status status) {
  switch (status) {
    case PageName::Status::kUsed: return "used";
    case PageName::Status::kTooShort: return "too short";
    case PageName::Status::kStopWords: return "stop words";
    case PageName::Status::kTooLong: return "too long";
    case PageName::Status::kAmbiguous: return "ambiguous";
    case PageName::Status::kUserKeyword: return "user keyword";
    case PageName::Status::kOutranked: return "outranked";
    case PageName::Status::kRepeated: return "repeated";
  }
  return "used";
}

std::shared_ptr<const SiteMap> ReadSiteMap(const ConversionJob& job) {
  const std::vector<std::string>& names = job.runFileNames.empty() ? job.fileNames : job.runFileNames;
  // Pages are read side by side: the reading, not the rules, costs the time.
  std::vector<std::optional<ReadPage>> read(names.size());
  std::atomic<std::size_t> next{0};
  const unsigned threads =
      static_cast<unsigned>(std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, std::max<std::size_t>(names.size(), 1)));
  OnThreads(std::min(threads, 2u), [&] {
    EncodedPage decoder;
    for (std::size_t i; (i = next++) < names.size();) {
      const std::string start = ReadPageStart(JoinPath(job.sourceFolder, names[i]));
      // A file the run does not convert is no page of the run.
      if (!Converts(SniffBytes(start).kind, job.options.mode)) continue;
      // A Markdown page names itself in its front matter and its first heading.
      const bool markdown = IsMarkdownPage(names[i], job.options.markdown);
      read[i] = ReadPage{names[i], OutputName(names[i], job.options),
                         markdown ? ReadMarkdownPageNames(start) : NamesOf(start, decoder)};
    }
  });
  std::vector<ReadPage> pages;
  pages.reserve(read.size());
  for (std::optional<ReadPage>& page : read) {
    if (page) pages.push_back(std::move(*page));
  }
  read.clear();
  const KeywordForms forms(job.keywords, job.options.variants, job.options.plurals);
  return std::make_shared<const SiteMap>(MakeSiteMap(pages, job.options, forms.Texts()));
}

}  // namespace quillmere
