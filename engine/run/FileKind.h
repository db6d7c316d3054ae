#pragma once
// Whether a file is text a run may convert, told from its first block alone: a NUL byte
// there, or a known binary signature at its start, makes it binary; a UTF-16 or UTF-32
// byte order mark makes it UTF-16 or wide text. Anything else is text, whatever its bytes.

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/ConversionOptions.h"

namespace quillmere {

// How much of a file is looked at (4 KiB).
inline constexpr std::size_t kSniffedBytes = 4096;

enum class FileKind {
  kText,      // converted as it is
  kBinary,    // an image, archive, program, font, recording...: never converted
  kUtf16Text,  // text in UTF-16 (byte order mark): converted by the modes that read a page
               // through its encoding (clean and unlink), skipped by the classic one
  kWideText,   // text in UTF-32 (byte order mark): not converted
};

struct FileSniff {
  FileKind kind = FileKind::kText;
  // Why it is not text, to follow a file name: "PNG image", "a NUL byte in the first
  // 4 KiB", "UTF-16 text"; empty for text.
  std::string what;
};

// The kind of a file that begins with `start`; only its first kSniffedBytes count.
FileSniff SniffBytes(std::string_view start);

// Whether a run in `mode` converts a file of `kind`.
bool Converts(FileKind kind, LinkingMode mode);

// The kind of the file at `path`, from its first block. Only plain files are read (a
// pipe is never opened, so nothing is taken from it); anything else, and a file that
// cannot be read, counts as text, so that the run meets and reports it as before.
FileSniff SniffFile(const std::string& path);

}  // namespace quillmere
