#pragma once
// A file copied to an output unchanged, byte for byte, in blocks, so memory does not
// follow the file's size.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/run/OutputFile.h"

namespace quillmere {

// Writes the bytes of the file at `source` to `output` (which the caller commits) and
// returns how many there were. `betweenBlocks` is called after each block, and may throw
// to stop. Throws EInOutError when the source cannot be read.
std::uint64_t CopyFileInto(const std::string& source, OutputFile& output, const std::function<void()>& betweenBlocks);

}  // namespace quillmere
