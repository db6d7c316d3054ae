#include "engine/RunChecks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <set>
#include <string_view>
#include <unordered_set>

#include "engine/ListLines.h"
#include "engine/base/FilePath.h"
#include "engine/base/Text.h"
#include "engine/keywords/LinkMarkup.h"
#include "engine/run/FileKind.h"
#include "engine/run/OutputName.h"

namespace quillmere {
namespace {

using Kind = RunFinding::Kind;

// How many keywords, files or URLs a finding quotes before "and N more".
constexpr std::size_t kQuoted = 5;

// The extensions of pages a web server runs as programs; renamed to .html they are sent
// as they stand, code and all.
constexpr std::string_view kServerPageExtensions[] = {"php", "php3", "php4", "php5", "php7", "phtml",
                                                      "asp", "aspx", "jsp",  "jspx", "shtml", "cfm"};

// The schemes a link may take; any other (javascript:, file:, data:...) is refused.
constexpr std::string_view kLinkSchemes[] = {"http", "https", "mailto", "ftp"};

bool SameFolder(const std::string& a, const std::string& b) {
  struct stat first {}, second {};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// The system's words for `err` as they read inside a sentence: "read-only file system".
std::string Reason(int err) {
  std::string text = std::strerror(err);
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

// 0 when this process may create files in folder `path`, else the errno value saying why
// not. Asked of the system (it knows read-only file systems, permissions and root), so
// nothing is written to find out.
int WriteRefusal(const std::string& path) {
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

std::string Files(std::size_t n) { return std::to_string(n) + (n == 1 ? " file" : " files"); }

std::string Folders(std::size_t n) { return std::to_string(n) + (n == 1 ? " folder" : " folders"); }

// The folder part of a path inside the source folder ("" for the top).
std::string_view FolderOf(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : name.substr(0, slash);
}

// Whether the folder `outer` holds the folder `inner` somewhere below it (not itself).
// Folders that cannot be resolved hold nothing: a missing destination holds no source.
bool HoldsFolder(const std::string& outer, const std::string& inner) {
  char outerPath[PATH_MAX];
  char innerPath[PATH_MAX];
  if (::realpath(outer.c_str(), outerPath) == nullptr || ::realpath(inner.c_str(), innerPath) == nullptr) return false;
  const std::string_view a = outerPath;
  const std::string_view b = innerPath;
  if (a == b) return false;
  if (a == "/") return true;
  return b.size() > a.size() && b.substr(0, a.size()) == a && b[a.size()] == '/';
}

// "a, b and c"; after kQuoted items, "and N more".
std::string Listed(const std::vector<std::string>& items) {
  std::string text;
  const std::size_t shown = std::min(items.size(), kQuoted);
  for (std::size_t i = 0; i < shown; ++i) {
    if (i > 0) text += i + 1 == shown && items.size() == shown ? " and " : ", ";
    text += items[i];
  }
  if (items.size() > shown) text += " and " + std::to_string(items.size() - shown) + " more";
  return text;
}

std::string Quote(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

bool IsServerPage(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string extension = Lower(name.substr(dot + 1));
  return std::find(std::begin(kServerPageExtensions), std::end(kServerPageExtensions), extension) !=
         std::end(kServerPageExtensions);
}

// The URI scheme `url` starts with (RFC 3986: a letter, then letters, digits, "+", "-"
// or ".", then ":"), or "" for a relative address ("page.html", "/a", "#top", "//host").
std::string_view Scheme(std::string_view url) {
  if (url.empty() || !std::isalpha(static_cast<unsigned char>(url[0]))) return {};
  for (std::size_t i = 1; i < url.size(); ++i) {
    const auto c = static_cast<unsigned char>(url[i]);
    if (c == ':') return url.substr(0, i);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return {};
  }
  return {};
}

// Why `url` cannot be written as a working link address, or "" when it can. The classic
// mode writes the address unquoted (href=URL), so a quote or an angle bracket breaks its
// markup; the clean mode quotes and escapes it, so only blanks and the scheme count there.
std::string UrlFault(std::string_view url, LinkingMode mode) {
  if (std::all_of(url.begin(), url.end(), IsSpaceOrTab)) return "empty";
  for (const char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    if (IsSpaceOrTab(c)) return "a blank";
    if (byte < 0x20 || byte == 0x7f) return "a control character";
    if (mode == LinkingMode::kClassic && (c == '"' || c == '\'')) return "a quote";
    if (mode == LinkingMode::kClassic && (c == '<' || c == '>')) return "an angle bracket";
  }
  const std::string scheme = Lower(Scheme(url));
  if (!scheme.empty() && std::find(std::begin(kLinkSchemes), std::end(kLinkSchemes), scheme) == std::end(kLinkSchemes)) {
    return "the scheme " + Quote(Scheme(url));
  }
  return {};
}

// The link markup the classic mode writes with `url`, without the keyword and "</a>".
std::string OpeningMarkup(std::string_view url, const ConversionOptions& options) {
  std::string markup;
  AppendLinkMarkup(markup, "", url, options);
  markup.resize(markup.size() - 4);
  return markup;
}

// Where `keyword`, found in the link markup, comes from: a fixed part of the markup
// ("\" href=\""), else the first URL whose link holds it.
std::string MarkupPlace(const ConversionJob& job, const std::string& keyword) {
  const ConversionOptions& options = job.options;
  const std::string_view parts[] = {"<a ", options.hideStatusLink ? kStatusAttribute : std::string_view(),
                                    options.openInNewWindow ? kTargetAttribute : std::string_view(), " href=", ">",
                                    "</a>"};
  for (const std::string_view part : parts) {
    if (part.find(keyword) != std::string_view::npos) return "the markup " + Quote(part);
  }
  for (const std::string& url : job.urls) {
    if (OpeningMarkup(url, options).find(keyword) != std::string::npos) return "the URL " + Quote(url);
  }
  return "the link markup";
}

// The findings about the files of the list: those that are not text, the server pages
// "Convert files to HTML" would rename, the sources and other files the outputs replace.
// The last two go to `replaced`, since they come after the findings about the lists.
void CheckFiles(const ConversionJob& job, std::vector<RunFinding>& findings, std::vector<RunFinding>& replaced) {
  std::vector<std::string> binary, wide, serverPages, markdownPages;
  std::vector<const std::string*> converted;
  for (const std::string& name : job.fileNames) {
    const FileSniff sniff = SniffFile(JoinPath(job.sourceFolder, name));
    if (sniff.kind == FileKind::kBinary) {
      binary.push_back(name + " (" + sniff.what + ")");
    } else if (!Converts(sniff.kind, job.options.mode)) {
      wide.push_back(name + " (" + sniff.what + ")");
    } else {
      converted.push_back(&name);
      // In the clean modes a Markdown file keeps its name (see OutputName).
      const bool keepsName = job.options.convertToHtml && OutputName(name, job.options) != OutputName(name, true);
      if (keepsName) markdownPages.push_back(name);
      if (job.options.convertToHtml && !keepsName && IsServerPage(name)) serverPages.push_back(name);
    }
  }
  if (!binary.empty() || !wide.empty()) {
    RunFinding finding{Kind::kNotText, "", {}, binary.size() + wide.size(), {}};
    if (!binary.empty()) {
      finding.message = Files(binary.size()) + (binary.size() == 1 ? " is" : " are") +
                        " not text and will be skipped: " + Listed(binary) + ".";
    }
    if (!wide.empty()) {
      if (!finding.message.empty()) finding.message += " ";
      finding.message += Files(wide.size()) + (wide.size() == 1 ? " is" : " are") +
                         " in a wide encoding, which this mode does not convert, and will be skipped: " + Listed(wide) + ".";
    }
    finding.names = binary;
    finding.names.insert(finding.names.end(), wide.begin(), wide.end());
    findings.push_back(finding);
  }
  if (!serverPages.empty()) {
    findings.push_back({Kind::kServerPages,
                        "\"Convert files to HTML\" will rename " + std::to_string(serverPages.size()) +
                            (serverPages.size() == 1 ? " server page" : " server pages") +
                            " to .html, where a web server sends the code instead of running it: " +
                            Listed(serverPages) + ". Turn the option off to keep their names.",
                        {}, serverPages.size(), serverPages});
  }

  if (!markdownPages.empty()) {
    findings.push_back({Kind::kMarkdownKeepsNames,
                        std::to_string(markdownPages.size()) +
                            (markdownPages.size() == 1 ? " Markdown file keeps its name" : " Markdown files keep their names") +
                            " (\"Convert files to HTML\" renames only pages): " + Listed(markdownPages) + ".",
                        {}, markdownPages.size(), markdownPages});
  }

  // Distinct output names, and which of them stand in the destination already.
  std::set<std::string> outputs;
  for (const std::string* name : converted) outputs.insert(OutputName(*name, job.options));
  const bool sameFolder = SameFolder(job.sourceFolder, job.destinationFolder);
  const std::set<std::string> sources(job.fileNames.begin(), job.fileNames.end());
  std::size_t replacedSources = 0;
  std::size_t replacedOthers = 0;
  std::set<std::string_view> replacedFolders;
  for (const std::string& output : outputs) {
    if (!Exists(JoinPath(job.destinationFolder, output))) continue;
    if (sameFolder && sources.count(output) > 0) {
      ++replacedSources;
    } else {
      ++replacedOthers;
      replacedFolders.insert(FolderOf(output));
    }
  }
  if (sameFolder) {
    RunFinding finding{Kind::kSameFolder, "The destination is the source folder: ", {}, replacedSources, {}};
    finding.message += replacedSources > 0
                           ? std::to_string(replacedSources) + " of the source files will be replaced by their converted copies."
                           : std::string("the converted files will be written among the sources.");
    replaced.push_back(finding);
  }
  if (replacedOthers > 0) {
    // A tree run says how far through the destination's tree they are spread.
    const std::string where = job.options.recursive && replacedOthers > 1
                                  ? " in " + Folders(replacedFolders.size()) + " of the destination"
                                  : " in the destination";
    replaced.push_back({Kind::kOutputsExist,
                        Files(replacedOthers) + where + " already " + (replacedOthers == 1 ? "exists" : "exist") +
                            " and will be replaced.",
                        {}, replacedOthers, {}});
  }
}

void CheckUrls(const ConversionJob& job, std::vector<RunFinding>& findings) {
  std::vector<std::string> faults;
  std::unordered_set<std::string_view> seen;
  RunFinding finding{Kind::kBadUrls, "", {}, 0, {}};
  for (const std::string& url : job.urls) {
    if (!seen.insert(url).second) continue;
    const std::string fault = UrlFault(url, job.options.mode);
    if (fault.empty()) continue;
    finding.names.push_back(url);
    faults.push_back(Quote(url) + " (" + fault + ")");
  }
  if (faults.empty()) return;
  finding.count = faults.size();
  finding.message = (faults.size() == 1 ? std::string("1 URL does not work as a link address: ")
                                        : std::to_string(faults.size()) + " URLs do not work as link addresses: ") +
                    Listed(faults) + ". Write blanks, quotes and angle brackets as %20, %22, %27, %3C and %3E; " +
                    "use http, https, mailto, ftp or a relative address.";
  findings.push_back(finding);
}

void CheckKeywords(const ConversionJob& job, std::vector<RunFinding>& findings) {
  std::vector<std::string> blankLines, padded;
  RunFinding finding{Kind::kBadKeywords, "", {}, 0, {}};
  for (std::size_t i = 0; i < job.keywords.size(); ++i) {
    const std::string& keyword = job.keywords[i];
    if (keyword.empty()) continue;  // links nothing
    if (std::all_of(keyword.begin(), keyword.end(), IsSpaceOrTab)) {
      blankLines.push_back(std::to_string(i + 1));
    } else if (IsSpaceOrTab(keyword.front()) || IsSpaceOrTab(keyword.back())) {
      padded.push_back(Quote(keyword));
    } else {
      continue;
    }
    finding.keywords.push_back(keyword);
  }
  if (finding.keywords.empty()) return;
  if (!blankLines.empty()) {
    finding.message = (blankLines.size() == 1 ? "Keyword line " + blankLines[0] + " is"
                                              : "Keyword lines " + Listed(blankLines) + " are") +
                      " only blanks and would link every blank of every page.";
  }
  if (!padded.empty()) {
    if (!finding.message.empty()) finding.message += " ";
    finding.message += (padded.size() == 1 ? "The keyword " + padded[0] + " begins or ends"
                                           : "The keywords " + Listed(padded) + " begin or end") +
                       " with a blank and will match only where that blank is too.";
  }
  finding.count = finding.keywords.size();
  findings.push_back(finding);
}

// Clean mode reads pages as UTF-8 text; a list in another encoding matches only pages
// written in that same encoding, byte for byte, and never under Unicode case rules.
// Classic mode takes every byte as it is, so there it is no mistake.
void CheckListEncodings(const ConversionJob& job, std::vector<RunFinding>& findings) {
  if (job.options.mode != LinkingMode::kClean) return;
  RunFinding finding{Kind::kListsNotUtf8, "", {}, 0, {}};
  for (const auto& [lines, name] : {std::pair(&job.keywords, "keyword"), std::pair(&job.urls, "URL")}) {
    const std::size_t line = FirstLineNotUtf8(*lines);
    if (line == 0) continue;
    if (!finding.message.empty()) finding.message += " ";
    finding.message += "Line " + std::to_string(line) + " of the " + name +
                       " list is the first that is not UTF-8 text; save the list as UTF-8.";
    finding.names.push_back(std::string(name) + " line " + std::to_string(line));
    ++finding.count;
  }
  if (finding.count > 0) findings.push_back(finding);
}

}  // namespace

std::vector<std::size_t> KeywordsInLinkMarkup(const ConversionJob& job) {
  // The markup around a link's text, once per URL; list lines hold no LF, so the parts
  // are joined with LF and a keyword found in the joined text lies inside one part.
  std::string markup = "</a>";
  const std::size_t urls = std::max<std::size_t>(job.urls.size(), 1);
  for (std::size_t u = 0; u < urls; ++u) {
    markup += '\n';
    markup += OpeningMarkup(job.urls.empty() ? std::string_view() : std::string_view(job.urls[u]), job.options);
  }
  // Every substring of the markup of a length some keyword has is looked up among the
  // keywords, which costs the markup's length times the distinct keyword lengths.
  std::unordered_set<std::string_view> keywords;
  std::set<std::size_t> lengths;
  for (std::size_t i = 1; i < job.keywords.size(); ++i) {
    const std::string& keyword = job.keywords[i];
    if (keyword.empty() || keyword.size() > markup.size()) continue;
    keywords.insert(keyword);
    lengths.insert(keyword.size());
  }
  std::unordered_set<std::string_view> found;
  const std::string_view text = markup;
  for (const std::size_t length : lengths) {
    for (std::size_t at = 0; at + length <= text.size(); ++at) {
      const std::string_view part = text.substr(at, length);
      if (keywords.count(part) > 0) found.insert(part);
    }
  }
  std::vector<std::size_t> positions;
  for (std::size_t i = 1; i < job.keywords.size(); ++i) {
    if (found.count(job.keywords[i]) > 0) positions.push_back(i);
  }
  return positions;
}

std::vector<RunFinding> CheckFolders(const std::string& source, const std::string& destination) {
  std::vector<RunFinding> findings;
  struct stat st {};
  if (source.empty()) {
    findings.push_back({Kind::kSourceMissing, "No source folder was chosen.", {}, 0, {}});
  } else if (::stat(source.c_str(), &st) != 0) {
    findings.push_back({Kind::kSourceMissing,
                        errno == ENOENT || errno == ENOTDIR
                            ? "Source folder does not exist: " + source
                            : "Source folder cannot be opened: " + source + " (" + Reason(errno) + ")",
                        {}, 0, {}});
  } else if (!S_ISDIR(st.st_mode)) {
    findings.push_back({Kind::kSourceNotFolder, "Source is not a folder: " + source, {}, 0, {}});
  } else if (::faccessat(AT_FDCWD, source.c_str(), R_OK | X_OK, AT_EACCESS) != 0) {
    findings.push_back(
        {Kind::kSourceMissing, "Source folder cannot be read: " + source + " (" + Reason(errno) + ")", {}, 0, {}});
  }

  if (destination.empty()) {
    findings.push_back({Kind::kDestinationNotWritable, "No destination folder was chosen.", {}, 0, {}});
  } else if (::stat(destination.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode)) {
      findings.push_back({Kind::kDestinationNotWritable, "Destination is not a folder: " + destination, {}, 0, {}});
    } else if (const int refusal = WriteRefusal(destination)) {
      findings.push_back({Kind::kDestinationNotWritable,
                          "Destination folder is not writable: " + destination + " (" + Reason(refusal) + ")", {}, 0,
                          {}});
    }
  } else if (errno != ENOENT && errno != ENOTDIR) {
    findings.push_back({Kind::kDestinationNotWritable,
                        "Destination folder cannot be used: " + destination + " (" + Reason(errno) + ")", {}, 0, {}});
  } else {
    // Missing: it can be created (with its missing parents) where the nearest folder
    // that exists on the way may be written; a file on the way (ENOTDIR) cannot be.
    std::string ancestor = destination;
    while (ancestor.size() > 1 && ancestor.back() == '/') ancestor.pop_back();
    int refusal = 0;
    while (true) {
      const std::size_t slash = ancestor.rfind('/');
      ancestor = slash == std::string::npos ? "." : slash == 0 ? "/" : ancestor.substr(0, slash);
      if (::stat(ancestor.c_str(), &st) == 0) {
        refusal = S_ISDIR(st.st_mode) ? WriteRefusal(ancestor) : ENOTDIR;
        break;
      }
      if ((errno != ENOENT && errno != ENOTDIR) || ancestor == "." || ancestor == "/") {
        refusal = errno;
        break;
      }
    }
    if (refusal != 0) {
      findings.push_back({Kind::kDestinationNotWritable,
                          "Destination folder does not exist and cannot be created: " + destination + " (" +
                              Reason(refusal) + ")",
                          {}, 0, {}});
    } else {
      findings.push_back({Kind::kDestinationMissing, "Destination folder does not exist: " + destination, {}, 0, {}});
    }
  }
  return findings;
}

std::vector<RunFinding> CheckBeforeRun(const ConversionJob& job, std::string_view filter,
                                       const SubfolderFiles& left) {
  std::vector<RunFinding> findings = CheckFolders(job.sourceFolder, job.destinationFolder);
  const auto anyStop = [&findings] {
    return std::any_of(findings.begin(), findings.end(), [](const RunFinding& f) { return f.Stops(); });
  };
  // The tree walk leaves out a destination inside the source, but one that holds the
  // source would receive outputs where the walk reads: "site/site/a.html" written over
  // "site/a.html" before or after it is read.
  if (!anyStop() && job.options.recursive && HoldsFolder(job.destinationFolder, job.sourceFolder)) {
    findings.push_back({Kind::kDestinationAboveSource,
                        "The destination folder holds the source folder: a run of its sub-folders would write "
                        "among the files it reads. Choose a destination outside " +
                            job.sourceFolder + ".",
                        {}, 0, {}});
  }
  if (job.options.linkPages && job.options.mode != LinkingMode::kClean) {
    findings.push_back({Kind::kPagesNeedCleanMode,
                        "Linking pages to each other needs the clean linking mode; the classic mode links only the "
                        "keyword list.",
                        {}, 0, {}});
  }
  const bool stops = anyStop();

  if (!stops && job.fileNames.empty()) {
    const std::string where = job.options.recursive ? job.sourceFolder + " or its sub-folders" : job.sourceFolder;
    RunFinding finding{Kind::kNoFiles, "No file in " + where + " matches the filter \"" + std::string(filter) +
                                           "\"; nothing will be converted.",
                       {}, 0, {}};
    if (filter.find(',') != std::string_view::npos) finding.message += " Masks are separated by \";\", not \",\".";
    findings.push_back(finding);
  }
  if (!stops && !job.options.recursive && left.files > 0) {
    std::vector<std::string> shown;
    for (const std::string& folder : left.folders) shown.push_back(folder + "/");
    findings.push_back({Kind::kSubfoldersLeft,
                        Files(left.files) + " in " + std::to_string(left.folders.size()) +
                            (left.folders.size() == 1 ? " sub-folder" : " sub-folders") +
                            (left.files == 1 ? " matches" : " match") +
                            " the filter but will not be converted: " + Listed(shown) +
                            ". Tick \"Include subfolders\" (Options...) or use --recursive to convert them too.",
                        {}, left.files, shown});
  }
  std::vector<RunFinding> replaced;
  if (!stops) CheckFiles(job, findings, replaced);

  // Taking links out needs no lists, and pages linked to each other need none of their own.
  const bool linking = job.options.mode != LinkingMode::kUnlink;
  const bool pagesOnly = job.options.linkPages && job.keywords.empty();
  if (linking) {
    CheckUrls(job, findings);
    CheckKeywords(job, findings);
    CheckListEncodings(job, findings);
  }
  if (linking && pagesOnly) {
    // The site's own names are the keywords.
  } else if (linking && job.keywords.empty()) {
    findings.push_back({Kind::kNoKeywords, "The keyword list is empty: the files will be copied without links.", {},
                        0, {}});
  } else if (linking && job.urls.empty()) {
    // The classic markup takes the empty address as it is; clean mode links nothing then.
    findings.push_back({Kind::kNoUrls,
                        job.options.mode == LinkingMode::kClassic
                            ? "The URL list is empty: every link will be written with an empty address (\"href=>\")."
                            : "The URL list is empty: nothing will be linked.",
                        {}, 0, {}});
  }
  findings.insert(findings.end(), replaced.begin(), replaced.end());

  if (job.options.mode == LinkingMode::kClassic) {
    RunFinding finding{Kind::kMarkupKeywords, "", {}, 0, {}};
    for (const std::size_t position : KeywordsInLinkMarkup(job)) {
      finding.keywords.push_back(job.keywords[position]);
      finding.names.push_back(MarkupPlace(job, job.keywords[position]));
    }
    if (!finding.keywords.empty()) {
      finding.count = finding.keywords.size();
      const std::string consequence = " and will be linked again inside every earlier link, multiplying the output.";
      if (finding.keywords.size() == 1) {
        finding.message = "The keyword " + Quote(finding.keywords[0]) + " occurs in the link markup (in " +
                          finding.names[0] + ")" + consequence;
      } else {
        std::vector<std::string> named;
        for (std::size_t i = 0; i < finding.keywords.size(); ++i) {
          named.push_back(Quote(finding.keywords[i]) + " (in " + finding.names[i] + ")");
        }
        finding.message = "The keywords " + Listed(named) + " occur in the link markup" + consequence;
      }
      findings.push_back(finding);
    }
  }
  return findings;
}

}  // namespace quillmere
