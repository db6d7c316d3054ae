/*
 * Converts a whole LinkSuggestions to a suggestion file's text and back, in memory or at a path.
 * Formatting groups the rows by file and hands each group to a SuggestionWriter; parsing passes
 * the text to the CSV or JSON parser. For a path, SuggestionFormatOf picks the format both when
 * writing and when reading, so a file renamed to another extension is read as the other format.
 */
#include "engine/review/SuggestionFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "engine/EInOutError.h"
#include "engine/review/SuggestionCsv.h"
#include "engine/review/SuggestionJson.h"
#include "engine/review/SuggestionWriter.h"
#include "engine/run/OutputFile.h"

namespace quillmere {

std::string FormatSuggestions(const LinkSuggestions& suggestions, SuggestionFormat format) {
  std::ostringstream out;
  SuggestionWriter writer(out, format, suggestions);
  // Rows go with their files, in the order of the files; rows of a file the list does
  // not name (an edited set) come after, with no hash of their own.
  std::unordered_map<std::string_view, std::vector<std::size_t>> byFile;
  // The keys view the names inside `suggestions`, and the indices are added in rising order, so
  // the rows of one file keep their order.
  for (std::size_t i = 0; i < suggestions.rows.size(); ++i) byFile[suggestions.rows[i].file].push_back(i);
  std::vector<Suggestion> rows;
  auto add = [&](const SuggestedFile& file) {
    rows.clear();
    const auto found = byFile.find(file.name);
    if (found != byFile.end()) {
      for (const std::size_t i : found->second) rows.push_back(suggestions.rows[i]);
      // Whatever is left after the listed files belongs to files not in the list; a name listed
      // twice gets its rows the first time only.
      byFile.erase(found);
    }
    writer.AddFile(file, rows);
  };
  for (const SuggestedFile& file : suggestions.files) add(file);
  std::vector<std::string> rest;
  for (const auto& [name, indices] : byFile) rest.emplace_back(name);
  // The map's order is unspecified; sorting gives the same suggestions the same text each time.
  std::sort(rest.begin(), rest.end());
  for (const std::string& name : rest) add({name, {}});
  writer.Finish();
  return out.str();
}

void WriteSuggestions(const LinkSuggestions& suggestions, const std::string& path) {
  // The text is complete before the output is opened, so an error in formatting leaves the path
  // alone.
  const std::string text = FormatSuggestions(suggestions, SuggestionFormatOf(path));
  OutputFile output(path);
  output.Write(text);
  output.Commit();
}

LinkSuggestions ParseSuggestions(std::string_view text, SuggestionFormat format, bool linksOnly) {
  return format == SuggestionFormat::kJson ? ParseSuggestionsJson(text, linksOnly) : ParseSuggestionsCsv(text, linksOnly);
}

LinkSuggestions ReadSuggestions(const std::string& path, bool linksOnly) {
  // Mapped rather than read: a run's suggestions can take hundreds of megabytes.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) RaiseInOutError(errno, path, "reading");
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    // Saved first, since close may change errno.
    const int err = errno;
    ::close(fd);
    RaiseInOutError(err, path, "reading");
  }
  const auto size = static_cast<std::size_t>(st.st_size);
  // mmap refuses a length of 0, so an empty file is passed to the parser as empty text without a
  // mapping.
  void* mapped = size == 0 ? nullptr : ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  const int err = errno;
  ::close(fd);
  if (mapped == MAP_FAILED) RaiseInOutError(err, path, "reading");
  // Unmaps on return and on a throw alike; the result holds its own strings by then.
  struct Unmap {
    void* at;
    std::size_t size;
    ~Unmap() {
      if (at != nullptr) ::munmap(at, size);
    }
  } unmap{mapped, size};
  try {
    return ParseSuggestions(std::string_view(static_cast<const char*>(mapped), size), SuggestionFormatOf(path),
                            linksOnly);
  } catch (const EInOutError& error) {
    throw EInOutError(error.ErrorCode(), path + ": " + error.what());
  }
}

}  // namespace quillmere
