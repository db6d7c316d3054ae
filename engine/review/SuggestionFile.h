#pragma once
// The suggestion file: LinkSuggestions as CSV (a spreadsheet opens it, one row per
// occurrence) or JSON, chosen by the file name's extension, and read back after a
// person has edited it.
//
// CSV (RFC 4180, CR LF line ends, the bytes of the pages as they are):
//   quillmere-suggestions 2,seed=S,batch=ID,filter=MASKS,KEY=VALUE,...   (the settings)
//   (an empty line)
//   id,file,line,column,start,end,keyword,found,url,context,decision,reason,xxh128
//   one row per occurrence; decision is "link" or "skip"; xxh128 is its file's hash
//   (ContentHash.h). Version 1, still read, named the hash sha256 and kept SHA-256.
// A cell that begins with "=", "+", "-", "@", a tab or a carriage return is written
// with a "'" before it, so that a spreadsheet does not take it for a formula; reading
// takes that "'" away again. Rows may come in any order and be deleted; empty lines are
// skipped.
//
// JSON: {"format": "quillmere-suggestions", "version": 2, "settings": {...},
//        "files": [{"name", "xxh128"}], "rows": [{"id", "file", "line", "column",
//        "start", "end", "keyword", "found", "url", "context", "decision", "reason"}]}
// JSON holds UTF-8 text: bytes of another encoding are written as U+FFFD.
//
// SuggestionWriter.h writes the file as a run goes; SuggestionCsv.h and SuggestionJson.h
// hold each format, SuggestionSettings.h the settings both carry.

#include <string>
#include <string_view>

#include "engine/review/Suggestion.h"
#include "engine/review/SuggestionFormat.h"

namespace quillmere {

// The whole file's text.
std::string FormatSuggestions(const LinkSuggestions& suggestions, SuggestionFormat format);

// Writes the file at `path`, complete under that name or not there at all. Throws
// EInOutError.
void WriteSuggestions(const LinkSuggestions& suggestions, const std::string& path);

// The suggestions in `text`. Throws EInOutError (EINVAL) naming the row ("row 12", the
// spreadsheet's row number in CSV, the row's place in "rows" in JSON) or the setting
// that is wrong, and how. With `linksOnly`, the rows marked skip are checked and left
// out (all that applying needs, read faster); their files are kept.
LinkSuggestions ParseSuggestions(std::string_view text, SuggestionFormat format, bool linksOnly = false);

// Reads and parses the file at `path`. Throws EInOutError.
LinkSuggestions ReadSuggestions(const std::string& path, bool linksOnly = false);

}  // namespace quillmere
