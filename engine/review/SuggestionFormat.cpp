/*
 * Holds the small rules that reading and writing a suggestion file share. The version number
 * settles the hash's name, its check and its error text together.
 */
#include "engine/review/SuggestionFormat.h"

#include "engine/base/ContentHash.h"
#include "engine/base/Text.h"

namespace quillmere {
namespace {

// Any version but 1 gets XXH128, so callers must have refused unknown versions before.
ContentHashKind HashKind(int version) { return version == 1 ? ContentHashKind::kSha256 : ContentHashKind::kXxh128; }

}  // namespace

// The CSV writers put out their cells in this order without consulting the list, so a change here
// needs the same change there.
const std::vector<std::string_view> kSuggestionColumns = {"id",      "file", "line", "column",  "start",    "end",   "keyword",
                                                          "found",   "url",  "context", "decision", "reason", "xxh128"};

SuggestionFormat SuggestionFormatOf(std::string_view path) {
  // "run.JSON" is JSON, and any other ending is CSV. The size test keeps substr in range for short
  // paths.
  return path.size() >= 5 && LowerAscii(path.substr(path.size() - 5)) == ".json" ? SuggestionFormat::kJson
                                                                                 : SuggestionFormat::kCsv;
}

std::string_view SuggestionHashName(int version) { return version == 1 ? "sha256" : "xxh128"; }

bool IsSuggestionHash(std::string_view text, int version) { return IsContentHash(text, HashKind(version)); }

std::string SuggestionHashForm(int version) {
  return std::string(SuggestionHashName(version)) + " must be " + std::to_string(ContentHashDigits(HashKind(version))) +
         " lower-case hexadecimal digits";
}

// On any other text, `link` is left as it was.
bool ParseSuggestionDecision(std::string_view text, bool& link) {
  if (SameAsciiLetters(text, "link")) {
    link = true;
  } else if (SameAsciiLetters(text, "skip")) {
    link = false;
  } else {
    return false;
  }
  return true;
}

}  // namespace quillmere
