/*
 * Lets a run be written down as a plan and converted later, whole or in shards. Read comes first,
 * while relative paths still mean the starting folder; once the job's files are listed, either
 * Write makes a plan from the job or Apply narrows the job to a shard. Only --plan fills plan_,
 * and without it Apply changes nothing. Plan errors become usage errors in Read and Apply, while
 * Write lets them through.
 */
#include "PlanOptions.h"

#include <charconv>
#include <iostream>

#include "engine/EInOutError.h"
#include "engine/plan/PlanFile.h"
#include "engine/base/FilePath.h"
#include "InputFile.h"

namespace {

// The most shards a plan is cut into: far more machines than a run would ever get.
constexpr unsigned kMostShards = 1000000;

bool Given(const CLI::App& app, const std::string& name) {
  // The lookup gives null for an undeclared name, so options that other classes declare, such as
  // --dry-run, can be asked for without relying on their being there.
  const CLI::Option* option = app.get_option_no_throw(name);
  return option != nullptr && option->count() > 0;
}

// `path` taken from the folder the command started in.
std::string Absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  return quillmere::JoinPath(quillmere::CurrentFolder(), path);
}

// Refusing a leading zero rules out both 0 and forms like "07". The end test refuses trailing text
// such as "3x".
bool ParseCount(std::string_view text, unsigned& value) {
  if (text.empty() || text[0] == '0') return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value <= kMostShards;
}

}  // namespace

PlanOptions::PlanOptions(CLI::App& app) : app_(app) {
  app.add_option("--write-plan", writePath_, "write the plan of the run to PLAN instead of converting")
      ->type_name("PLAN");
  app.add_option("--plan", planPath_, "convert the files of PLAN from its states")->type_name("PLAN");
  app.add_option("--shard", shardText_, "convert only part K of N of the plan")->type_name("K/N");
}

void PlanOptions::Read() {
  const bool writing = Given(app_, "--write-plan"), reading = Given(app_, "--plan");
  if (writing && (reading || Given(app_, "--shard"))) {
    throw CLI::ValidationError("--write-plan makes a plan; it takes no --plan or --shard");
  }
  if (writing && (Given(app_, "--dry-run") || Given(app_, "--report"))) {
    throw CLI::ValidationError("--write-plan converts nothing; it takes no --dry-run or --report");
  }
  if (Given(app_, "--shard")) {
    if (!reading) throw CLI::ValidationError("--shard needs --plan");
    const std::size_t slash = shardText_.find('/');
    // "2/8" sets shard_ to 2 and shards_ to 8; "9/8" fails the last test, and "1/2/3" fails
    // because "2/3" is no whole number.
    if (slash == std::string::npos || !ParseCount(std::string_view(shardText_).substr(0, slash), shard_) ||
        !ParseCount(std::string_view(shardText_).substr(slash + 1), shards_) || shard_ > shards_) {
      throw CLI::ValidationError("--shard must be K/N with 1 <= K <= N <= " + std::to_string(kMostShards) +
                                 ", not \"" + shardText_ + "\"");
    }
  }
  if (writing) {
    if (writePath_.empty()) throw CLI::ValidationError("--write-plan needs a file name");
    // Write runs after listing has moved the current folder, so the path is fixed now. planPath_
    // is read right below and can stay relative.
    writePath_ = Absolute(writePath_);
  }
  if (!reading) return;
  const std::string text = ReadInputFile(planPath_, "plan");
  try {
    plan_ = quillmere::ParseRunPlan(text);
  } catch (const quillmere::EInOutError& e) {
    throw CLI::ValidationError(planPath_ + ": " + e.what());
  }
}

void PlanOptions::Apply(quillmere::ConversionJob& job) const {
  if (!plan_) return;
  if (job.seed && *job.seed != plan_->seed) {
    throw CLI::ValidationError("--seed " + std::to_string(*job.seed) + " is not the seed of plan " + planPath_ +
                               " (" + std::to_string(plan_->seed) + ")");
  }
  try {
    // Without --shard the members keep their initial 1 of 1, which is the whole plan.
    quillmere::ApplyShard(*plan_, shard_, shards_, job);
  } catch (const quillmere::EInOutError& e) {
    throw CLI::ValidationError(planPath_ + " does not fit this run: " + e.what());
  }
}

void PlanOptions::Write(const quillmere::ConversionJob& job) const {
  const quillmere::RunPlan plan = quillmere::MakeRunPlan(job);
  quillmere::WriteRunPlan(plan, writePath_);
  std::cout << "Plan written: " << plan.files.size() << " files, seed " << plan.seed << "." << std::endl;
}
