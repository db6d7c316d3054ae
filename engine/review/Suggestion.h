#pragma once
// What a clean run would do, occurrence by occurrence, for a person to review before
// anything is written: every occurrence the run considers, with its place, the run's
// decision and the reason for it. A person may change decisions and URLs and drop rows;
// the edited set is then applied (ReviewRun.h) or kept in a file (SuggestionFile.h).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ConversionOptions.h"

namespace quillmere {

// Why the run leaves an occurrence unlinked (kNone: it links it).
enum class SuggestionReason : std::uint8_t {
  kNone,            // linked
  kKeywordLimit,    // its keyword has its links in this file (maxPerKeyword)
  kUrlLimit,        // its URL has its links in this file (maxPerUrl)
  kFileLimit,       // the file has its links (maxPerFile)
  kExistingLink,    // inside a link of the page
  kSelfLink,        // every URL it could take leads to the page itself
  kSkippedElement,  // inside an element whose text is never linked (h1, code, nav, ...)
  kOutsideBody,     // outside <body>, and links go only within the body
  kNotWholeWord,    // a letter or digit touches it, and only whole words are linked
  kOverlap,         // it overlaps an occurrence linked before it (leftmost, longest first)
  kAmbiguous,       // its text names more than one page
  kNoUrl,           // its keyword has no URL (an empty list, a keyword line with no pair), or a
                    // page's name has no address that would resolve (<base href> elsewhere)
  kMarkup,          // its text, or a byte beside it, means something in the page's markup
                    // (Markdown's brackets, emphasis, escapes), which a link would change
  kPageLimit,       // the page it names has all the links the run allows it (maxLinksToPage)
};

// How many reasons there are, kNone among them (the last one above plus one).
inline constexpr std::size_t kSuggestionReasons = static_cast<std::size_t>(SuggestionReason::kPageLimit) + 1;

// The reason as the suggestion file writes it: "" for kNone, then "keyword limit",
// "URL limit", "file limit", "existing link", "self-link", "skipped element",
// "outside body", "not a whole word", "overlap", "ambiguous", "no URL", "markup",
// "page limit".
std::string_view SuggestionReasonName(SuggestionReason reason);
// The reason a name stands for, in any ASCII case; unset for a name that is none.
std::optional<SuggestionReason> ParseSuggestionReason(std::string_view name);

// One occurrence. Offsets count bytes of the source file as it is on disk.
struct Suggestion {
  // The same for the same occurrence of the same source file, whatever the seed, the
  // threads or the other files: "q" and 16 hexadecimal digits of a hash of the file's
  // name, the offsets and the written form found.
  std::string id;
  std::string file;          // its name in the job (a tree run's "/"-joined path)
  std::uint64_t line = 0;    // 1-based
  std::uint64_t column = 0;  // 1-based, in characters of the line (a byte that is not UTF-8 is one)
  std::uint64_t start = 0;   // the occurrence is bytes [start, end) of the file
  std::uint64_t end = 0;
  std::string keyword;       // the keyword line it stands for, or the name of a page of the site
  std::string found;         // the file's bytes [start, end): the form found, as written
  std::string url;           // the URL it links to (or would); empty when there is none; for a
                             // page's name, the page's address relative to this file
  std::string context;       // the visible text around it, on one line, whole characters
  bool link = false;         // the decision: link it, or skip it
  SuggestionReason reason = SuggestionReason::kNone;  // why the run skips it
};

// A file the suggestions were made for.
struct SuggestedFile {
  std::string name;    // as in the job
  std::string hash;  // of its bytes then (ContentHash.h); empty: not known (not checked)
};

// A row that cannot take its link in its file as it stands (offsets outside it, bytes
// that are not the form found, a place where no link can go, a link it overlaps).
struct SuggestionMisfit {
  std::size_t row;      // its place in the suggestions' rows
  std::string message;  // naming the row and saying why
};

// The suggestions of one run: the settings they were made with (what applying them
// writes besides the links, such as line breaks and renamed addresses, follows these),
// the files with their content hashes, and the rows.
struct LinkSuggestions {
  ConversionOptions options;  // the run's settings (clean mode)
  std::string filter;         // the file filter the files were listed with (";"-separated masks)
  std::uint32_t seed = 0;     // the run's seed
  std::string batch;          // the batch id the links are stamped with (BatchId.h)
  std::vector<SuggestedFile> files;  // in the job's order
  std::vector<Suggestion> rows;      // by file in the job's order, then by start
};

}  // namespace quillmere
