#pragma once
// Unsigned decimal numbers read from text, whole or not at all, in the two ways the
// program's files need: as the program writes them, or as a person may have typed them.

#include <charconv>
#include <string_view>
#include <system_error>

namespace quillmere {

// `text` as a number that fits the unsigned `T`: ASCII digits only (no sign, no
// blanks), and no leading zero but in "0" itself. A file the program writes and reads
// back (a plan) holds numbers only in that one spelling, so any other means the file is
// not one.
template <typename T>
bool ParseCanonicalDecimal(std::string_view text, T& value) {
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// `text` as a number that fits the unsigned `T`: ASCII digits only (no sign, no
// blanks), leading zeros allowed. A file a person edits (suggestions, in a
// spreadsheet) may come back with numbers padded so, and they mean the same number.
template <typename T>
bool ParseDecimal(std::string_view text, T& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

}  // namespace quillmere
