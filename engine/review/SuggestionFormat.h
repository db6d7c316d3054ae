#pragma once
// What makes a suggestion file one, whichever its format: the format its name chooses,
// the name and version its first line or object carries, the columns of its rows, the
// hash its files are checked with, and the words of a decision. SuggestionFile.h
// describes the file; SuggestionCsv.h and SuggestionJson.h write and read each format.

#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

enum class SuggestionFormat { kCsv, kJson };

// JSON when `path` ends in ".json" (any case), CSV otherwise.
SuggestionFormat SuggestionFormatOf(std::string_view path);

inline constexpr std::string_view kSuggestionsMagic = "quillmere-suggestions";
// The version written. Version 1 kept each file's SHA-256 ("sha256"); it is still read,
// and its files checked against that hash.
inline constexpr int kSuggestionsVersion = 2;
// The columns of a row, in the order written.
extern const std::vector<std::string_view> kSuggestionColumns;

// The name of the files' hash in a file of version `version` ("sha256", "xxh128").
std::string_view SuggestionHashName(int version);
// Whether `text` is a hash of that kind, as written (lower-case hexadecimal).
bool IsSuggestionHash(std::string_view text, int version);
// What such a hash must look like, for a refusal.
std::string SuggestionHashForm(int version);

// The decision "link" or "skip", in any ASCII case, into `link`; false for any other text.
bool ParseSuggestionDecision(std::string_view text, bool& link);

}  // namespace quillmere
