// The linking mode as the command line takes it, parsed without starting the program.

#include "cli/LinkingModeOptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quillmere {
namespace {

TEST(LinkingModeOptionsTest, ModeNamesInAnyCase) {
  const struct {
    const char* mode;
    LinkingMode expected;
  } cases[] = {
      {"classic", LinkingMode::kClassic}, {"Classic", LinkingMode::kClassic}, {"CLASSIC", LinkingMode::kClassic},
      {"clean", LinkingMode::kClean},     {"Clean", LinkingMode::kClean},     {"cLeAn", LinkingMode::kClean},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    CLI::App app;
    const LinkingModeOptions options(app);
    // A clean setting is refused without clean mode, so it shows that the word reached
    // the check as the mode, not only that parsing let it through.
    std::vector<std::string> arguments = {"--mode", c.mode};
    if (c.expected == LinkingMode::kClean) arguments.push_back("--nofollow");
    std::reverse(arguments.begin(), arguments.end());  // CLI11 takes them last first
    app.parse(arguments);
    ConversionOptions converted;
    options.Apply(converted, true);
    EXPECT_EQ(converted.mode, c.expected);
    if (c.expected == LinkingMode::kClean) {
      EXPECT_TRUE(converted.noFollow);
    }
  }
  for (const char* wrong : {"fancy", "cleaner", "", "clean "}) {
    SCOPED_TRACE(wrong);
    CLI::App app;
    const LinkingModeOptions options(app);
    std::vector<std::string> arguments = {wrong, "--mode"};
    EXPECT_THROW(app.parse(arguments), CLI::ValidationError);
  }
}

}  // namespace
}  // namespace quillmere
