#include "engine/SuggestionFile.h"

#include <cerrno>

#include "engine/EInOutError.h"

namespace quillmere {

struct SuggestionWriter::State {};

SuggestionFormat SuggestionFormatOf(std::string_view path) {
  if (path.size() < 5) return SuggestionFormat::kCsv;
  std::string tail(path.substr(path.size() - 5));
  for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return tail == ".json" ? SuggestionFormat::kJson : SuggestionFormat::kCsv;
}

std::string FormatSuggestions(const LinkSuggestions&, SuggestionFormat) {
  throw EInOutError(ENOSYS, "Suggestion files are not written yet");
}

void WriteSuggestions(const LinkSuggestions&, const std::string&) {
  throw EInOutError(ENOSYS, "Suggestion files are not written yet");
}

LinkSuggestions ParseSuggestions(std::string_view, SuggestionFormat) {
  throw EInOutError(ENOSYS, "Suggestion files are not read yet");
}

LinkSuggestions ReadSuggestions(const std::string&) { throw EInOutError(ENOSYS, "Suggestion files are not read yet"); }

SuggestionWriter::SuggestionWriter(std::ostream&, SuggestionFormat, const LinkSuggestions&) {}
SuggestionWriter::~SuggestionWriter() = default;
void SuggestionWriter::AddFile(const SuggestedFile&, std::span<const Suggestion>) {}
void SuggestionWriter::Finish() {}

}  // namespace quillmere
