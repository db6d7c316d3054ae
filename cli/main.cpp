// quillmere-cli: one conversion run without a window, for scripts, batches and
// benchmarks. It builds the same source file list and job as the window and calls the
// same run. main() reads the command line, picks the command, runs it and maps how it
// ended to the exit status; the commands are in RunCommand.h.

#include <CLI/CLI.hpp>

#include <clocale>
#include <exception>
#include <stop_token>
#include <string>

#include "CancelOnSignals.h"
#include "CommandLine.h"
#include "ExitStatus.h"
#include "RunCommand.h"
#include "RunOutput.h"
#include "Usage.h"
#include "engine/ConversionJob.h"
#include "engine/RunSummary.h"

int main(int argc, char** argv) {
  // Names sort by the user's locale, as in the window.
  std::setlocale(LC_ALL, "");

  CLI::App app{"", "quillmere-cli"};
  UseFixedUsage(app);
  CommandLine line(app);
  app.set_version_flag("--version", std::string("quillmere-cli ") + QUILLMERE_VERSION);

  // Parse: a mistake on the command line converts nothing.
  quillmere::ConversionJob job;
  Command command = Command::kConvert;
  std::stop_token stop;
  RunOutput output(line.outputOptions);
  try {
    app.parse(argc, argv);
    command = line.Read(job);
    // A folder the run cannot use ends it here, before the report or any output is
    // written.
    const std::string refused = line.PrepareFolders();
    if (!refused.empty()) return FolderRefusedExit(refused);
    // From here on, Ctrl-C asks the run to stop; no thread has started yet.
    stop = CancelOnSignals();
    output.Open(job);
  } catch (const CLI::Error& e) {
    return CommandLineExit(app, e);
  }

  quillmere::RunSummary summary;
  std::string doing;
  CommandRun run{line, job, output, stop, summary, doing};
  CommandEnd end{kExitDone};
  try {
    end = RunCommand(command, run);
  } catch (const CLI::ValidationError& e) {
    // A plan that does not fit the run, found once the files are listed.
    return CommandLineExit(app, e);
  } catch (const std::exception& e) {
    output.ClearProgress();
    end.exitCode = RunFailedExit(e, doing, summary);
  }
  if (!end.report) return end.exitCode;

  // Report what the run did, whichever way it ended.
  return output.Finish(job, summary) ? end.exitCode : ReportFailedExit(end.exitCode, line.outputOptions.ReportPath());
}
