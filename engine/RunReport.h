#pragma once
// What a run did, written for people and programs: the summary as JSON, every link as
// CSV, a one-line total, and the details text the window shows after a run.

#include <cstdint>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <utility>

#include "engine/ConversionJob.h"
#include "engine/RunSummary.h"

namespace quillmere {

// The summary as one JSON object: status, dry run, seed, a clean run's batch id, folders,
// totals, every finished file (by its path inside the source folder), every skipped file
// with its reason, the files a run of chosen links refused ("refused", when any), with
// --copy-others the files copied ("copied"), every keyword line (with variants or
// plurals, with the forms it is searched in), and with the pages linked to each other the
// site's map ("site": each page's names and what became of them, the links between
// pages, the pages no other page links to). Bytes that are not UTF-8 (in
// names or keywords) are written as U+FFFD.
void WriteJsonReport(std::ostream& out, const ConversionJob& job, const RunSummary& summary);

// Every inserted link as a CSV row: file, line, keyword, url, context (RFC 4180 quoting,
// a cell that a spreadsheet would take for a formula guarded: see base/CsvCells.h),
// and in a clean run with variants or plurals the form found and whether it was
// generated. A link to another page of the site has the page's name as its keyword and
// the address written as its url. Rows are written as files finish, so a long run keeps
// no list of its links.
class CsvLinkReport {
 public:
  // Writes the header row.
  CsvLinkReport(std::ostream& out, const ConversionJob& job);
  // The site whose pages the run links to each other (RunReporter::SiteKnown), before
  // its first file: links to its pages are named by it.
  void UseSite(std::shared_ptr<const SiteMap> site) { site_ = std::move(site); }
  void AddFile(const FileTally& file, std::span<const LinkRecord> links);

 private:
  std::ostream& out_;
  const ConversionJob& job_;
  std::shared_ptr<const SiteMap> site_;
  bool withForms_;
};

// "3 of 3 files, 12 links, 4.1 KB read, 5.0 KB written, 0.02 s", with "2 skipped (not
// text), " after the files when the run skipped any (and "1 refused, " when it refused
// any); a run with other files to copy
// says "2 of 2 other files copied (1.2 KB)" before the time.
std::string RunTotalsText(const RunSummary& summary);

// The window's details after a run: the totals, the ten keywords linked most often, the
// files with no links, the files refused and the files skipped, each with its reason,
// and with the pages linked to each other how many were and which have no link to them;
// after a failure, first the files finished before it.
std::string RunDetailsText(const ConversionJob& job, const RunSummary& summary);

// "512 bytes", "4.1 KB", "12.3 MB", "1.5 GB" (powers of 1000).
std::string FormatBytes(std::uint64_t bytes);

}  // namespace quillmere
