#include "engine/review/SuggestionWriter.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/EInOutError.h"
#include "engine/review/SuggestionCsv.h"
#include "engine/review/SuggestionJson.h"
#include "engine/run/OutputFile.h"

namespace quillmere {

struct SuggestionWriter::State {
  // What is written goes out in pieces of this size: small enough to stay in the
  // processor's cache until the system copies it out, large enough for few calls.
  static constexpr std::size_t kPiece = 1u << 17;

  std::ostream* out = nullptr;
  std::optional<OutputFile> file;  // when writing to a path
  SuggestionFormat format = SuggestionFormat::kCsv;
  std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(kPiece);
  std::size_t used = 0;
  bool firstRow = true;
  std::vector<std::string> files;  // JSON: each file's entry, written after the rows
  // The cells of the lines of the first rows written or prepared, which are those of
  // every row of a run; made once, whichever thread comes first.
  std::once_flag linesMade;
  std::optional<SuggestionCsvLines> lines;

  // The cells of the lines of `rows`, if they are those made.
  const SuggestionCsvLines* LinesOf(const SuggestedRows& rows) {
    std::call_once(linesMade, [&] { lines.emplace(rows); });
    return lines->Of(rows) ? &*lines : nullptr;
  }

  void Put(std::string_view text) {
    if (used + text.size() > kPiece) {
      Flush();
      if (text.size() > kPiece) {
        Out(text);
        return;
      }
    }
    std::memcpy(buffer.get() + used, text.data(), text.size());
    used += text.size();
  }
  // Room for `size` bytes at the end of the buffer, if a piece holds that many.
  char* Room(std::size_t size) {
    if (used + size > kPiece) Flush();
    return size <= kPiece ? buffer.get() + used : nullptr;
  }
  void PutJson(const Suggestion& row) {
    Put(firstRow ? "\n" : ",\n");
    firstRow = false;
    Put(SuggestionJsonRow(row));
  }
  void Flush() {
    Out(std::string_view(buffer.get(), used));
    used = 0;
  }
  void Out(std::string_view bytes) {
    if (file) {
      file->Write(bytes);
    } else {
      out->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
  }

  void Begin(const LinkSuggestions& settings) {
    Put(format == SuggestionFormat::kCsv ? SuggestionCsvHead(settings) : SuggestionJsonHead(settings));
  }
};

SuggestionWriter::SuggestionWriter(std::ostream& out, SuggestionFormat format, const LinkSuggestions& settings)
    : state_(std::make_unique<State>()) {
  state_->out = &out;
  state_->format = format;
  state_->Begin(settings);
}

SuggestionWriter::SuggestionWriter(const std::string& path, const LinkSuggestions& settings)
    : state_(std::make_unique<State>()) {
  state_->file.emplace(path);
  state_->format = SuggestionFormatOf(path);
  state_->Begin(settings);
}

SuggestionWriter::~SuggestionWriter() = default;

void SuggestionWriter::AddFile(const SuggestedFile& file, std::span<const Suggestion> rows) {
  State& state = *state_;
  if (state.format == SuggestionFormat::kCsv) {
    std::string line;
    for (const Suggestion& row : rows) {
      line.clear();
      AppendSuggestionCsv(line, row, file.hash);
      state.Put(line);
    }
    return;
  }
  if (!file.hash.empty()) state.files.push_back(SuggestionJsonFile(file));
  for (const Suggestion& row : rows) state.PutJson(row);
}

void SuggestionWriter::Prepare(const SuggestedFile& file, SuggestedRows& rows) const {
  if (state_->format != SuggestionFormat::kCsv || rows.Empty()) return;
  const SuggestionCsvRows csv(file, rows, state_->LinesOf(rows));
  std::size_t room = 0;
  for (const SuggestedRows::Row& row : rows.Rows()) room += csv.Room(row);
  // A huge page's rows are left to AddFile, which writes them a piece at a time, so that
  // no file's suggestions are held twice over in memory.
  constexpr std::size_t kPreparedLimit = std::size_t{32} << 20;
  if (room > kPreparedLimit) return;
  auto bytes = std::make_unique_for_overwrite<char[]>(room);
  char* at = bytes.get();
  for (const SuggestedRows::Row& row : rows.Rows()) at = csv.Write(row, at);
  const auto size = static_cast<std::size_t>(at - bytes.get());
  rows.SetPrepared(std::move(bytes), size);
}

void SuggestionWriter::AddFile(const SuggestedFile& file, const SuggestedRows& rows) {
  State& state = *state_;
  if (state.format == SuggestionFormat::kJson) {
    // JSON goes through its library, a row at a time.
    AddFile(file, std::span<const Suggestion>());
    for (std::size_t i = 0; i < rows.Size(); ++i) state.PutJson(rows.At(i));
    return;
  }
  if (!rows.Prepared().empty()) {
    state.Put(rows.Prepared());
    return;
  }
  const SuggestionCsvRows csv(file, rows, state.LinesOf(rows));
  for (std::size_t i = 0; i < rows.Size(); ++i) {
    const SuggestedRows::Row& row = rows.Rows()[i];
    char* at = state.Room(csv.Room(row));
    if (at == nullptr) {
      // A row longer than a piece (a keyword of many kilobytes): the way of a Suggestion.
      const Suggestion whole = rows.At(i);
      AddFile(file, std::span(&whole, 1));
      continue;
    }
    state.used += static_cast<std::size_t>(csv.Write(row, at) - at);
  }
}

void SuggestionWriter::Finish() {
  State& state = *state_;
  if (state.format == SuggestionFormat::kJson) {
    std::string files = "\n],\n\"files\": [";
    for (std::size_t i = 0; i < state.files.size(); ++i) files += (i > 0 ? ",\n" : "\n") + state.files[i];
    files += "\n]}\n";
    state.Put(files);
  }
  state.Flush();
  if (state.file) {
    state.file->Commit();
  } else if (!state.out->flush()) {
    throw EInOutError(EIO, "The suggestions could not be written");
  }
}

}  // namespace quillmere
