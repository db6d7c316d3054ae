#include "engine/keywords/KeywordForms.h"

#include <cerrno>
#include <unordered_set>

#include "engine/ConversionOptions.h"
#include "engine/EInOutError.h"
#include "engine/keywords/EnglishPlurals.h"

namespace quillmere {
namespace {

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

KeywordForms::KeywordForms(const std::vector<std::string>& lines, bool variants, std::string_view plurals)
    : lines_(&lines), reshaped_(variants || !plurals.empty()) {
  if (!KnowsPluralsOf(plurals)) {
    throw EInOutError(EINVAL, "There are no plural rules for the language \"" + std::string(plurals) +
                                  "\"; only \"en\" (English) is known.");
  }
  if (!reshaped_) return;

  // Each typed form, and whether it takes a plural.
  struct Typed {
    std::string_view text;
    std::uint32_t line;
    bool plural;
  };
  std::vector<Typed> typed;
  for (std::uint32_t line = 0; line < lines.size(); ++line) {
    std::string_view rest = lines[line];
    for (;;) {
      const std::size_t bar = variants ? rest.find('|') : std::string_view::npos;
      std::string_view form = rest.substr(0, bar);
      if (variants) form = Trimmed(form);
      bool plural = !plurals.empty();
      // "!" keeps a term that is not a noun as it is; a form of "!" alone is just that.
      if (plural && form.size() > 1 && form.back() == '!') {
        form.remove_suffix(1);
        plural = false;
      }
      if (!form.empty() || !variants) typed.push_back({form, line, plural});
      if (bar == std::string_view::npos) break;
      rest.remove_prefix(bar + 1);
    }
  }

  // Room for every plural too: `listed` below points into these strings.
  texts_.reserve(2 * typed.size());
  lineOf_.reserve(2 * typed.size());
  for (const Typed& form : typed) {
    texts_.emplace_back(form.text);
    lineOf_.push_back(form.line);
  }
  typed_ = texts_.size();
  std::vector<std::string> pluralOf(typed.size());
  std::unordered_set<std::string_view> pluralOfTyped;
  for (std::size_t t = 0; t < typed.size(); ++t) {
    if (!typed[t].plural) continue;
    pluralOf[t] = EnglishPlural(typed[t].text);
    pluralOfTyped.insert(pluralOf[t]);
  }
  // A form typed anywhere in the list is never generated again, and one that is the
  // plural of a typed form ("colour | colours") is not made plural once more.
  std::unordered_set<std::string_view> listed(texts_.begin(), texts_.end());
  for (std::size_t t = 0; t < typed.size(); ++t) {
    if (pluralOf[t].empty() || listed.count(pluralOf[t]) != 0 || pluralOfTyped.count(typed[t].text) != 0) continue;
    listed.insert(pluralOf[t]);
    texts_.push_back(pluralOf[t]);
    lineOf_.push_back(typed[t].line);
  }
}

}  // namespace quillmere
