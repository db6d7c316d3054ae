/*
 * Turns each way of ending into an exit status, with a message on standard error when something
 * failed or was stopped. A report failure builds on the status already decided: 0 becomes 1, while
 * 1 or 130 stays.
 */
#include "ExitStatus.h"

#include <iostream>

#include "engine/EInOutError.h"

int CommandLineExit(const CLI::App& app, const CLI::Error& error) {
  // CLI11 raises help and version requests as errors too, so they are sorted out before anything
  // is printed as a mistake.
  if (dynamic_cast<const CLI::Success*>(&error) != nullptr) return app.exit(error);  // --help or --version
  std::cerr << "quillmere-cli: " << error.what() << "\n\n" << app.help();
  return kExitUsage;
}

int FolderRefusedExit(const std::string& why) {
  std::cerr << "quillmere-cli: " << why << std::endl;
  return kExitUsage;
}

int RunFailedExit(const std::exception& error, const std::string& doing, quillmere::RunSummary& summary) {
  // An EInOutError, or (rarely) a failure of the system such as no memory for a thread.
  const auto* inOut = dynamic_cast<const quillmere::EInOutError*>(&error);
  // An EInOutError that names no place falls back to `doing`, like any other exception; if that is
  // empty too, the message gets no parentheses.
  const std::string where = inOut && !inOut->Where().empty() ? inOut->Where() : doing;
  const std::string message = quillmere::WithFullStop(error.what()) + (where.empty() ? "" : " (" + where + ")");
  std::cerr << message << std::endl;
  summary.end = quillmere::RunSummary::End::kFailed;
  summary.failure = message;
  return kExitRunFailed;
}

int RunEndedExit(const quillmere::RunSummary& summary) {
  // Cancellation is decided first: a stopped run that also refused files gives 130, not 1.
  if (summary.end != quillmere::RunSummary::End::kCancelled) return summary.refused.empty() ? kExitDone : kExitRunFailed;
  std::cerr << "Cancelled: " << summary.files.size() << " of " << summary.fileCount << " files converted."
            << std::endl;
  return kExitCancelled;
}

int ReportFailedExit(int exitCode, const std::string& reportPath) {
  std::cerr << "quillmere-cli: cannot write report file " << reportPath << std::endl;
  return exitCode == kExitDone ? kExitRunFailed : exitCode;
}
