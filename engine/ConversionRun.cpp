#include "engine/ConversionRun.h"

#include <cerrno>
#include <new>

#include "engine/EInOutError.h"
#include "engine/FileConverter.h"
#include "engine/FilePath.h"
#include "engine/OutputFile.h"
#include "engine/OutputName.h"
#include "engine/SegmentLinker.h"
#include "engine/SourceFile.h"

namespace quillmere {
namespace {

// Output is handed to the file in pieces of about this size.
constexpr std::size_t kFlushSize = 1 << 18;

void ConvertFile(const ConversionJob& job, const std::string& name, FileConverter& converter,
                 RandomGenerator& random) {
  // The source is opened (and its first block read) before the output is created, so a
  // source that cannot be read never touches the destination. The output replaces its
  // name only after the whole source has been read and closed, so a file can be
  // converted onto itself.
  SourceFile source(JoinPath(job.sourceFolder, name));
  OutputFile output(JoinPath(job.destinationFolder, OutputName(name, job.options.convertToHtml)));
  converter.BeginFile();
  std::string text;
  std::string_view chunk;
  try {
    while (source.NextChunk(chunk)) {
      converter.ConvertLines(chunk, random, text);
      if (text.size() >= kFlushSize) {
        output.Write(text);
        text.clear();
      }
    }
  } catch (const std::bad_alloc&) {
    // Keywords that occur inside the links of earlier keywords are linked there too, so
    // a line can grow without bound. The temporary output goes with `output`.
    throw EInOutError(ENOMEM, "Not enough memory to convert " + name);
  }
  source.Close();
  output.Write(text);
  output.Commit();
}

}  // namespace

void ConversionRun(const ConversionJob& job, RunReporter& reporter) {
  RandomGenerator random(job.seed ? *job.seed : RandomGenerator::ClockSeed());
  SegmentLinker linker(job);
  FileConverter converter(linker);
  for (const std::string& name : job.fileNames) ConvertFile(job, name, converter, random);
  reporter.ShowMessage(kRunFinishedMessage);
}

}  // namespace quillmere
