#pragma once
// The classic mode: every file read line by line and every occurrence of every keyword
// linked in list order, with one generator that runs on from file to file.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/run/ModeConverter.h"
#include "engine/classic/SegmentLinker.h"

namespace quillmere {

class ClassicConverter : public ModeConverter {
 public:
  ClassicConverter(const ConversionJob& job, std::uint32_t seed);

  std::unique_ptr<Worker> NewWorker() const override;

  // A cheap first pass counts each file's draws (reading it without searching keywords),
  // which gives every file its generator state up front. False when a file cannot even
  // be read for counting: a run in list order then reports it in its place.
  // States given with the job (ConversionJob::startStates) take the place of that pass.
  bool PrepareForAnyOrder(unsigned threads) override;
  // The counting pass's states, or those given with the job.
  std::vector<std::uint32_t> StartStates(unsigned threads) override;

 private:
  class ClassicWorker;

  // The memory each of `threads` workers may hold for the file in hand: its lines, what
  // the scan finds in them, the linker's buffers and the output not yet written.
  std::size_t WorkerRoom(unsigned threads) const;
  // Every file's start state from the counting pass on `threads` threads; throws the
  // failure of the first file (in list order) that cannot be read.
  std::vector<std::uint32_t> CountedStates(unsigned threads) const;

  const ConversionJob& job_;
  std::uint32_t seed_;
  std::size_t budget_;  // RunMemoryBudget, decided when the run starts
  SegmentLinker linker_;
  std::vector<std::uint32_t> startStates_;  // per file, once prepared or given
  unsigned workers_ = 1;                    // how many workers convert at once
};

}  // namespace quillmere
