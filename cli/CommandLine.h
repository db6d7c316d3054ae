#pragma once
// The whole command line of quillmere-cli: every option group declared once, in the
// order CLI11 checks them (which decides which of several mistakes is reported), read
// into the job once parsed, and the command it asks for.

#include <CLI/CLI.hpp>

#include <string>

#include "FolderOptions.h"
#include "JobOptions.h"
#include "LinkingModeOptions.h"
#include "MatcherCacheOption.h"
#include "PlanOptions.h"
#include "ReviewOptions.h"
#include "RunOutputOptions.h"
#include "TreeOptions.h"
#include "engine/ConversionJob.h"

// What a command line asks for; each has its function in RunCommand.h.
enum class Command {
  kConvert,    // a run in the mode given (classic, clean or unlink), or a plan's shard
  kSuggest,    // --suggest
  kApply,      // --apply
  kWritePlan,  // --write-plan
};

struct CommandLine {
  // Declares every option on `app`.
  explicit CommandLine(CLI::App& app);

  // After parsing: reads the options into `job` (with --apply, the job of the suggestion
  // file's settings) and returns the command. Throws CLI::ValidationError for options
  // that do not go together and for a list, plan or suggestion file that cannot be read.
  Command Read(quillmere::ConversionJob& job);

  // Once read: checks the source and destination folders, creating the destination
  // where asked (but not for a command that writes no files). Returns "" when the
  // command may go on, otherwise one line for the user saying why it may not.
  std::string PrepareFolders() const;

  JobOptions jobOptions;
  const TreeOptions treeOptions;
  const LinkingModeOptions linkingMode;
  const MatcherCacheOption matcherCache;
  PlanOptions plan;
  const RunOutputOptions outputOptions;
  ReviewOptions review;
  const FolderOptions folders;
};
