#pragma once
// Wraps every eligible occurrence of one keyword in one plain segment (text outside
// anchors) in a link to one URL: the rule that links one keyword of the list.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ConversionOptions.h"
#include "engine/base/Heartbeat.h"
#include "engine/keywords/LinkMarkup.h"

namespace quillmere {

// Rewrites `segment`, linking occurrences of `keyword` to `url`. The search resumes one
// byte after each inserted link, so a keyword touching the previous link is skipped.
// With onlyWithinBody set, occurrences inside a tag are skipped, and the search stops at
// an occurrence with no ">" after it once a "<" stands at or before it, or with no "<" or
// ">" at all after the search position. An empty keyword links nothing.
// When `markupStarts` is given, it receives the 0-based offset of each inserted link in
// the rewritten segment, in ascending order.
void InsertKeywordLinks(std::string& segment, std::string_view keyword, std::string_view url,
                        const ConversionOptions& options,
                        std::vector<std::size_t>* markupStarts = nullptr);

// The same without touching `segment`: when at least one occurrence is linked, `result`
// (which must not overlap `segment`) is replaced by the rewritten segment and the call
// returns true; otherwise `result` is left alone and it returns false. Reusing `result`
// from call to call saves allocating the text anew. `result` and `markupStarts` together
// hold at most `room` bytes of storage, counting old storage while it moves: the call
// throws std::bad_alloc before they would take more. `heart`, when given, hears how far
// the rewrite has come in `segment` and may stop it by throwing (`result` then holds
// part of it).
bool InsertKeywordLinksInto(std::string_view segment, std::string_view keyword, std::string_view url,
                            const ConversionOptions& options, std::string& result,
                            std::vector<std::size_t>* markupStarts = nullptr,
                            std::size_t room = SIZE_MAX, Heartbeat* heart = nullptr);

}  // namespace quillmere
