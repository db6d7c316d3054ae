#pragma once
// The commands of quillmere-cli, one function each. main() calls one once the command
// line is read, the folders are prepared and the output is open; it lists the source
// folder, does its work and says how it ended. What a command throws reaches main():
// EInOutError for a failed run, CLI::ValidationError for a plan that does not fit the
// files listed.

#include <stop_token>
#include <string>

#include "CommandLine.h"
#include "RunOutput.h"
#include "engine/ConversionJob.h"
#include "engine/RunSummary.h"

// What every command works with.
struct CommandRun {
  CommandLine& line;
  quillmere::ConversionJob& job;
  RunOutput& output;
  std::stop_token stop;
  quillmere::RunSummary& summary;  // filled as the run goes, so valid after a failure
  std::string& doing;              // what is being done, for an error that does not say it
};

// How a command ended: its exit status, and whether there is a run to report (not
// when a check refused to start it).
struct CommandEnd {
  int exitCode;
  bool report = true;
};

// A conversion in the job's mode (classic, clean, unlink), of the whole list or of a
// plan's shard.
CommandEnd Convert(CommandRun& run);
// A clean run's every considered occurrence written to the --suggest file; no output.
CommandEnd Suggest(CommandRun& run);
// Exactly the links the --apply file marks link, with its settings.
CommandEnd Apply(CommandRun& run);
// The plan of the run written to the --write-plan file; nothing is converted.
CommandEnd WritePlan(CommandRun& run);

// The function of `command`.
CommandEnd RunCommand(Command command, CommandRun& run);
