/*
 * Points links at the new names of files that the run renames, changing only the last name in an
 * address and keeping its folders, query and fragment as written. The constructor collects the
 * names that change. Rewrite cuts off the query and fragment, then finds the source by bare name
 * or, in a recursive run, by resolving the path from the page's folder. Both ways end in Renamed,
 * and an empty result means there is no new address to write.
 */
#include "engine/clean/RenamedAddresses.h"

#include <cctype>
#include <vector>

#include "engine/run/OutputName.h"

namespace quillmere {
namespace {

// Decodes once, so "%2520" gives "%20". A "%" without two hex digits after it is copied as it
// stands, which also keeps std::stoi from throwing.
std::string PercentDecoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string_view Trimmed(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\n\f\r";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace

RenamedAddresses::RenamedAddresses(const ConversionJob& job) : tree_(job.options.recursive) {
  // Leaves the map empty, so that Rewrite returns at once for every address.
  if (!job.options.convertToHtml) return;
  const std::vector<std::string>& names = job.runFileNames.empty() ? job.fileNames : job.runFileNames;
  for (const std::string& name : names) {
    std::string output = OutputName(name, job.options);
    if (output != name) renamed_.emplace(name, std::move(output));
  }
}

// True when relative addresses still resolve from the page's own folder; any other base, even one
// naming that same folder in full, counts as leading elsewhere.
bool RenamedAddresses::BaseKeepsFolder(std::string_view baseHref) {
  const std::string_view base = Trimmed(baseHref);
  return base.empty() || base == "." || base == "./";
}

std::optional<std::string> RenamedAddresses::Rewrite(std::string_view address, std::string_view pageOutput) const {
  if (renamed_.empty()) return std::nullopt;
  // "a.txt?x#y" splits into "a.txt" and "?x#y"; only the path is matched against file names.
  const std::size_t cut = address.find_first_of("?#");
  const std::string_view path = address.substr(0, cut);
  const std::string_view rest = cut == std::string_view::npos ? std::string_view() : address.substr(cut);
  return tree_ ? RewritePath(path, rest, pageOutput) : RewriteBareName(path, rest);
}

std::optional<std::string> RenamedAddresses::Renamed(const std::string& source, std::string_view written,
                                                     std::string_view rest) const {
  const auto found = renamed_.find(source);
  if (found == renamed_.end()) return std::nullopt;
  // The written name is cut as the file's name was, so its escapes stay as written.
  const std::size_t slash = written.rfind('/');
  const std::size_t lastStart = slash == std::string_view::npos ? 0 : slash + 1;
  const std::string_view last = written.substr(lastStart);
  // Cut at the first dot: "my%20notes.old.txt" becomes "my%20notes.html".
  std::string newLast(last.substr(0, last.find('.')));
  newLast += ".html";
  const std::string& output = found->second;
  const std::size_t outputSlash = output.rfind('/');
  // The guess must decode to the output's real last name, or the link would lead to a file the run
  // did not write. An escaped dot fails here: "a%2Etxt" has no "." to cut at and gives
  // "a%2Etxt.html".
  if (PercentDecoded(newLast) != output.substr(outputSlash == std::string::npos ? 0 : outputSlash + 1)) {
    return std::nullopt;
  }
  std::string address(written.substr(0, lastStart));
  address += newLast;
  address += rest;
  return address;
}

std::optional<std::string> RenamedAddresses::RewriteBareName(std::string_view path, std::string_view rest) const {
  const std::size_t start = path.substr(0, 2) == "./" ? 2 : 0;
  const std::string_view name = path.substr(start);
  // A slash would mean another folder and a colon a scheme, neither of which a bare name can
  // match.
  if (name.empty() || name.find_first_of("/:\\") != std::string_view::npos) return std::nullopt;
  return Renamed(PercentDecoded(name), path, rest);
}

std::optional<std::string> RenamedAddresses::RewritePath(std::string_view path, std::string_view rest,
                                                         std::string_view pageOutput) const {
  // An empty path, as in "#top", names no other file, and the front() calls below need a
  // character. "//" starts a host name.
  if (path.empty() || path.find('\\') != std::string_view::npos || path.substr(0, 2) == "//") return std::nullopt;
  // A scheme ("https:", "mailto:") stands before the first "/": such an address leaves
  // the site.
  if (path.substr(0, path.find('/')).find(':') != std::string_view::npos) return std::nullopt;

  // Works as a stack of folders: from "docs/guide/index.html", "../img/a.txt" starts with docs and
  // guide, drops guide, and ends as "docs/img/a.txt".
  std::vector<std::string> parts;
  if (path.front() != '/') {
    // Relative to the page's own folder.
    const std::size_t slash = pageOutput.rfind('/');
    std::string_view folder = slash == std::string_view::npos ? std::string_view() : pageOutput.substr(0, slash);
    while (!folder.empty()) {
      const std::size_t next = folder.find('/');
      parts.emplace_back(folder.substr(0, next));
      folder = next == std::string_view::npos ? std::string_view() : folder.substr(next + 1);
    }
  }
  // An address starting with "/" counts from the site's root, so parts is still empty here.
  std::string_view left = path.front() == '/' ? path.substr(1) : path;
  while (true) {
    const std::size_t next = left.find('/');
    const std::string_view part = left.substr(0, next);
    const bool last = next == std::string_view::npos;
    if (part.empty()) return std::nullopt;  // "a//b", or a folder's address ending in "/"
    const std::string decoded = PercentDecoded(part);
    // A decoded "%2F" would pass for a folder boundary once the parts are joined, and so match the
    // wrong file.
    if (decoded.find('/') != std::string::npos || decoded.find('\0') != std::string::npos) return std::nullopt;
    if (decoded == "..") {
      if (parts.empty() || last) return std::nullopt;  // above the site's root, or a folder
      parts.pop_back();
    } else if (decoded == ".") {
      if (last) return std::nullopt;
    } else {
      parts.push_back(decoded);
    }
    if (last) break;
    left = left.substr(next + 1);
  }
  std::string source;
  for (const std::string& part : parts) {
    if (!source.empty()) source += '/';
    source += part;
  }
  // Looks up the resolved source but passes the path as written, so any "../" and escapes survive
  // in the new address.
  return Renamed(source, path, rest);
}

}  // namespace quillmere
