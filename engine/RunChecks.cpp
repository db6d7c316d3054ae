#include "engine/RunChecks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include <algorithm>
#include <set>
#include <string_view>
#include <unordered_set>

#include "engine/base/FilePath.h"
#include "engine/keywords/LinkMarkup.h"
#include "engine/run/OutputName.h"

namespace quillmere {
namespace {

// How many keywords a finding quotes before "and N more".
constexpr std::size_t kQuotedKeywords = 5;

bool SameFolder(const std::string& a, const std::string& b) {
  struct stat first {}, second {};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

std::string Files(std::size_t n) { return std::to_string(n) + (n == 1 ? " file" : " files"); }

std::string Quoted(const std::vector<std::string>& keywords) {
  std::string text;
  for (std::size_t i = 0; i < keywords.size() && i < kQuotedKeywords; ++i) {
    if (i > 0) text += ", ";
    text += "\"" + keywords[i] + "\"";
  }
  if (keywords.size() > kQuotedKeywords) text += " and " + std::to_string(keywords.size() - kQuotedKeywords) + " more";
  return text;
}

}  // namespace

bool RunFinding::Stops() const {
  return kind == Kind::kSourceMissing || kind == Kind::kSourceNotFolder || kind == Kind::kDestinationNotWritable;
}

std::vector<RunFinding> CheckFolders(const std::string& source, const std::string& destination) {
  std::vector<RunFinding> findings;
  struct stat st {};
  if (::stat(source.c_str(), &st) != 0) {
    findings.push_back({RunFinding::Kind::kSourceMissing, "Source folder does not exist: " + source, {}, 0});
  } else if (!S_ISDIR(st.st_mode)) {
    findings.push_back({RunFinding::Kind::kSourceNotFolder, "Source is not a folder: " + source, {}, 0});
  }
  if (::stat(destination.c_str(), &st) != 0) {
    findings.push_back(
        {RunFinding::Kind::kDestinationMissing, "Destination folder does not exist: " + destination, {}, 0});
  } else if (!S_ISDIR(st.st_mode) || ::access(destination.c_str(), W_OK | X_OK) != 0) {
    const int err = S_ISDIR(st.st_mode) ? errno : ENOTDIR;
    std::string reason = std::strerror(err);
    if (!reason.empty()) reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
    findings.push_back({RunFinding::Kind::kDestinationNotWritable,
                        "Destination folder is not writable: " + destination + " (" + reason + ")", {}, 0});
  }
  return findings;
}

std::vector<std::size_t> KeywordsInLinkMarkup(const ConversionJob& job) {
  // The markup around a link's text, once per URL; list lines hold no LF, so the parts
  // are joined with LF and a keyword found in the joined text lies inside one part.
  std::string markup = "</a>";
  const std::size_t urls = std::max<std::size_t>(job.urls.size(), 1);
  for (std::size_t u = 0; u < urls; ++u) {
    markup += '\n';
    AppendLinkMarkup(markup, "", job.urls.empty() ? std::string_view() : std::string_view(job.urls[u]), job.options);
    markup.resize(markup.size() - 4);  // without the "</a>" of the empty keyword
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

std::vector<RunFinding> CheckBeforeRun(const ConversionJob& job, std::string_view filter) {
  std::vector<RunFinding> findings;
  if (job.fileNames.empty()) {
    RunFinding finding{RunFinding::Kind::kNoFiles, "No file in " + job.sourceFolder + " matches the filter \"" +
                                                       std::string(filter) + "\"; nothing will be converted.",
                       {}, 0};
    if (filter.find(',') != std::string_view::npos) finding.message += " Masks are separated by \";\", not \",\".";
    findings.push_back(finding);
  }
  // Taking links out needs no lists.
  const bool linking = job.options.mode != LinkingMode::kUnlink;
  if (linking && job.keywords.empty()) {
    findings.push_back({RunFinding::Kind::kNoKeywords,
                        "The keyword list is empty: the files will be copied without links.", {}, 0});
  } else if (linking && job.urls.empty()) {
    // The classic markup takes the empty address as it is; clean mode links nothing then.
    findings.push_back({RunFinding::Kind::kNoUrls,
                        job.options.mode == LinkingMode::kClassic
                            ? "The URL list is empty: every link will be written with an empty address (\"href=>\")."
                            : "The URL list is empty: nothing will be linked.",
                        {}, 0});
  }

  // Distinct output names, and which of them stand in the destination already.
  std::set<std::string> outputs;
  for (const std::string& name : job.fileNames) outputs.insert(OutputName(name, job.options.convertToHtml));
  const bool sameFolder = SameFolder(job.sourceFolder, job.destinationFolder);
  const std::set<std::string> sources(job.fileNames.begin(), job.fileNames.end());
  std::size_t replacedSources = 0;
  std::size_t replacedOthers = 0;
  for (const std::string& output : outputs) {
    if (!Exists(JoinPath(job.destinationFolder, output))) continue;
    if (sameFolder && sources.count(output) > 0) {
      ++replacedSources;
    } else {
      ++replacedOthers;
    }
  }
  if (sameFolder) {
    RunFinding finding{RunFinding::Kind::kSameFolder, "The destination is the source folder: ", {}, replacedSources};
    finding.message += replacedSources > 0
                           ? std::to_string(replacedSources) + " of the source files will be replaced by their converted copies."
                           : std::string("the converted files will be written among the sources.");
    findings.push_back(finding);
  }
  if (replacedOthers > 0) {
    findings.push_back({RunFinding::Kind::kOutputsExist,
                        Files(replacedOthers) + " in the destination already " + (replacedOthers == 1 ? "exists" : "exist") +
                            " and will be replaced.",
                        {}, replacedOthers});
  }

  if (job.options.mode == LinkingMode::kClassic) {
    RunFinding finding{RunFinding::Kind::kMarkupKeywords, "", {}, 0};
    for (const std::size_t position : KeywordsInLinkMarkup(job)) finding.keywords.push_back(job.keywords[position]);
    if (!finding.keywords.empty()) {
      finding.count = finding.keywords.size();
      finding.message = (finding.keywords.size() == 1 ? "The keyword " : "The keywords ") + Quoted(finding.keywords) +
                        (finding.keywords.size() == 1 ? " occurs" : " occur") +
                        " in the link markup and will be linked again inside every earlier link, multiplying the output.";
      findings.push_back(finding);
    }
  }
  return findings;
}

}  // namespace quillmere
