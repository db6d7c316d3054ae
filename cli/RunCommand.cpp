#include "RunCommand.h"

#include <optional>

#include "ExitStatus.h"
#include "engine/ConversionRun.h"
#include "engine/review/ReviewRun.h"
#include "engine/RunChecks.h"

namespace {

// The files of the source folder into the job; with --plan, the job becomes its shard.
void ListFiles(CommandRun& run) {
  run.line.jobOptions.ListFiles(run.job, run.doing);
  run.line.plan.Apply(run.job);
}

// The mistakes a user would want to hear about, said as warnings: scripts rely on the
// run going on. Only a folder that changed since it was prepared stops it, and then
// this is how the command ends.
std::optional<CommandEnd> Check(CommandRun& run) {
  const JobOptions& options = run.line.jobOptions;
  for (const quillmere::RunFinding& finding :
       quillmere::CheckBeforeRun(run.job, options.Filter(), options.LeftInSubfolders(run.job))) {
    if (finding.Stops()) return CommandEnd{FolderRefusedExit(finding.message), false};
    run.output.ShowWarning(finding.message);
  }
  return std::nullopt;
}

CommandEnd Ended(CommandRun& run) {
  run.output.RunEnded(run.summary);
  return {RunEndedExit(run.summary)};
}

}  // namespace

CommandEnd Convert(CommandRun& run) {
  ListFiles(run);
  if (const std::optional<CommandEnd> refused = Check(run)) return *refused;
  quillmere::ConversionRun(run.job, run.output, run.output.Control(run.stop), run.summary);
  return Ended(run);
}

CommandEnd Suggest(CommandRun& run) {
  ListFiles(run);
  if (const std::optional<CommandEnd> refused = Check(run)) return *refused;
  // The file's first line names the seed and the batch, so both are fixed now.
  quillmere::FixSeedAndBatch(run.job);
  run.output.Suggested(quillmere::SuggestLinksToFile(run.job, run.line.jobOptions.Filter(),
                                                     run.line.review.SuggestPath(), run.output,
                                                     run.output.Control(run.stop), run.summary));
  return Ended(run);
}

CommandEnd Apply(CommandRun& run) {
  ListFiles(run);
  if (const std::optional<CommandEnd> refused = Check(run)) return *refused;
  quillmere::ApplySuggestions(run.line.review.Applied(), run.job, run.output, run.output.Control(run.stop),
                              run.summary);
  return Ended(run);
}

CommandEnd WritePlan(CommandRun& run) {
  ListFiles(run);
  run.line.plan.Write(run.job);
  return {kExitDone};
}

CommandEnd RunCommand(Command command, CommandRun& run) {
  switch (command) {
    case Command::kSuggest:
      return Suggest(run);
    case Command::kApply:
      return Apply(run);
    case Command::kWritePlan:
      return WritePlan(run);
    case Command::kConvert:
      break;
  }
  return Convert(run);
}
