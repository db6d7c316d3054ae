#include "engine/clean/CleanConverter.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <new>
#include <thread>

#include "engine/EInOutError.h"
#include "engine/base/ContentHash.h"
#include "engine/run/MemoryBudget.h"
#include "engine/run/OnThreads.h"
#include "engine/clean/ConsideredOccurrences.h"

namespace quillmere {

class CleanConverter::CleanWorker : public ModeConverter::Worker {
 public:
  explicit CleanWorker(const CleanConverter& owner) : owner_(owner), linker_(owner.linker_) {}

  std::unique_ptr<OutputFile> Convert(std::size_t file, FileContext& context) override {
    const ConversionJob& job = owner_.job_;
    const std::string& name = job.fileNames[file];
    const PageFile read = ReadPageFile(job, file, owner_.fileLimit_);
    const std::string& page = read.bytes;
    auto output = context.OpenOutput(read.output);
    text_.clear();
    // A page is linked whole: the linker beats inside it, so that the progress follows
    // and a cancel is heard before a page of many megabytes is done.
    FileContext::Span beat(context, 0, page.size());
    const bool suggesting = context.Links().KeepsSuggestions();
    linker_.ConsiderAll(suggesting);
    owner_.LinkFile(linker_, file, read, text_, &beat);
    Count(linker_.Text(), context.Links());
    if (suggesting) context.Links().Suggest(ContentHash(page), PackedConsideredOccurrences(linker_.Text(), name, linker_, job));
    context.Read(page.size());
    context.Write(*output, text_);
    return output;
  }

 private:
  // The links of the page (in its text, which for a page in another encoding is its
  // text in UTF-8, so that the report reads as text).
  void Count(std::string_view page, LinkCounter& counter) const {
    const KeywordForms& forms = linker_.Forms();
    const CleanLinker::Reading& reading = linker_.LastReading();
    if (!reading.encoding.IsUtf8()) {
      counter.SetEncoding(reading.encoding.name, reading.leftAsItIs, reading.invalidBytes);
      for (const std::uint32_t form : reading.unwritableForms) {
        if (forms.Reshaped()) {
          counter.Unwritable(forms.Line(form), forms.Texts()[form], forms.Generated(form));
        } else {
          counter.Unwritable(forms.Line(form));
        }
      }
    }
    std::size_t lineStart = 0;
    if (counter.KeepsRecords()) counter.NextLine();
    counter.AddPageLinks(linker_.PageTallies());
    for (const CleanLinker::Inserted& link : linker_.Links()) {
      counter.Add(link.keyword, 1);
      if (!counter.KeepsRecords()) continue;
      for (std::size_t at = page.find('\n', lineStart); at != std::string_view::npos && at < link.start;
           at = page.find('\n', at + 1)) {
        counter.NextLine();
        lineStart = at + 1;
      }
      if (forms.Reshaped() && link.page == kNoPage) {
        counter.Record(link.keyword, link.url, page, link.start, link.end - link.start, forms.Texts()[link.form],
                       forms.Generated(link.form));
      } else {
        counter.Record(link.keyword, link.url, page, link.start, link.end - link.start);
      }
    }
  }

  const CleanConverter& owner_;
  CleanLinker linker_;
  std::string text_;
};

CleanConverter::CleanConverter(const ConversionJob& job, std::uint32_t seed, const std::string& batch,
                               PageFormats formats)
    : job_(job),
      seed_(seed),
      linker_(job, batch),
      formats_(formats),
      // A page and its output are held at once, by each of two workers, with room to
      // spare for the page's map.
      fileLimit_(RunMemoryBudget(job) / 6) {
  if (linker_.Pages() && job.options.maxLinksToPage > 0 && !linker_.Pages()->Site().capDecided) DecideCap();
}

void CleanConverter::LinkFile(CleanLinker& linker, std::size_t file, const PageFile& page, std::string& out,
                              Heartbeat* heart) const {
  const std::string& name = job_.fileNames[file];
  linker.UseFormat(formats_.For(name));
  try {
    linker.Link(page.bytes, page.outputName, StartState(file), fileLimit_, out, heart);
  } catch (const std::bad_alloc&) {
    throw EInOutError(ENOMEM, "Not enough memory to convert " + name, "converting", page.source);
  }
}

void CleanConverter::DecideCap() {
  // Each page's links to the others as it would make them without the cap, in run order.
  const std::size_t count = job_.fileNames.size();
  std::vector<std::vector<PageLinkTally>> tallies(count);
  std::atomic<std::size_t> next{0};
  const unsigned threads =
      static_cast<unsigned>(std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, std::max<std::size_t>(count, 1)));
  OnThreads(std::min(threads, 2u), [&] {
    CleanLinker linker(linker_);
    std::string out;
    for (std::size_t file; (file = next++) < count;) {
      const PageFile page = ReadPageFile(job_, file, fileLimit_);
      out.clear();
      LinkFile(linker, file, page, out, nullptr);
      tallies[file] = linker.PageTallies();
    }
  });
  auto site = std::make_shared<SiteMap>(linker_.Pages()->Site());
  DecideLinkCap(*site, tallies, job_.options.maxLinksToPage);
  linker_.UsePages(std::make_shared<const PageLinks>(std::move(site), job_.options));
}

std::uint32_t CleanConverter::StartState(std::size_t file) const {
  if (!job_.startStates.empty()) return job_.startStates[file];
  // Every keyword of the list has one draw per file: file i starts i * keywords draws
  // after the seed.
  RandomGenerator random(seed_);
  random.Skip(static_cast<std::uint64_t>(file) * job_.keywords.size());
  return random.State();
}

std::vector<std::uint32_t> CleanConverter::StartStates(unsigned) {
  std::vector<std::uint32_t> states(job_.fileNames.size());
  for (std::size_t file = 0; file < states.size(); ++file) states[file] = StartState(file);
  return states;
}

std::unique_ptr<ModeConverter::Worker> CleanConverter::NewWorker() const {
  return std::make_unique<CleanWorker>(*this);
}

}  // namespace quillmere
