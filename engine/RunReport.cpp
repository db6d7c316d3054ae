/*
 * Puts a run's job and summary into the forms people and programs read: a JSON report, a CSV table
 * with a row per link, a one-line total and a longer details text. The JSON and the two texts are
 * made in one go from a RunSummary. The CSV is written as the run goes: its constructor writes the
 * header, then AddFile appends the rows of one file at a time. The JSON and the details text share
 * LinkedPages, so they agree on which pages no other page links to, and WithForms decides for both
 * JSON and CSV whether keyword forms are shown.
 */
#include "engine/RunReport.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <numeric>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/base/CsvCells.h"
#include "engine/base/SitePath.h"
#include "engine/keywords/KeywordForms.h"

namespace quillmere {
namespace {

// The details list at most this many names of one kind.
constexpr std::size_t kListedNames = 200;
constexpr std::size_t kTopKeywords = 10;

// A value outside the enum reads as "running" too, so the result is never null.
const char* StatusName(RunSummary::End end) {
  switch (end) {
    case RunSummary::End::kFinished:
      return "finished";
    case RunSummary::End::kCancelled:
      return "cancelled";
    case RunSummary::End::kFailed:
      return "failed";
    case RunSummary::End::kRunning:
    default:
      return "running";
  }
}

// Whether the run searched written forms other than its keyword lines (only the clean
// mode does).
bool WithForms(const ConversionJob& job) {
  // All three conditions must hold: the clean mode, forms asked for by either option, and a
  // plurals setting that KnowsPluralsOf accepts.
  const ConversionOptions& options = job.options;
  return options.mode == LinkingMode::kClean && (options.variants || !options.plurals.empty()) &&
         KnowsPluralsOf(options.plurals);
}

// Per page of the site, whether another page links to it in the finished files.
std::vector<char> LinkedPages(const SiteMap& site, const std::vector<PageLinkTally>& links) {
  std::vector<char> linked(site.pages.size(), 0);
  for (const PageLinkTally& link : links) {
    // A page's link to itself does not count, and neither does a tally with no links in it. Links
    // that stood in the page before the run count as much as inserted ones.
    if (link.from != link.to && link.inserted + link.existing > 0 && link.to < linked.size()) linked[link.to] = 1;
  }
  return linked;
}

// The "site" part of the JSON report: each page with its names and link counts, the tallies
// between pages, and the pages no other page links to. The counts include a page's links to itself
// but "unlinked" ignores them, so a page linked only from itself has linksIn above 0 and is still
// listed there.
nlohmann::ordered_json SiteJson(const SiteMap& site, const std::vector<PageLinkTally>& links) {
  using nlohmann::ordered_json;
  std::vector<std::uint64_t> linksIn(site.pages.size(), 0);
  std::vector<std::uint64_t> linksOut(site.pages.size(), 0);
  for (const PageLinkTally& link : links) {
    // Each end is checked by itself: a tally with one page number out of range still counts for
    // the other page, while the "links" list below leaves it out because it needs both names.
    if (link.to < linksIn.size()) linksIn[link.to] += link.inserted + link.existing;
    if (link.from < linksOut.size()) linksOut[link.from] += link.inserted + link.existing;
  }
  ordered_json pages = ordered_json::array();
  for (std::uint32_t p = 0; p < site.pages.size(); ++p) {
    const SitePage& page = site.pages[p];
    ordered_json names = ordered_json::array();
    for (const PageName& name : page.names) {
      ordered_json entry = {{"name", name.text}, {"from", SourceName(name.source)}, {"status", StatusName(name.status)}};
      // Ambiguous and outranked names say which other pages have them.
      if (name.keyword < site.keywords.size() && name.status != PageName::Status::kUsed) {
        // The page itself is left out, so the array is empty when the keyword lists no page but
        // this one.
        ordered_json with = ordered_json::array();
        for (const std::uint32_t other : site.keywords[name.keyword].pages) {
          if (other != p) with.push_back(site.pages[other].name);
        }
        entry["with"] = std::move(with);
      }
      names.push_back(std::move(entry));
    }
    pages.push_back({{"name", page.name},
                     {"output", page.output},
                     {"names", std::move(names)},
                     {"linksIn", linksIn[p]},
                     {"linksOut", linksOut[p]}});
  }
  ordered_json between = ordered_json::array();
  for (const PageLinkTally& link : links) {
    if (link.from >= site.pages.size() || link.to >= site.pages.size()) continue;
    between.push_back({{"from", site.pages[link.from].name},
                       {"to", site.pages[link.to].name},
                       {"inserted", link.inserted},
                       {"existing", link.existing}});
  }
  ordered_json unlinked = ordered_json::array();
  const std::vector<char> linked = LinkedPages(site, links);
  for (std::uint32_t p = 0; p < site.pages.size(); ++p) {
    if (!linked[p]) unlinked.push_back(site.pages[p].name);
  }
  return {{"pages", std::move(pages)}, {"links", std::move(between)}, {"unlinked", std::move(unlinked)}};
}

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, seconds < 10 ? "%.2f s" : "%.1f s", seconds);
  return text;
}

}  // namespace

std::string FormatBytes(std::uint64_t bytes) {
  if (bytes < 1000) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  const char* units[] = {"KB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes) / 1000;
  std::size_t unit = 0;
  // Stops at the last unit, so larger values keep growing in TB: 5 * 10^15 bytes gives "5000.0
  // TB".
  while (value >= 1000 && unit + 1 < std::size(units)) {
    value /= 1000;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
  return text;
}

// The ordered_json type keeps keys in the order they are assigned, so the order of the statements
// here is the order in the report. Keys that apply only to some runs, such as "error", "batch",
// "refused", "copied" and "site", are left out otherwise, and a reader of the report must not
// count on them.
void WriteJsonReport(std::ostream& out, const ConversionJob& job, const RunSummary& summary) {
  using nlohmann::ordered_json;
  ordered_json report;
  report["status"] = StatusName(summary.end);
  if (summary.end == RunSummary::End::kFailed) report["error"] = summary.failure;
  report["dryRun"] = summary.dryRun;
  report["seed"] = summary.seed;
  if (!summary.batch.empty()) report["batch"] = summary.batch;
  report["source"] = job.sourceFolder;
  report["destination"] = job.destinationFolder;
  report["totals"] = {{"files", summary.files.size()},   {"filesInJob", summary.fileCount},
                      {"skipped", summary.skipped.size()},
                      {"links", summary.links},          {"bytesRead", summary.bytesRead},
                      {"bytesWritten", summary.bytesWritten}, {"seconds", summary.seconds}};
  const bool clean = job.options.mode == LinkingMode::kClean;
  // Present in every clean run, even when it is 0; the other modes have no such key.
  if (clean) report["totals"]["unwritableForms"] = summary.unwritableForms;
  ordered_json files = ordered_json::array();
  for (const FileTally& file : summary.files) {
    files.push_back({{"name", file.name},
                     {"output", file.outputName},
                     {"bytesRead", file.bytesRead},
                     {"bytesWritten", file.bytesWritten},
                     {"links", file.links}});
    // Without an encoding the entry ends here, with its five basic fields.
    if (file.encoding.empty()) continue;
    // A reference into the array: the next push_back may move the entries, so it must not be kept
    // beyond this turn of the loop.
    ordered_json& entry = files.back();
    entry["encoding"] = file.encoding;
    if (file.leftAsItIs) entry["leftAsItIs"] = true;
    if (file.invalidBytes) entry["invalidBytes"] = true;
    if (file.unwritableForms > 0) entry["unwritableForms"] = file.unwritableForms;
  }
  report["files"] = std::move(files);
  ordered_json skipped = ordered_json::array();
  for (const SkippedFile& file : summary.skipped) skipped.push_back({{"name", file.name}, {"reason", file.reason}});
  report["skipped"] = std::move(skipped);
  // Unlike "skipped", which is there even when empty, "refused" appears only when a file was
  // refused.
  if (!summary.refused.empty()) {
    ordered_json refused = ordered_json::array();
    for (const SkippedFile& file : summary.refused) refused.push_back({{"name", file.name}, {"reason", file.reason}});
    report["refused"] = std::move(refused);
  }
  // Depends on the option, not on the result: a run that was to copy other files but found none
  // still reports zeros here.
  if (job.options.copyOthers) {
    // Copied files are no conversions: they are counted apart, not in the totals.
    report["copied"] = {{"files", summary.copied.size()},
                        {"filesInJob", summary.otherFileCount},
                        {"bytes", summary.bytesCopied},
                        {"names", summary.copied}};
  }
  ordered_json keywords = ordered_json::array();
  // Entry i of the tallies belongs to line i of the keyword list; stopping at the shorter of the
  // two keeps both reads in range.
  for (std::size_t i = 0; i < summary.keywords.size() && i < job.keywords.size(); ++i) {
    keywords.push_back(
        {{"keyword", job.keywords[i]}, {"links", summary.keywords[i].links}, {"files", summary.keywords[i].files}});
    if (summary.keywords[i].unwritableFiles > 0) keywords.back()["unwritableFiles"] = summary.keywords[i].unwritableFiles;
  }
  if (WithForms(job)) {
    // The forms are built again from the job's keywords and options, as the summary's tallies are
    // per keyword line. Line(f) gives the line a form belongs to, which is also its index in the
    // array above, so the entries must stay in list order. The first push_back creates the "forms"
    // array, and a keyword without forms has no such key.
    const KeywordForms forms(job.keywords, job.options.variants, job.options.plurals);
    for (std::size_t f = 0; f < forms.Size(); ++f) {
      const std::size_t line = forms.Line(f);
      if (line >= keywords.size()) continue;
      keywords[line]["forms"].push_back({{"form", forms.Texts()[f]}, {"generated", forms.Generated(f)}});
    }
  }
  report["keywords"] = std::move(keywords);
  if (summary.site) report["site"] = SiteJson(*summary.site, summary.pageLinks);
  // By default dump throws on a string that is not valid UTF-8, which file names and keywords can
  // be. With replace, such bytes become the replacement character and the report is still written.
  out << report.dump(2, ' ', false, ordered_json::error_handler_t::replace) << '\n';
}

// Writes the header at once, so a run without links still gives a table with its column names.
// withForms_ is fixed here because the rows of AddFile must have the same columns as this header:
// seven with forms, five without. The stream must outlive this object.
CsvLinkReport::CsvLinkReport(std::ostream& out, const ConversionJob& job)
    : out_(out), job_(job), withForms_(WithForms(job)) {
  out_ << (withForms_ ? "file,line,keyword,url,context,form,generated\r\n" : "file,line,keyword,url,context\r\n");
}

// Appends one row per link. A record's keyword number covers two lists laid end to end: numbers
// below the size of the job's keyword list are its lines, and the rest, less that size, index the
// site's keywords. With 3 keywords in the list, number 1 is its second line and number 4 is the
// site's keyword 1. A new branch here must still write both the keyword and the URL cell, or the
// later columns shift.
void CsvLinkReport::AddFile(const FileTally& file, std::span<const LinkRecord> links) {
  // A file's rows are put together in one buffer and written at once: a run with
  // millions of links would spend more on the stream's small writes than on linking.
  std::string name;
  // The name is the same in every row of the file, so it is quoted for CSV just once.
  AppendCsvCell(name, file.name);
  std::string rows;
  for (const LinkRecord& link : links) {
    rows += name;
    rows += ',';
    char number[24];
    const auto [end, error] = std::to_chars(number, number + sizeof number, link.line);
    // A form the page's encoding cannot write has a row with no line and no URL, and
    // says so where the context would be.
    if (!link.unwritable) rows.append(number, end);
    rows += ',';
    if (link.keyword < job_.keywords.size()) {
      AppendCsvCell(rows, job_.keywords[link.keyword]);
      rows += ',';
      // A link without a URL gets an empty cell; kNoUrl must be tested first, as it is no index
      // into the list.
      AppendCsvCell(rows, link.url == kNoUrl ? std::string_view() : std::string_view(job_.urls[link.url]));
    } else if (site_ && link.keyword - job_.keywords.size() < site_->keywords.size()) {
      // A link to another page of the site: its name, and the address written.
      const SiteKeyword& name = site_->keywords[link.keyword - job_.keywords.size()];
      AppendCsvCell(rows, name.text);
      rows += ',';
      if (name.page < site_->pages.size()) {
        // The address depends on where the linking page is written, so it is worked out from that
        // page's output name to the target's, and not stored with the keyword.
        AppendCsvCell(rows, RelativeAddress(file.outputName, site_->pages[name.page].output));
      }
    } else {
      // The number fits neither list: this comma, between the ones before and after the branches,
      // leaves the keyword and URL cells empty and the columns in place.
      rows += ',';
    }
    rows += ',';
    AppendCsvCell(rows, link.unwritable ? "(cannot be written in " + file.encoding + ")" : link.context);
    if (withForms_) {
      rows += ',';
      AppendCsvCell(rows, link.form);
      rows += link.generated ? ",yes" : ",no";
    }
    rows += "\r\n";
    // Bounds the buffer at about 1 MiB for a file with very many links. The check comes after a
    // row's line end, so each piece written holds whole rows.
    if (rows.size() >= (1u << 20)) {
      out_.write(rows.data(), static_cast<std::streamsize>(rows.size()));
      rows.clear();
    }
  }
  out_.write(rows.data(), static_cast<std::streamsize>(rows.size()));
}

// The totals in one line, for example "3 of 5 files, 1 skipped (not text), 12 links, 4.2 KB read,
// 4.8 KB written, 1.25 s". Each optional part is either empty or ends with its own ", ", so the
// parts can be joined without looking at which are there.
std::string RunTotalsText(const RunSummary& summary) {
  const std::string skipped =
      (summary.skipped.empty() ? std::string() : std::to_string(summary.skipped.size()) + " skipped (not text), ") +
      (summary.refused.empty() ? std::string() : std::to_string(summary.refused.size()) + " refused, ");
  std::string copied;
  // Asks whether there were other files to copy, not whether any was copied, so a run stopped
  // early can say "0 of 8 other files".
  if (summary.otherFileCount > 0) {
    copied = std::to_string(summary.copied.size()) + " of " + std::to_string(summary.otherFileCount) +
             (summary.otherFileCount == 1 ? " other file" : " other files") +
             (summary.dryRun ? " would be copied (" : " copied (") + FormatBytes(summary.bytesCopied) + "), ";
  }
  const std::string unwritable =
      summary.unwritableForms == 0
          ? std::string()
          : std::to_string(summary.unwritableForms) +
                (summary.unwritableForms == 1 ? " keyword form" : " keyword forms") + " not in a page's encoding, ";
  return std::to_string(summary.files.size()) + " of " + std::to_string(summary.fileCount) + " files, " + skipped +
         std::to_string(summary.links) + (summary.links == 1 ? " link, " : " links, ") + unwritable +
         FormatBytes(summary.bytesRead) + " read, " + FormatBytes(summary.bytesWritten) +
         (summary.dryRun ? " would be written, " : " written, ") + copied + Seconds(summary.seconds);
}

// The longer text, built section by section, with a blank line before each section after the
// totals. Names and reasons are cut off after kListedNames, but the counts in the headings are
// always the full ones. Keyword tallies are matched to the job's keywords by position, so the job
// must be the one the summary came from.
std::string RunDetailsText(const ConversionJob& job, const RunSummary& summary) {
  std::string text;
  // With 250 files this lists 200 names and then "and 50 more".
  auto listNames = [&text](const std::vector<const FileTally*>& files) {
    for (std::size_t i = 0; i < files.size() && i < kListedNames; ++i) text += "  " + files[i]->name + "\n";
    if (files.size() > kListedNames) text += "  and " + std::to_string(files.size() - kListedNames) + " more\n";
  };
  // Pointers into summary.files, which save copying the tallies; they hold as long as the summary
  // is not changed.
  std::vector<const FileTally*> all;
  for (const FileTally& file : summary.files) all.push_back(&file);

  // A failed run first names the files that were finished, since those are the ones it got through
  // before it stopped.
  if (summary.end == RunSummary::End::kFailed) {
    text += "Finished before the failure: " + std::to_string(summary.files.size()) + " of " +
            std::to_string(summary.fileCount) + " files" + (all.empty() ? ".\n" : ":\n");
    listNames(all);
    text += "\n";
  }
  text += "Files converted: " + std::to_string(summary.files.size()) + " of " + std::to_string(summary.fileCount) + "\n";
  if (!summary.skipped.empty()) text += "Files skipped (not text): " + std::to_string(summary.skipped.size()) + "\n";
  text += "Links inserted: " + std::to_string(summary.links) + "\n";
  text += "Read: " + FormatBytes(summary.bytesRead) + ", written: " + FormatBytes(summary.bytesWritten) + "\n";
  if (summary.otherFileCount > 0) {
    text += "Other files copied: " + std::to_string(summary.copied.size()) + " of " +
            std::to_string(summary.otherFileCount) + " (" + FormatBytes(summary.bytesCopied) + ")\n";
  }
  text += "Time: " + Seconds(summary.seconds) + "\n";

  // Holds list positions, not tallies, because a position leads to both the keyword's text and its
  // counts. Keywords without links are left out here, so they cannot fill up the ranking of a run
  // with few links.
  std::vector<std::size_t> linked;
  for (std::size_t i = 0; i < summary.keywords.size() && i < job.keywords.size(); ++i) {
    if (summary.keywords[i].links > 0) linked.push_back(i);
  }
  const std::size_t shown = std::min(linked.size(), kTopKeywords);
  // Only the first `shown` positions are put in order; the rest stay unsorted and are not read
  // again. The sort is not stable, so ties are settled by position: if keywords 4 and 7 both have
  // 12 links, 4 comes first.
  std::partial_sort(linked.begin(), linked.begin() + static_cast<std::ptrdiff_t>(shown), linked.end(),
                    [&](std::size_t a, std::size_t b) {
                      if (summary.keywords[a].links != summary.keywords[b].links) {
                        return summary.keywords[a].links > summary.keywords[b].links;
                      }
                      return a < b;
                    });
  if (shown == 0) {
    text += "\nNo keyword was linked.\n";
  } else {
    text += "\nKeywords linked most often:\n";
    for (std::size_t i = 0; i < shown; ++i) {
      const KeywordTally& tally = summary.keywords[linked[i]];
      text += "  " + job.keywords[linked[i]] + ": " + std::to_string(tally.links) +
              (tally.links == 1 ? " link in " : " links in ") + std::to_string(tally.files) +
              (tally.files == 1 ? " file\n" : " files\n");
    }
  }

  std::vector<const FileTally*> unlinked;
  for (const FileTally& file : summary.files) {
    if (file.links == 0) unlinked.push_back(&file);
  }
  // With no converted files at all neither sentence is written, as "every file" would then be true
  // but misleading.
  if (unlinked.empty()) {
    if (!summary.files.empty()) text += "\nEvery file got at least one link.\n";
  } else {
    text += "\nFiles with no links (" + std::to_string(unlinked.size()) + "):\n";
    listNames(unlinked);
  }
  // Pages in other encodings than UTF-8 that the user should know about.
  std::vector<std::string> encoded;
  for (const FileTally& file : summary.files) {
    // Only pages with something to tell are listed; one in another encoding that was converted
    // without trouble is passed over. A page can have several of these notes, which are joined
    // inside one pair of brackets.
    if (!file.leftAsItIs && !file.invalidBytes && file.unwritableForms == 0) continue;
    std::string note = "  " + file.name + " (" + file.encoding;
    if (file.leftAsItIs) note += ": left as it is, links cannot be written into it";
    if (file.invalidBytes) note += ": bytes not valid in it, left as they were";
    if (file.unwritableForms > 0) {
      note += ", " + std::to_string(file.unwritableForms) +
              (file.unwritableForms == 1 ? " keyword form it cannot write" : " keyword forms it cannot write");
    }
    encoded.push_back(note + ")\n");
  }
  if (!encoded.empty()) {
    text += "\nPages in other encodings (" + std::to_string(encoded.size()) + "):\n";
    for (std::size_t i = 0; i < encoded.size() && i < kListedNames; ++i) text += encoded[i];
    if (encoded.size() > kListedNames) text += "  and " + std::to_string(encoded.size() - kListedNames) + " more\n";
  }
  if (!summary.refused.empty()) {
    text += "\nFiles refused, not converted (" + std::to_string(summary.refused.size()) + "):\n";
    for (std::size_t i = 0; i < summary.refused.size() && i < kListedNames; ++i) {
      text += "  " + summary.refused[i].name + " (" + summary.refused[i].reason + ")\n";
    }
    if (summary.refused.size() > kListedNames) {
      text += "  and " + std::to_string(summary.refused.size() - kListedNames) + " more\n";
    }
  }
  if (summary.site) {
    // The links between the site's pages, and the pages left without one.
    const SiteMap& site = *summary.site;
    // This section counts in two ways. The first line is about what the run did, so it takes
    // inserted links only; the list after it is about the finished pages, so LinkedPages also
    // takes links that were there before. A run that inserts nothing can thus report 0 pages
    // linked and still find that every page has a link to it.
    std::uint64_t inserted = 0;
    std::vector<char> linking(site.pages.size(), 0);
    for (const PageLinkTally& link : summary.pageLinks) {
      inserted += link.inserted;
      if (link.inserted > 0 && link.from < linking.size()) linking[link.from] = linking[link.to] = 1;
    }
    // A page counts once, whether it is the start or the target of inserted links and however many
    // there are: one page linking to two others makes 3.
    const auto pages = static_cast<std::size_t>(std::count(linking.begin(), linking.end(), 1));
    text += "\nPages linked to each other: " + std::to_string(pages) + " of " + std::to_string(site.pages.size()) +
            ", by " + std::to_string(inserted) + (inserted == 1 ? " link\n" : " links\n");
    const std::vector<char> linked = LinkedPages(site, summary.pageLinks);
    std::vector<const std::string*> alone;
    for (std::size_t p = 0; p < site.pages.size(); ++p) {
      if (!linked[p]) alone.push_back(&site.pages[p].name);
    }
    if (alone.empty()) {
      text += "Every page has a link to it from another page.\n";
    } else {
      text += "Pages no other page links to (" + std::to_string(alone.size()) + "):\n";
      for (std::size_t i = 0; i < alone.size() && i < kListedNames; ++i) text += "  " + *alone[i] + "\n";
      if (alone.size() > kListedNames) text += "  and " + std::to_string(alone.size() - kListedNames) + " more\n";
    }
  }
  // The totals above give only the number of skipped files; here each one is named with its
  // reason.
  if (!summary.skipped.empty()) {
    text += "\nFiles skipped, not converted (" + std::to_string(summary.skipped.size()) + "):\n";
    for (std::size_t i = 0; i < summary.skipped.size() && i < kListedNames; ++i) {
      text += "  " + summary.skipped[i].name + " (" + summary.skipped[i].reason + ")\n";
    }
    if (summary.skipped.size() > kListedNames) {
      text += "  and " + std::to_string(summary.skipped.size() - kListedNames) + " more\n";
    }
  }
  return text;
}

}  // namespace quillmere
