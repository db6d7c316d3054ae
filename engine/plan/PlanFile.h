#pragma once
// The plan's file (RunPlan.h): a plan written as text and read back, exactly.
//
// A plan file is text, every line ending with LF:
//   quillmere-plan 3 mode=MODE keywords=N body-only=yes|no seed=S
//   STATE SIZE MTIME NAME
//   ...
//   site cap=yes|no                       (with the pages linked to each other)
//   site-page NAME OUTPUT
//   site-name PAGE SOURCE STATUS KEYWORD TEXT
//   site-keyword PAGE PAGES TEXT
//   site-allow TO FROM LINKS
// The first line names the format and its version (3), then the settings the states
// depend on: the mode (classic, clean or unlink), the number of keyword lines, whether
// links go only within the body, and the seed; a clean run's plan then has "batch=ID",
// the batch id every shard stamps its marks with. Then one line per file: STATE, the
// generator state in decimal (0..4294967295); SIZE, the file's size in bytes when the
// plan was made, in decimal; MTIME, its modification time then, as whole seconds since
// 1970 (a "-" before times before it), ".", and exactly nine digits of nanoseconds;
// NAME, the name inside the source folder (a tree run's path, "/"-joined, no empty, "."
// or ".." part) with every byte outside "!" to "~" (0x21-0x7E), and every "\", written
// as "\xHH" (two lower-case hex digits), so a line holds no blank, control or non-ASCII
// byte whatever the name.
//
// A run that links its pages to each other carries its site map (SiteMap) after the
// files, so that every shard links by the same names: "site", with whether the cap on
// links to one page was decided; a "site-page" line per page in run order (its name and
// output); a "site-name" line per name of a page (the page's number from 0, SOURCE and
// STATUS as SourceName and StatusName write them with "-" for blanks, the number of its
// keyword or "-", its text); a "site-keyword" line per name searched (the page it links
// to or "-", the pages that have it, comma-separated, its text); with the cap, a
// "site-allow" line per allowance. Names and texts are written as file names are.
//
// Versions 1 and 2, written by earlier releases, are read too: version 1's file lines
// have no MTIME, so only the sizes of its files are checked; neither carries a batch id
// (each shard makes its own) or a site.

#include <string>
#include <string_view>

#include "engine/ConversionOptions.h"
#include "engine/plan/RunPlan.h"

namespace quillmere {

// The plan as the text above.
std::string FormatRunPlan(const RunPlan& plan);

// Writes the plan's text to `path`, complete under that name or not there at all, as a
// converted file is. Throws EInOutError.
void WriteRunPlan(const RunPlan& plan, const std::string& path);

// The plan in `text`. Throws EInOutError (EINVAL) saying which line is wrong and how
// when `text` is not a plan of this format.
RunPlan ParseRunPlan(std::string_view text);

// The pieces of a plan as its file writes them, for messages about a plan: a mode
// ("classic", "clean", "unlink"), a file name (with "\xHH" for bytes that are no
// printable ASCII) and a modification time.
std::string_view PlanModeName(LinkingMode mode);
std::string PlanFileName(std::string_view name);
std::string PlanFileTime(const FileTime& time);

}  // namespace quillmere
