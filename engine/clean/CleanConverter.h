#pragma once
// The clean mode as a run sees it: each file read whole, linked by CleanLinker and
// written back with nothing else changed. A file's URL draws start from a state that
// depends only on its place in the list, so files need no first pass to be converted
// in any order. With a cap on the links to one page of the site, the pages are linked
// once beforehand, without the cap, to decide it (DecideLinkCap) in run order.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/clean/CleanLinker.h"
#include "engine/clean/PageFile.h"
#include "engine/clean/PageFormats.h"
#include "engine/run/ModeConverter.h"
#include "engine/keywords/RandomGenerator.h"

namespace quillmere {

class CleanConverter : public ModeConverter {
 public:
  // Marks carry `batch` (empty: the job's). Each file is read in its format of `formats`.
  CleanConverter(const ConversionJob& job, std::uint32_t seed, const std::string& batch = {},
                 PageFormats formats = {});

  std::unique_ptr<Worker> NewWorker() const override;
  bool PrepareForAnyOrder(unsigned) override { return true; }
  std::vector<std::string> Warnings() const override { return linker_.Warnings(); }
  std::shared_ptr<const SiteMap> Site() const override {
    return linker_.Pages() ? linker_.Pages()->SharedSite() : nullptr;
  }
  // Worked out from the seed (or as given with the job), without reading a file.
  std::vector<std::uint32_t> StartStates(unsigned threads) override;

 private:
  class CleanWorker;

  // The generator state file number `file` starts from.
  std::uint32_t StartState(std::size_t file) const;
  // Links every page without the cap and decides it from what they would add.
  void DecideCap();
  // Links file `file`, read as `page`, with `linker` into `out`. Throws EInOutError.
  void LinkFile(CleanLinker& linker, std::size_t file, const PageFile& page, std::string& out,
                Heartbeat* heart) const;

  const ConversionJob& job_;
  std::uint32_t seed_;
  CleanLinker linker_;
  PageFormats formats_;
  std::size_t fileLimit_;  // largest file (and output) one worker may hold
};

}  // namespace quillmere
