#pragma once
// The written forms a run searches for, each tied to the keyword line it stands for.
// Plainly each line is its one form. With variants a line "colour | color" has one
// form per "|"-separated part, blanks around it dropped; with plurals each form also
// brings its plural, unless it ends in "!" (taken off) or a form typed in the list
// already has that text. Forms typed in the list come first, in list order, so that
// where a typed and a generated form are one text, the typed one is found.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

class KeywordForms {
 public:
  // `lines` is the keyword list and must outlive the forms; `plurals` is a language
  // code ("en"), empty for none. Throws EInOutError for a language without rules
  // (see KnowsPluralsOf).
  KeywordForms(const std::vector<std::string>& lines, bool variants, std::string_view plurals);

  // Every form's text, in form order (the list an index is built from).
  const std::vector<std::string>& Texts() const { return reshaped_ ? texts_ : *lines_; }
  std::size_t Size() const { return Texts().size(); }
  // The keyword line form `form` stands for.
  std::uint32_t Line(std::size_t form) const { return reshaped_ ? lineOf_[form] : static_cast<std::uint32_t>(form); }
  // Whether form `form` was generated (a plural) rather than typed.
  bool Generated(std::size_t form) const { return reshaped_ && form >= typed_; }
  // Whether the forms are other than the lines one for one (variants or plurals on).
  bool Reshaped() const { return reshaped_; }

 private:
  const std::vector<std::string>* lines_;
  bool reshaped_;
  std::vector<std::string> texts_;
  std::vector<std::uint32_t> lineOf_;
  std::size_t typed_ = 0;  // forms [0, typed_) were typed, the rest generated
};

}  // namespace quillmere
