#pragma once
// The unlink run: each file read whole, its marked links taken out (see Unlinker; only
// those of the job's batch when it names one), and written back under its output name.
// Files are independent of each other.

#include <memory>

#include "engine/clean/PageFormats.h"
#include "engine/run/ModeConverter.h"

namespace quillmere {

class UnlinkConverter : public ModeConverter {
 public:
  // Each file is read in its format of `formats`.
  explicit UnlinkConverter(const ConversionJob& job, PageFormats formats = {});

  std::unique_ptr<Worker> NewWorker() const override;
  bool PrepareForAnyOrder(unsigned) override { return true; }

 private:
  class UnlinkWorker;

  const ConversionJob& job_;
  PageFormats formats_;
  std::size_t fileLimit_;  // largest file (and output) one worker may hold
};

}  // namespace quillmere
