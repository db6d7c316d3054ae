// The job's options of the command line, parsed without starting the program: the
// sizes --memory-limit takes, and the seed and memory limit as they reach the job.

#include "cli/JobOptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillmere {
namespace {

// Two table-driven tests: one calls the size parser directly, the other sends whole command lines
// through a new CLI::App, JobOptions and ConversionJob for each case. JobOptions is constructed on
// the app before parsing, and Read fills the job afterwards or throws a ValidationError. The job's
// fields are checked after either outcome.
constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr std::size_t kGiB = std::size_t{1} << 30;

TEST(JobOptionsTest, MemorySizesAsTheCommandLineTakesThem) {
  // The largest accepted sizes sit just under 2^64: 17179869183 is 2^34 - 1, so with G it gives
  // 2^64 - 2^30, while 17179869184G would be 2^64 itself and is refused. The table needs a 64-bit
  // std::size_t.
  const struct {
    const char* text;
    std::optional<std::size_t> size;
  } cases[] = {
      {"1", 1},
      {"65536", 65536},
      {"64K", 64 * 1024},
      {"64k", 64 * 1024},
      {"512M", 512 * kMiB},
      {"512m", 512 * kMiB},
      {"4G", 4 * kGiB},
      {"007M", 7 * kMiB},
      {"18446744073709551615", SIZE_MAX},
      {"17179869183G", std::size_t{17179869183} << 30},
      {"", std::nullopt},
      {"0", std::nullopt},
      {"0G", std::nullopt},
      {"M", std::nullopt},
      {"1.5G", std::nullopt},
      {"-1M", std::nullopt},
      {"+1M", std::nullopt},
      {" 1M", std::nullopt},
      {"1 M", std::nullopt},
      {"1M ", std::nullopt},
      {"1MB", std::nullopt},
      {"1MiB", std::nullopt},
      {"1T", std::nullopt},
      {"0x10", std::nullopt},
      {"18446744073709551616", std::nullopt},
      {"17179869184G", std::nullopt},
  };
  // The parser knows nothing of the 64M floor, so "1" is a valid size here; the floor shows up
  // only in the test of Read below.
  for (const auto& c : cases) EXPECT_EQ(ParseMemorySize(c.text), c.size) << "\"" << c.text << "\"";
}

// An empty --seed counts as none, while an empty --memory-limit is a mistake.
TEST(JobOptionsTest, SeedAndMemoryLimitReachTheJobOrSayWhatIsWrong) {
  const struct {
    std::vector<std::string> arguments;
    std::optional<std::uint32_t> seed;
    std::optional<std::size_t> memoryLimit;
    // The whole message, or empty where Read must not throw.
    std::string error;
  } cases[] = {
      {{}, std::nullopt, std::nullopt, ""},
      {{"--seed", "0"}, 0, std::nullopt, ""},
      {{"--seed", "4294967295", "--memory-limit", "4G"}, 4294967295u, 4 * kGiB, ""},
      {{"--seed", ""}, std::nullopt, std::nullopt, ""},
      {{"--seed", "4294967296"}, std::nullopt, std::nullopt,
       "--seed must be a whole number from 0 to 4294967295, not \"4294967296\""},
      {{"--seed", " 7"}, std::nullopt, std::nullopt, "--seed must be a whole number from 0 to 4294967295, not \" 7\""},
      {{"--memory-limit", ""}, std::nullopt, std::nullopt,
       "--memory-limit must be a size such as 512M, 4G or a number of bytes, not \"\""},
      // The floor: exactly 64M is taken, a byte less is not.
      {{"--memory-limit", "64M"}, std::nullopt, 64 * kMiB, ""},
      {{"--memory-limit", "67108863"}, std::nullopt, std::nullopt, "--memory-limit must be at least 64M, not \"67108863\""},
      {{"--memory-limit", "10M"}, std::nullopt, std::nullopt, "--memory-limit must be at least 64M, not \"10M\""},
  };
  for (const auto& c : cases) {
    std::string shown;
    // The quotes keep an empty argument or a leading blank, as in " 7", visible in the trace.
    for (const std::string& argument : c.arguments) shown += " '" + argument + "'";
    SCOPED_TRACE(shown);
    CLI::App app;
    const JobOptions options(app);
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {"src", "dst"});
    // For "--seed 0" the vector becomes dst, src, 0, --seed.
    std::reverse(arguments.begin(), arguments.end());  // CLI11 takes them last first
    // Outside the try block on purpose: the mistakes in the table must pass parsing and be
    // reported by Read.
    app.parse(arguments);
    ConversionJob job;
    try {
      options.Read(job);
      // Reached only if Read did not throw, so a case that expects an error fails here when none
      // comes.
      EXPECT_EQ(c.error, "");
    } catch (const CLI::ValidationError& e) {
      EXPECT_EQ(e.what(), c.error);
    }
    // Checked after a throw as well: a refused value must not have been stored in the job.
    EXPECT_EQ(job.seed, c.seed);
    EXPECT_EQ(job.memoryLimit, c.memoryLimit);
  }
}

}  // namespace
}  // namespace quillmere
