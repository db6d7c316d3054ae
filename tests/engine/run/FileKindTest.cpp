// Which files a run takes for text: the first block's signature, NUL bytes and byte
// order marks, and reading only plain files.

#include "engine/run/FileKind.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <string>

#include "tests/support/TempFolder.h"

namespace quillmere {
namespace {

using namespace std::string_literals;
using support::TempFolder;
using support::WriteFile;

// Runs one table through SniffBytes and checks both the kind and the wording. The cases come in
// groups: known signatures, the NUL rule, wide text, and plain text whose first letters resemble a
// signature. A signature added to the engine needs a case in the first group and, if its bytes are
// printable letters, one in the last.
TEST(FileKindTest, SignaturesNulBytesAndByteOrderMarks) {
  // Makes the HTML case longer than 257 bytes, so that the place where a tar archive has its mark
  // exists in the text and is seen not to match.
  const std::string filler(300, 'x');
  // Starts that contain NUL bytes carry the s suffix; without it the string would end at the first
  // NUL and the case would test something shorter. Some literals are split, as in "\x7f" "ELF",
  // because a hex escape takes in every hex digit that follows and E is one. In the tar case five
  // characters replace five, so "ustar" stays at offset 257.
  const struct {
    std::string label;
    std::string start;
    FileKind kind;
    std::string what;
  } cases[] = {
      // The starts of real files of each family.
      {"PNG", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"s, FileKind::kBinary, "PNG image"},
      {"JPEG", "\xff\xd8\xff\xe0\0\x10JFIF"s, FileKind::kBinary, "JPEG image"},
      {"GIF with no NUL in its header", "GIF89a\x01\x01\x01\x01\xf7\x01\x01,", FileKind::kBinary, "GIF image"},
      {"WebP", "RIFF\x24\x01\x01\x01WEBPVP8 ", FileKind::kBinary, "WebP image"},
      {"BMP", "BM\x36\x10\x01\x01\0\0\0\0\x36\0"s, FileKind::kBinary, "BMP image"},
      {"TIFF", "II*\0\x08\0\0\0"s, FileKind::kBinary, "TIFF image"},
      {"icon", "\0\0\1\0\1\0\x10\x10"s, FileKind::kBinary, "icon"},
      {"HEIC", "\0\0\0\x18" "ftypheic"s, FileKind::kBinary, "MP4, QuickTime or HEIF media"},
      {"PDF", "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n1 0 obj\n", FileKind::kBinary, "PDF document"},
      {"ZIP (and .docx, .odt, .jar, .epub)", "PK\x03\x04\x14\x01\x01\x01", FileKind::kBinary, "ZIP archive"},
      {"empty ZIP", "PK\x05\x06", FileKind::kBinary, "ZIP archive"},
      {"gzip", "\x1f\x8b\x08\x08\x12\x34\x56\x78", FileKind::kBinary, "gzip archive"},
      {"bzip2", "BZh91AY&SY\x12\x34", FileKind::kBinary, "bzip2 archive"},
      {"xz", "\xfd" "7zXZ\0\0\x04"s, FileKind::kBinary, "xz archive"},
      {"7-Zip", "7z\xbc\xaf\x27\x1c\0\x04"s, FileKind::kBinary, "7-Zip archive"},
      {"RAR", "Rar!\x1a\x07\x01\x00"s, FileKind::kBinary, "RAR archive"},
      {"Zstandard", "\x28\xb5\x2f\xfd\x24\x05", FileKind::kBinary, "Zstandard archive"},
      {"tar", std::string(257, 'n').replace(0, 5, "a.txt") + "ustar  ", FileKind::kBinary, "tar archive"},
      {"Debian package", "!<arch>\ndebian-binary   ", FileKind::kBinary, "ar archive"},
      {"SQLite", "SQLite format 3\0\x10\0"s, FileKind::kBinary, "SQLite database"},
      {"ELF", "\x7f" "ELF\x02\x01\x01", FileKind::kBinary, "ELF program"},
      {"Mach-O", "\xcf\xfa\xed\xfe\x07\x01\x01\x01", FileKind::kBinary, "Mach-O program"},
      {"Windows program (its header holds NUL bytes)", "MZ\x90\0\x03\0\0\0\x04\0"s, FileKind::kBinary,
       "a NUL byte in the first 4 KiB"},
      {"WebAssembly", "\0asm\x01\0\0\0"s, FileKind::kBinary, "WebAssembly module"},
      {"WOFF2", "wOF2OTTO\x01\x02", FileKind::kBinary, "WOFF2 font"},
      {"OpenType", "OTTO\0\x0b\0\x80"s, FileKind::kBinary, "OpenType font"},
      {"TrueType", "\0\1\0\0\0\x10\1\0"s, FileKind::kBinary, "TrueType font"},
      {"MP3 with a tag", "ID3\x04\0\0\0\0\x01\x01"s, FileKind::kBinary, "MP3 audio"},
      {"MP3 without a tag", "\xff\xfb\x90\x64\x01\x01", FileKind::kBinary, "MP3 audio"},
      {"Ogg", "OggS\0\x02\0\0"s, FileKind::kBinary, "Ogg audio or video"},
      {"FLAC", "fLaC\x80\x01\x01\x22", FileKind::kBinary, "FLAC audio"},
      {"WAV", "RIFF\x24\x08\x01\x01WAVEfmt ", FileKind::kBinary, "WAV audio"},
      {"AVI", "RIFF\x24\x08\x01\x01" "AVI LIST", FileKind::kBinary, "AVI video"},
      {"WebM", "\x1a\x45\xdf\xa3\x9f\x42\x86\x81", FileKind::kBinary, "Matroska or WebM video"},
      {"MIDI", "MThd\0\0\0\x06\0\x01"s, FileKind::kBinary, "MIDI audio"},
      // No signature: the NUL rule decides, within the first block only.
      {"a NUL in the middle of a page", "<p>a\0b</p>"s, FileKind::kBinary, "a NUL byte in the first 4 KiB"},
      {"a NUL as the block's last byte", std::string(4095, 'x') + '\0', FileKind::kBinary,
       "a NUL byte in the first 4 KiB"},
      {"a NUL just after the block", std::string(4096, 'x') + '\0', FileKind::kText, ""},
      // Wide text, told before the NUL rule that its ASCII would meet.
      {"UTF-16 LE", "\xff\xfe<\0p\0>\0"s, FileKind::kUtf16Text, "UTF-16 text"},
      {"UTF-16 BE", "\xfe\xff\0<\0p\0>"s, FileKind::kUtf16Text, "UTF-16 text"},
      {"UTF-32 LE", "\xff\xfe\0\0<\0\0\0"s, FileKind::kWideText, "UTF-32 text"},
      // Text, whatever its bytes, even where it begins like a mark.
      {"an empty file", "", FileKind::kText, ""},
      {"HTML", "<!DOCTYPE html>\n<html><body>" + filler, FileKind::kText, ""},
      {"UTF-8 with its byte order mark", "\xef\xbb\xbf<p>caf\xc3\xa9</p>", FileKind::kText, ""},
      {"Latin-1 and control bytes", "<p>caf\xe9 \x01\x02\x7f\xff</p>", FileKind::kText, ""},
      {"the classic mode's end-of-text byte", "kw\r\n\x1a trailing", FileKind::kText, ""},
      {"letters that begin a BMP", "BMW and Audi", FileKind::kText, ""},
      {"letters that begin RIFF", "RIFF raff and other riff-raff", FileKind::kText, ""},
      {"letters that begin a font", "OTTO was here", FileKind::kText, ""},
      {"letters that begin bzip2", "BZh, said the bee", FileKind::kText, ""},
      {"letters that begin an MP3 tag", "ID3 tags in MP3 files", FileKind::kText, ""},
      {"a DOS program's two letters", "MZ-Reisen", FileKind::kText, ""},
      {"ftyp in text", "The ftyp box of an MP4 file", FileKind::kText, ""},
  };
  for (const auto& c : cases) {
    // For the NUL cases the block is 4096 bytes: after 4095 letters the NUL is at index 4095, the
    // last one inside, and the file is binary; after 4096 it is at index 4096 and the file is
    // text. The UTF-32 LE mark begins with the two bytes of the UTF-16 LE mark, so the longer one
    // has to be told first.
    const FileSniff sniff = SniffBytes(c.start);
    // EXPECT rather than ASSERT lets the whole table run, and the label names the row that failed.
    EXPECT_EQ(sniff.kind, c.kind) << c.label;
    EXPECT_EQ(sniff.what, c.what) << c.label;
  }
}

// Covers what SniffBytes cannot: how much of a file is read, and what happens with a path that is
// no readable plain file. In those cases the answer is kText rather than an error.
TEST(FileKindTest, OnlyPlainFilesAreReadAndOnlyTheirFirstBlock) {
  TempFolder temp;
  WriteFile(temp / "image.png", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"s);
  // The s suffix matters here too. A plain "\0" would append nothing, and the file would count as
  // text without having a NUL to overlook.
  WriteFile(temp / "late-nul.htm", std::string(4096, 'x') + "\0"s);
  EXPECT_EQ(SniffFile(temp / "image.png").what, "PNG image");
  EXPECT_EQ(SniffFile(temp / "late-nul.htm").kind, FileKind::kText);
  // What cannot be read is left to the run, which names the error as it always did.
  EXPECT_EQ(SniffFile(temp / "missing.htm").kind, FileKind::kText);
  // A folder exists but is not a plain file, so it gets the same answer as a missing one.
  EXPECT_EQ(SniffFile(temp.Path()).kind, FileKind::kText);

  // A pipe with no writer: opening it to read would wait for one, and reading it would
  // take bytes the run needs; it must come back at once, untouched.
  ASSERT_EQ(::mkfifo((temp / "pipe.htm").c_str(), 0600), 0);
  // The steady clock is not moved by changes to the system time, so the measured span is real.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(SniffFile(temp / "pipe.htm").kind, FileKind::kText);
  // An open that waited for a writer would hang in the call above and never get here; this bound
  // catches one that does return, but late. Five seconds leaves room for a slow machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
}  // namespace quillmere
