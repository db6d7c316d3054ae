// Feeds random lines, keyword lists, URL lists, options and seeds to the engine and to
// the straightforward reference, and stops at the first byte of difference, a different
// final generator state, or a wrong draw count from the counting pass. The same bytes
// as a file's start must be told text or not by its first block alone, and never be
// taken for text with a NUL byte there.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/classic/FileConverter.h"
#include "engine/classic/SegmentLinker.h"
#include "engine/run/FileKind.h"
#include "tests/support/ReferenceEngine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillmere;
  FuzzedDataProvider input(data, size);
  ConversionJob job;
  const int keywords = input.ConsumeIntegralInRange(0, 8);
  for (int i = 0; i < keywords; ++i) job.keywords.push_back(input.ConsumeRandomLengthString(12));
  const int urls = input.ConsumeIntegralInRange(0, 3);
  for (int i = 0; i < urls; ++i) job.urls.push_back(input.ConsumeRandomLengthString(8));
  job.options.openInNewWindow = input.ConsumeBool();
  job.options.hideStatusLink = input.ConsumeBool();
  job.options.onlyWithinBody = input.ConsumeBool();
  job.options.insertLineBreaks = input.ConsumeBool();
  const std::uint32_t seed = input.ConsumeIntegral<std::uint32_t>();
  const std::string text = input.ConsumeRemainingBytesAsString();

  SegmentLinker linker(job);
  RandomGenerator fastRandom(seed);
  RandomGenerator referenceRandom(seed);
  const std::string fast = ConvertText(text, linker, fastRandom);
  const std::string expected = reference::ConvertText(text, job, referenceRandom);
  if (fast != expected || fastRandom.State() != referenceRandom.State()) {
    std::fprintf(stderr, "the engine and the reference differ\n");
    std::abort();
  }

  // A listener changes nothing: the same conversion with a heartbeat on every line gives
  // the same bytes, and every share it hears lies between 0 and 1.
  struct Listener final : Heartbeat {
    void Beat(double share) override {
      if (!(share >= 0.0 && share <= 1.0)) {
        std::fprintf(stderr, "a heartbeat heard the share %g\n", share);
        std::abort();
      }
    }
  } listener;
  {
    FileConverter listened(linker);
    listened.BeginFile();
    listened.SetHeartbeat(&listener);
    RandomGenerator random(seed);
    std::string out;
    listened.ConvertLines(std::string_view(text).substr(0, text.find('\x1a')), random, out);
    if (out != fast || random.State() != fastRandom.State()) {
      std::fprintf(stderr, "a heartbeat changed the output\n");
      std::abort();
    }
  }

  FileConverter counter(linker);
  counter.BeginFile();
  RandomGenerator skipped(seed);
  skipped.Skip(counter.CountDrawingSegments(std::string_view(text).substr(0, text.find('\x1a'))) *
               job.keywords.size());
  if (skipped.State() != referenceRandom.State()) {
    std::fprintf(stderr, "the counting pass predicts another generator state\n");
    std::abort();
  }

  const std::string_view block = std::string_view(text).substr(0, std::min(text.size(), kSniffedBytes));
  const FileSniff sniff = SniffBytes(text);
  const FileSniff blockSniff = SniffBytes(block);
  if (sniff.kind != blockSniff.kind || sniff.what != blockSniff.what) {
    std::fprintf(stderr, "a file's kind depends on more than its first block\n");
    std::abort();
  }
  if (block.find('\0') != std::string_view::npos && sniff.kind == FileKind::kText) {
    std::fprintf(stderr, "a file with a NUL byte in its first block taken for text\n");
    std::abort();
  }
  return 0;
}
