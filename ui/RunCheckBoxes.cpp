#include "RunCheckBoxes.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "MessageBoxes.h"
#include "engine/EInOutError.h"
#include "sources/SourceTree.h"

namespace {

using quillmere::RunFinding;

bool IsFolderFinding(const RunFinding& finding) {
  switch (finding.kind) {
    case RunFinding::Kind::kSourceMissing:
    case RunFinding::Kind::kSourceNotFolder:
    case RunFinding::Kind::kDestinationMissing:
    case RunFinding::Kind::kDestinationNotWritable:
      return true;
    default:
      return false;
  }
}

// What a run does as it should, said only beside a question asked for something else.
bool IsNote(const RunFinding& finding) { return finding.kind == RunFinding::Kind::kMarkdownKeepsNames; }

QString Advice(const std::vector<RunFinding>& findings) {
  for (const RunFinding& finding : findings) {
    if (finding.kind == RunFinding::Kind::kMarkupKeywords) {
      return QStringLiteral(
          "The clean linking mode (\"Options...\") links only the text a reader sees and never inside a link.");
    }
  }
  return {};
}

// Makes the destination and the folders it lies in; a refusal is the run's kind of
// failure, shown by the caller's top level.
void CreateFolder(const std::string& path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  if (error) quillmere::RaiseInOutError(error.value(), path, "creating");
}

}  // namespace

RunQuestion QuestionFor(const std::vector<RunFinding>& findings) {
  QString text = QStringLiteral("Before this conversion:\n");
  for (const RunFinding& finding : findings) text += QStringLiteral("\n\u2022 ") + QString::fromStdString(finding.message);
  text += QStringLiteral("\n\nConvert anyway?");
  return {text, Advice(findings)};
}

bool ClearedToRun(const quillmere::ConversionJob& job, const std::string& filter) {
  // The folders first: they decide whether anything can be written at all. The full
  // checks may name them again; each cause is shown once.
  const std::vector<RunFinding> folders = quillmere::CheckFolders(job.sourceFolder, job.destinationFolder);
  // A run without sub-folders is told what they hold; a source that cannot be read
  // holds nothing to tell (the folder findings say why).
  quillmere::SubfolderFiles left;
  if (!job.options.recursive && !std::any_of(folders.begin(), folders.end(), [](const RunFinding& f) { return f.Stops(); })) {
    left = quillmere::CountLeftInSubfolders(job.sourceFolder, quillmere::TreeRulesOf(job, filter));
  }
  std::vector<RunFinding> others = quillmere::CheckBeforeRun(job, filter, left);
  others.erase(std::remove_if(others.begin(), others.end(), IsFolderFinding), others.end());

  QString stops;
  for (const RunFinding& finding : folders) {
    if (!finding.Stops()) continue;
    if (!stops.isEmpty()) stops += QLatin1Char('\n');
    stops += QString::fromStdString(finding.message);
  }
  // Settings that cannot work together stop the run the same way.
  for (auto it = others.begin(); it != others.end();) {
    if (!it->Stops()) {
      ++it;
      continue;
    }
    if (!stops.isEmpty()) stops += QLatin1Char('\n');
    stops += QString::fromStdString(it->message);
    it = others.erase(it);
  }
  if (!stops.isEmpty()) {
    ShowErrorBox(stops.toStdString(), QStringLiteral("Nothing was converted."), {});
    return false;
  }
  // Nothing to convert needs no decision, and no folder should be made for it.
  for (const RunFinding& finding : others) {
    if (finding.kind == RunFinding::Kind::kNoFiles) {
      ShowMessageBox(QString::fromStdString(finding.message));
      return false;
    }
  }
  for (const RunFinding& finding : folders) {
    if (finding.kind != RunFinding::Kind::kDestinationMissing) continue;
    if (!AskYesNoBox(QString::fromStdString(finding.message) + QStringLiteral("\n\nCreate it?"), {})) return false;
    CreateFolder(job.destinationFolder);
  }
  if (!std::all_of(others.begin(), others.end(), IsNote)) {
    const RunQuestion question = QuestionFor(others);
    if (!AskYesNoBox(question.text, question.advice)) return false;
  }
  return true;
}
