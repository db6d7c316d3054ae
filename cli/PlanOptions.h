#pragma once
// The command line's split of a run across processes or machines (engine/plan/RunPlan.h):
// --write-plan writes a plan instead of converting; --plan with --shard K/N converts one
// shard of a plan, from the plan's states.

#include <CLI/CLI.hpp>

#include <optional>
#include <string>

#include "engine/ConversionJob.h"
#include "engine/plan/RunPlan.h"

class PlanOptions {
 public:
  // Declares --write-plan, --plan and --shard on `app`.
  explicit PlanOptions(CLI::App& app);

  // After parsing, before the current folder changes: checks how the options go
  // together with each other and the run's options, and reads the plan file. Throws
  // CLI::ValidationError, also when the plan file cannot be read or is not a plan.
  void Read();

  // Once the job's file list is known: with --plan, makes `job` the run of the chosen
  // shard (the whole plan without --shard). Throws CLI::ValidationError when the plan
  // was made for another run (mode, keywords, body setting, seed, files).
  void Apply(quillmere::ConversionJob& job) const;

  // --write-plan was given: the plan is written instead of converting.
  bool Writing() const { return !writePath_.empty(); }
  // With --write-plan: writes the plan of `job` (the counting pass of a classic run) and
  // says so; nothing is converted. Throws EInOutError.
  void Write(const quillmere::ConversionJob& job) const;

 private:
  CLI::App& app_;
  std::string writePath_;
  std::string planPath_;
  std::string shardText_;
  unsigned shard_ = 1;
  unsigned shards_ = 1;
  std::optional<quillmere::RunPlan> plan_;
};
