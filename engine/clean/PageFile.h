#pragma once
// One page of a clean-mode run read whole, with the paths it goes by: every clean
// converter reads its pages through here, so that all of them read and name a page alike.

#include <cstddef>
#include <string>

#include "engine/ConversionJob.h"

namespace quillmere {

struct PageFile {
  std::string source;      // the page's path in the source folder
  std::string outputName;  // the name its output goes by (see OutputName)
  std::string output;      // the output's path in the destination folder
  std::string bytes;       // the page, all of it
};

// Reads file number `file` of `job`. It is read whole and closed before its output is
// opened (at `output`), so that a file can be converted onto itself and a source that
// cannot be read never touches the destination. Throws EInOutError (see ReadWholeFile:
// ENOMEM when the page is longer than `limit` bytes).
PageFile ReadPageFile(const ConversionJob& job, std::size_t file, std::size_t limit);

}  // namespace quillmere
