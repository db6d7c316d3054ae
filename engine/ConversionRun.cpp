#include "engine/ConversionRun.h"

#include "engine/FilePath.h"
#include "engine/LineScanner.h"
#include "engine/OutputFile.h"
#include "engine/OutputName.h"
#include "engine/SourceReader.h"

namespace quillmere {

std::string ConvertText(std::string_view input, const ConversionJob& job, RandomGenerator& random) {
  std::string output;
  output.reserve(input.size() + input.size() / 8);
  ScanState state;
  ForEachLine(input, [&](std::string_view line) {
    output += ScanLine(line, state, job, random);
    if (job.options.insertLineBreaks) output += "<BR>";
    output += "\r\n";
  });
  return output;
}

void ConversionRun(const ConversionJob& job, RunReporter& reporter) {
  RandomGenerator random(job.seed ? *job.seed : RandomGenerator::ClockSeed());
  for (const std::string& name : job.fileNames) {
    // The input is read whole and closed before the output is created, so a file can
    // be converted onto itself.
    const std::string output =
        ConvertText(ReadSourceFile(JoinPath(job.sourceFolder, name)), job, random);
    OutputFile file(JoinPath(job.destinationFolder, OutputName(name, job.options.convertToHtml)));
    file.Write(output);
    file.Commit();
  }
  reporter.ShowMessage(kRunFinishedMessage);
}

}  // namespace quillmere
