// The written forms of a keyword list: plainly the lines themselves; with variants the
// parts between "|"; with plurals each form's plural after every typed form, "!"
// keeping a form as it is, and a typed form never generated again.

#include "engine/keywords/KeywordForms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/EInOutError.h"

namespace quillmere {
namespace {

// "text@line" for each form, "+" after a generated one.
std::vector<std::string> Describe(const std::vector<std::string>& lines, bool variants, const char* plurals) {
  const KeywordForms forms(lines, variants, plurals);
  std::vector<std::string> out;
  for (std::size_t f = 0; f < forms.Size(); ++f) {
    out.push_back(forms.Texts()[f] + "@" + std::to_string(forms.Line(f)) + (forms.Generated(f) ? "+" : ""));
  }
  return out;
}

TEST(KeywordFormsTest, FormsOfTheList) {
  const struct {
    std::vector<std::string> lines;
    bool variants;
    const char* plurals;
    std::vector<std::string> forms;
  } cases[] = {
      // Without either option the lines are the forms, "|", "!", blanks and empty lines
      // included.
      {{"a | b", "", " c!"}, false, "", {"a | b@0", "@1", " c!@2"}},
      // Variants: blanks around each part dropped, empty parts dropped.
      {{"colour | color |colours", "|", "grey||gray ", " "}, true, "",
       {"colour@0", "color@0", "colours@0", "grey@2", "gray@2"}},
      // Plurals: after all typed forms, in line order; "!" keeps a form as it is.
      {{"cat", "child", "Google!", "sheep", "!"}, false, "en",
       {"cat@0", "child@1", "Google@2", "sheep@3", "!@4", "cats@0+", "children@1+"}},
      // A typed form is never generated again, on its own line or another, and the
      // plural of a typed form is not made plural once more.
      {{"colour | colours", "box", "boxes", "child | children"}, true, "en",
       {"colour@0", "colours@0", "box@1", "boxes@2", "child@3", "children@3"}},
      // Both: each variant brings its plural; a "!" belongs to its part.
      {{"mouse | rat!", "leaf"}, true, "en", {"mouse@0", "rat@0", "leaf@1", "mice@0+", "leaves@1+"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Describe(c.lines, c.variants, c.plurals), c.forms) << ::testing::PrintToString(c.lines);
  }
}

TEST(KeywordFormsTest, UnknownLanguageIsRefused) {
  EXPECT_THROW(KeywordForms({"cat"}, false, "de"), EInOutError);
}

}  // namespace
}  // namespace quillmere
