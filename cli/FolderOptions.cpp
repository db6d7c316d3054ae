#include "FolderOptions.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/RunChecks.h"

FolderOptions::FolderOptions(CLI::App& app) {
  app.add_flag("--create-destination", createDestination_, "create DEST_DIR when it does not exist");
}

std::string FolderOptions::Prepare(const std::string& source, const std::string& destination, bool dryRun) const {
  const std::vector<quillmere::RunFinding> findings = quillmere::CheckFolders(source, destination);
  // A folder that stops the run wins over a missing destination: creating one for a run
  // that cannot start would leave a folder behind for nothing.
  for (const quillmere::RunFinding& finding : findings) {
    if (finding.Stops()) return finding.message;
  }
  for (const quillmere::RunFinding& finding : findings) {
    if (finding.kind != quillmere::RunFinding::Kind::kDestinationMissing) continue;
    if (!createDestination_) return finding.message + " (--create-destination creates it)";
    if (dryRun) return finding.message + " (a dry run creates nothing)";
    std::error_code error;
    std::filesystem::create_directories(destination, error);
    if (error) return "Cannot create the destination folder " + destination + ": " + error.message();
  }
  return "";
}
