// The straightforward conversion as a program, for the benchmark table: the same source
// list, output names and bytes as quillmere-cli (default options), with every keyword
// searched in every segment.
//
//   reference_convert SEED KEYWORD_FILE URL_FILE SOURCE_DIR DEST_DIR

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>

#include "engine/ConversionJob.h"
#include "engine/EInOutError.h"
#include "engine/ListLines.h"
#include "engine/run/OutputName.h"
#include "engine/keywords/RandomGenerator.h"
#include "sources/SourceFileList.h"
#include "tests/support/ReferenceEngine.h"

namespace {

// Reads in binary mode, so line ends reach the converter unchanged. A file that cannot be opened
// throws, which main turns into exit status 1.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::cerr << "usage: reference_convert SEED KEYWORD_FILE URL_FILE SOURCE_DIR DEST_DIR\n";
    return 2;
  }
  try {
    quillmere::ConversionJob job;
    job.keywords = quillmere::ListLines(ReadAll(argv[2]));
    job.urls = quillmere::ListLines(ReadAll(argv[3]));
    // The five flags are matched by position, so reordering the option fields would silently
    // change what is switched on here.
    job.options = {true, true, true, true, false};
    job.destinationFolder = argv[5];
    quillmere::SourceFileList list;
    list.ApplyFolderPath(std::string(argv[4]) + "/");
    // Created once, before the loop, rather than seeded again for each file. strtoul reports no
    // error here: "12x" gives the seed 12 and "x" gives 0.
    quillmere::RandomGenerator random(static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10)));
    for (const std::string& name : list.Names()) {
      const std::string output = quillmere::reference::ConvertText(ReadAll(list.Folder() + "/" + name), job, random);
      std::ofstream out(job.destinationFolder + "/" + quillmere::OutputName(name, true), std::ios::binary);
      out.write(output.data(), static_cast<std::streamsize>(output.size()));
      // Also catches an output that could not be opened, for instance because the destination
      // folder does not exist, since ofstream creates no folders. The first failure ends the loop;
      // outputs already written stay.
      if (!out) throw std::runtime_error("cannot write the output of " + name);
    }
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  std::cout << "Operation Accomplished!\n";
  return 0;
}
