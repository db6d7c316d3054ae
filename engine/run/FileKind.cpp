#include "engine/run/FileKind.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace quillmere {
namespace {

using namespace std::string_view_literals;

// A format's mark: `bytes` at offset `at`, and where one mark alone could begin a text
// file (short or all letters), a second one further on.
struct Signature {
  std::size_t at;
  std::string_view bytes;
  std::size_t at2;
  std::string_view bytes2;
  const char* what;
};

// Formats that begin with a NUL byte, or carry one within their first few bytes, are
// found by the NUL rule anyway; they are listed when the name helps the user (an icon,
// a font). Marks made only of letters are kept long enough, or paired with a second
// mark, that no text file begins with them by chance. DOS and Windows programs ("MZ")
// are left to the NUL rule: two letters alone would catch text, and their headers always
// hold NUL bytes.
constexpr Signature kSignatures[] = {
    // Images.
    {0, "\x89PNG\r\n\x1a\n"sv, 0, {}, "PNG image"},
    {0, "\xff\xd8\xff"sv, 0, {}, "JPEG image"},
    {0, "GIF87a"sv, 0, {}, "GIF image"},
    {0, "GIF89a"sv, 0, {}, "GIF image"},
    {0, "RIFF"sv, 8, "WEBP"sv, "WebP image"},
    {0, "BM"sv, 6, "\0\0\0\0"sv, "BMP image"},
    {0, "II*\0"sv, 0, {}, "TIFF image"},
    {0, "MM\0*"sv, 0, {}, "TIFF image"},
    {0, "\0\0\1\0"sv, 0, {}, "icon"},
    {0, "8BPS"sv, 4, "\0\1"sv, "Photoshop image"},
    {0, "\xff\x0a"sv, 0, {}, "JPEG XL image"},
    {0, "\0\0\0"sv, 4, "ftyp"sv, "MP4, QuickTime or HEIF media"},
    // Documents, archives and databases.
    {0, "%PDF-"sv, 0, {}, "PDF document"},
    {0, "PK\x03\x04"sv, 0, {}, "ZIP archive"},
    {0, "PK\x05\x06"sv, 0, {}, "ZIP archive"},
    {0, "PK\x07\x08"sv, 0, {}, "ZIP archive"},
    {0, "\x1f\x8b"sv, 0, {}, "gzip archive"},
    {0, "\x1f\x9d"sv, 0, {}, "compress archive"},
    {0, "BZh"sv, 4, "1AY&SY"sv, "bzip2 archive"},
    {0, "\xfd" "7zXZ\0"sv, 0, {}, "xz archive"},
    {0, "7z\xbc\xaf\x27\x1c"sv, 0, {}, "7-Zip archive"},
    {0, "Rar!\x1a\x07"sv, 0, {}, "RAR archive"},
    {0, "\x28\xb5\x2f\xfd"sv, 0, {}, "Zstandard archive"},
    {0, "LZIP\x01"sv, 0, {}, "lzip archive"},
    {0, "MSCF\0\0\0\0"sv, 0, {}, "cabinet archive"},
    {0, "!<arch>\n"sv, 0, {}, "ar archive"},
    {257, "ustar"sv, 0, {}, "tar archive"},
    {0, "SQLite format 3\0"sv, 0, {}, "SQLite database"},
    // Programs.
    {0, "\x7f" "ELF"sv, 0, {}, "ELF program"},
    {0, "\xfe\xed\xfa\xce"sv, 0, {}, "Mach-O program"},
    {0, "\xfe\xed\xfa\xcf"sv, 0, {}, "Mach-O program"},
    {0, "\xce\xfa\xed\xfe"sv, 0, {}, "Mach-O program"},
    {0, "\xcf\xfa\xed\xfe"sv, 0, {}, "Mach-O program"},
    {0, "\xca\xfe\xba\xbe"sv, 0, {}, "Java class or Mach-O program"},
    {0, "\0asm"sv, 0, {}, "WebAssembly module"},
    // Fonts.
    {0, "wOFF"sv, 0, {}, "WOFF font"},
    {0, "wOF2"sv, 0, {}, "WOFF2 font"},
    {0, "OTTO\0"sv, 0, {}, "OpenType font"},
    {0, "\0\1\0\0\0"sv, 0, {}, "TrueType font"},
    {0, "ttcf\0"sv, 0, {}, "font collection"},
    // Audio and video.
    {0, "ID3\x02"sv, 0, {}, "MP3 audio"},
    {0, "ID3\x03"sv, 0, {}, "MP3 audio"},
    {0, "ID3\x04"sv, 0, {}, "MP3 audio"},
    {0, "\xff\xfb"sv, 0, {}, "MP3 audio"},
    {0, "\xff\xf3"sv, 0, {}, "MP3 audio"},
    {0, "\xff\xf2"sv, 0, {}, "MP3 audio"},
    {0, "\xff\xf1"sv, 0, {}, "AAC audio"},
    {0, "\xff\xf9"sv, 0, {}, "AAC audio"},
    {0, "OggS\0"sv, 0, {}, "Ogg audio or video"},
    {0, "fLaC"sv, 0, {}, "FLAC audio"},
    {0, "RIFF"sv, 8, "WAVE"sv, "WAV audio"},
    {0, "RIFF"sv, 8, "AVI "sv, "AVI video"},
    {0, "FORM"sv, 8, "AIFF"sv, "AIFF audio"},
    {0, "FORM"sv, 8, "AIFC"sv, "AIFF audio"},
    {0, "MThd\0\0\0\x06"sv, 0, {}, "MIDI audio"},
    {0, "\x1a\x45\xdf\xa3"sv, 0, {}, "Matroska or WebM video"},
    {0, "FLV\x01"sv, 0, {}, "Flash video"},
    {0, "\x30\x26\xb2\x75\x8e\x66\xcf\x11"sv, 0, {}, "Windows Media file"},
    {0, "\0\0\1\xba"sv, 0, {}, "MPEG video"},
};

// Checked before the NUL rule: ASCII text in UTF-16 or UTF-32 is full of NUL bytes. The
// UTF-32 marks (four bytes) come first, since each begins with a UTF-16 one (two).
constexpr Signature kByteOrderMarks[] = {
    {0, "\xff\xfe\0\0"sv, 0, {}, "UTF-32 text"},
    {0, "\0\0\xfe\xff"sv, 0, {}, "UTF-32 text"},
    {0, "\xff\xfe"sv, 0, {}, "UTF-16 text"},
    {0, "\xfe\xff"sv, 0, {}, "UTF-16 text"},
};

bool HasAt(std::string_view text, std::size_t at, std::string_view bytes) {
  return text.size() >= at + bytes.size() && text.substr(at, bytes.size()) == bytes;
}

bool Matches(std::string_view start, const Signature& signature) {
  return HasAt(start, signature.at, signature.bytes) &&
         (signature.bytes2.empty() || HasAt(start, signature.at2, signature.bytes2));
}

}  // namespace

FileSniff SniffBytes(std::string_view start) {
  start = start.substr(0, std::min(start.size(), kSniffedBytes));
  for (const Signature& mark : kByteOrderMarks) {
    if (Matches(start, mark)) {
      return {mark.bytes.size() == 2 ? FileKind::kUtf16Text : FileKind::kWideText, mark.what};
    }
  }
  for (const Signature& signature : kSignatures) {
    if (Matches(start, signature)) return {FileKind::kBinary, signature.what};
  }
  if (start.find('\0') != std::string_view::npos) return {FileKind::kBinary, "a NUL byte in the first 4 KiB"};
  return {};
}

bool Converts(FileKind kind, LinkingMode mode) {
  return kind == FileKind::kText || (kind == FileKind::kUtf16Text && mode != LinkingMode::kClassic);
}

FileSniff SniffFile(const std::string& path) {
  // A pipe is not even opened: a reader that comes and goes would let its writer start
  // and then break its pipe. O_NONBLOCK keeps one that replaces the file meanwhile from
  // holding the open up until a writer comes.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return {};
  std::string start;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    start.resize(kSniffedBytes);
    std::size_t got = 0;
    while (got < start.size()) {
      const ssize_t n = ::read(fd, start.data() + got, start.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    start.resize(got);
  }
  ::close(fd);
  return SniffBytes(start);
}

}  // namespace quillmere
