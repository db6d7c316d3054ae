/*
 * Turns paths within a site into relative addresses and resolves addresses back to paths. Both
 * directions split the page's path into folders: one climbs out of those the target does not
 * share, the other starts from them and applies the address part by part. Encoding and decoding
 * work on single parts, so a slash that separates parts is never confused with an escaped one.
 */
#include "engine/base/SitePath.h"

#include <vector>

namespace quillmere {
namespace {

bool Unreserved(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  static constexpr std::string_view kKept = "-._~!$()*+,;=@";
  return kKept.find(static_cast<char>(c)) != std::string_view::npos;
}

void AppendEncoded(std::string& out, std::string_view part) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (const char c : part) {
    const auto byte = static_cast<unsigned char>(c);
    if (Unreserved(byte)) {
      out += c;
    } else {
      out += '%';
      out += kDigits[byte >> 4];
      out += kDigits[byte & 15];
    }
  }
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Decoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A "%" without two hex digits after it stays as it is. Decoding is one pass, so "%2541" gives
    // "%41", not "A".
    const int high = text[i] == '%' && i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
    const int low = high >= 0 ? HexValue(text[i + 2]) : -1;
    if (low >= 0) {
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The folders of `path` (its parts but the last).
std::vector<std::string_view> FoldersOf(std::string_view path) {
  // The views point into the caller's text, which must outlive them.
  std::vector<std::string_view> folders;
  for (std::size_t slash; (slash = path.find('/')) != std::string_view::npos; path.remove_prefix(slash + 1)) {
    folders.push_back(path.substr(0, slash));
  }
  return folders;
}

}  // namespace

std::string RelativeAddress(std::string_view from, std::string_view to) {
  const std::vector<std::string_view> here = FoldersOf(from);
  std::size_t shared = 0;
  std::string_view rest = to;
  while (shared < here.size()) {
    const std::size_t slash = rest.find('/');
    // Only folders can match, since the last part of `to` has no slash after it. From
    // "docs/guide/a.html" to "docs/ref/b c.html", "docs" is shared and the address becomes
    // "../ref/b%20c.html".
    if (slash == std::string_view::npos || rest.substr(0, slash) != here[shared]) break;
    rest.remove_prefix(slash + 1);
    ++shared;
  }
  std::string address;
  for (std::size_t up = shared; up < here.size(); ++up) address += "../";
  for (std::size_t slash; (slash = rest.find('/')) != std::string_view::npos; rest.remove_prefix(slash + 1)) {
    AppendEncoded(address, rest.substr(0, slash));
    address += '/';
  }
  AppendEncoded(address, rest);
  return address;
}

std::optional<std::string> SiteFileOf(std::string_view address, std::string_view from) {
  constexpr std::string_view kBlanks = " \t\n\f\r";
  const std::size_t first = address.find_first_not_of(kBlanks);
  address = first == std::string_view::npos ? std::string_view() : address.substr(first);
  address = address.substr(0, address.find_last_not_of(kBlanks) + 1);
  // Cut before any decoding, so that an escaped "%3F" or "%23" stays part of a file name.
  std::string_view path = address.substr(0, address.find_first_of("?#"));
  if (path.empty()) return std::string(from);
  if (path.find('\\') != std::string_view::npos || path.substr(0, 2) == "//") return std::nullopt;
  // A scheme ("https:", "mailto:") stands before the first "/".
  if (path.substr(0, path.find('/')).find(':') != std::string_view::npos) return std::nullopt;

  std::vector<std::string> parts;
  if (path.front() == '/') {
    path.remove_prefix(1);
  } else {
    for (const std::string_view folder : FoldersOf(from)) parts.emplace_back(folder);
  }
  bool folder = true;  // the path so far names a folder
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string part = Decoded(path.substr(0, slash));
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    folder = slash != std::string_view::npos;
    // Checked after decoding, because "%2F" would otherwise bring in a separator that the split
    // never saw. The explicit length 3 keeps the NUL in the set.
    if (part.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos) return std::nullopt;
    if (part.empty() || part == ".") {
      folder = true;
    } else if (part == "..") {
      // Nothing is left to climb out of, so the address leaves the top folder.
      if (parts.empty()) return std::nullopt;
      parts.pop_back();
      folder = true;
    } else {
      parts.push_back(part);
    }
  }
  std::string file;
  for (const std::string& part : parts) {
    file += part;
    file += '/';
  }
  // `folder` is false only right after a part was pushed, so `file` then ends in a slash for
  // pop_back to remove. "/" alone skips the loop and gives "index.html".
  if (folder) return file + "index.html";
  file.pop_back();
  return file;
}

}  // namespace quillmere
