/*
 * Turns the mode switches of the command line into the run's ConversionOptions in two steps. The
 * constructor binds the options to members and keeps CLI11 option pointers, so that Apply, called
 * after parsing, can ask whether a setting was typed instead of comparing its value with the
 * default. Apply then settles on unlink, classic or clean, tested in that order, and refuses
 * settings that the chosen mode would ignore. The members hold the defaults, and the clean ones
 * reach the options only in clean mode.
 */
#include "LinkingModeOptions.h"

#include <algorithm>

#include "InputFile.h"
#include "engine/ListLines.h"
#include "engine/base/Text.h"

namespace {

// "h1, H2,,code " -> {"h1", "h2", "code"}: blanks around names and empty names dropped.
std::vector<std::string> ElementNames(const std::string& list) {
  std::vector<std::string> names;
  std::size_t start = 0;
  // The test is <= so that the piece after a last comma is still visited: "h1," has size 3, gives
  // "h1", then an empty piece at start 3 that is dropped, and ends with start 4.
  while (start <= list.size()) {
    std::size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    std::string name = quillmere::LowerAscii(list.substr(start, comma - start));
    // A name of blanks only gives npos here, which erases all of it; the next line then gets npos
    // + 1, which is 0, and erases nothing from the empty name.
    name.erase(0, name.find_first_not_of(" \t"));
    name.erase(name.find_last_not_of(" \t") + 1);
    if (!name.empty()) names.push_back(name);
    start = comma + 1;
  }
  return names;
}

// Gives the default list in the comma form that ElementNames splits, so a default and a typed list
// take the same path. A typed --skip-elements replaces this text and does not add to it.
std::string JoinedDefaults() {
  std::string joined;
  for (const std::string& name : quillmere::DefaultSkippedElements()) joined += (joined.empty() ? "" : ",") + name;
  return joined;
}

}  // namespace

LinkingModeOptions::LinkingModeOptions(CLI::App& app) : skipElements_(JoinedDefaults()) {
  // Any case is taken ("Clean", "CLASSIC") and stored as the lower-case word.
  modeOption_ = app.add_option("--mode", mode_, "classic or clean")
                    ->transform(CLI::IsMember({"classic", "clean"}, CLI::ignore_case))
                    ->type_name("MODE");
  unlinkOption_ = app.add_flag("--unlink", unlink_, "remove the links a clean run marked");
  // Kept out of cleanOptions_ because --unlink accepts --markdown too; Apply refuses it for
  // classic runs by a test of its own.
  markdownOption_ = app.add_flag("--markdown", markdown_, "read every file as Markdown");
  // The settings Apply refuses outside clean mode. A negated flag counts as given as well, so
  // --no-whole-words also needs --mode clean.
  cleanOptions_ = {
      app.add_flag("--whole-words,!--no-whole-words", wholeWords_, "whole words only"),
      app.add_flag("--ignore-case", ignoreCase_, "letters match in any case (Unicode case folding)"),
      app.add_option("--max-per-keyword", maxPerKeyword_, "links per keyword and file")->check(CLI::NonNegativeNumber)->type_name("N"),
      app.add_option("--max-per-url", maxPerUrl_, "links per URL and file")->check(CLI::NonNegativeNumber)->type_name("N"),
      app.add_option("--max-per-file", maxPerFile_, "links per file")->check(CLI::NonNegativeNumber)->type_name("N"),
      app.add_flag("--pair-urls", pairUrls_, "keyword line i links to URL line i"),
      app.add_option("--skip-elements", skipElements_, "elements whose text is never linked")->type_name("LIST"),
      app.add_flag("--nofollow", noFollow_, "rel=nofollow"),
      app.add_flag("--no-mark", noMark_, "no data-quillmere marker"),
      app.add_flag("--variants", variants_, "\"|\" separates forms of one keyword"),
      app.add_option("--plurals", plurals_, "plurals of keywords in this language")
          ->check(
              [](const std::string& language) {
                // CLI11 takes an empty string from a check as success and any other text as the
                // error message.
                return quillmere::KnowsPluralsOf(language)
                           ? std::string()
                           : "plurals are known only in en (English), not in \"" + language + "\"";
              },
              "LANG")
          ->type_name("LANG"),
      app.add_flag("--link-pages", linkPages_, "link the pages to each other by their own names"),
  };
  pageOptions_ = {
      app.add_option("--ambiguous", ambiguous_, "a name of several pages: skip or first")
          ->transform(CLI::IsMember({"skip", "first"}, CLI::ignore_case))
          ->type_name("RULE"),
      app.add_option("--min-name-length", minNameLength_, "shorter names are not used")
          ->check(CLI::NonNegativeNumber)
          ->type_name("N"),
      app.add_option("--stop-words", stopWordsFile_, "names made only of these words are not used")->type_name("FILE"),
      app.add_option("--max-links-to-page", maxLinksToPage_, "links to one page across the run")
          ->check(CLI::NonNegativeNumber)
          ->type_name("N"),
      app.add_option("--md-link-ext", mdLinkExt_, "links to a Markdown page: md, html or none")
          ->transform(CLI::IsMember({"md", "html", "none"}, CLI::ignore_case))
          ->type_name("md|html|none"),
  };
  // The page settings stand in both lists because they have two conditions: --min-name-length 3
  // alone fails for want of --mode clean, and with clean mode it still fails without --link-pages.
  cleanOptions_.insert(cleanOptions_.end(), pageOptions_.begin(), pageOptions_.end());
}

// The later checks throw when `options` is already partly filled, so a caller that catches the
// error must not go on with them.
void LinkingModeOptions::Apply(quillmere::ConversionOptions& options, bool listsGiven) const {
  const bool cleanSettingGiven =
      std::any_of(cleanOptions_.begin(), cleanOptions_.end(), [](const CLI::Option* o) { return o->count() > 0; });
  if (unlink_) {
    // The option's count is asked, not mode_, which reads "classic" even when nothing was typed;
    // an explicit --mode classic is refused here too.
    if (modeOption_->count() > 0 || cleanSettingGiven || listsGiven) {
      throw CLI::ValidationError("--unlink takes no --mode, keyword or URL list, or clean-mode setting");
    }
    options.mode = quillmere::LinkingMode::kUnlink;
    options.markdown = markdown_;
    return;
  }
  if (mode_ != "clean") {
    if (cleanSettingGiven) throw CLI::ValidationError("clean-mode settings need --mode clean");
    if (markdown_) throw CLI::ValidationError("--markdown needs --mode clean or --unlink");
    options.mode = quillmere::LinkingMode::kClassic;
    return;
  }
  options.mode = quillmere::LinkingMode::kClean;
  options.markdown = markdown_;
  options.wholeWords = wholeWords_;
  options.ignoreCase = ignoreCase_;
  options.maxPerKeyword = maxPerKeyword_;
  options.maxPerUrl = maxPerUrl_;
  options.maxPerFile = maxPerFile_;
  options.pairUrls = pairUrls_;
  options.skippedElements = ElementNames(skipElements_);
  options.noFollow = noFollow_;
  options.markLinks = !noMark_;
  options.variants = variants_;
  options.plurals = plurals_;
  if (!linkPages_) {
    if (std::any_of(pageOptions_.begin(), pageOptions_.end(), [](const CLI::Option* o) { return o->count() > 0; })) {
      throw CLI::ValidationError("--ambiguous, --min-name-length, --stop-words, --max-links-to-page and --md-link-ext need --link-pages");
    }
    return;
  }
  options.linkPages = true;
  options.firstClaimWins = ambiguous_ == "first";
  options.minNameLength = minNameLength_;
  if (!stopWordsFile_.empty()) options.stopWords = quillmere::ListLines(ReadInputFile(stopWordsFile_, "stop words"));
  options.maxLinksToPage = maxLinksToPage_;
  // The transform has stored a typed word in lower case, so plain comparisons are enough; "md",
  // also the default, is the case left over.
  options.markdownLinks = mdLinkExt_ == "html"   ? quillmere::ConversionOptions::MarkdownLinks::kHtml
                          : mdLinkExt_ == "none" ? quillmere::ConversionOptions::MarkdownLinks::kNone
                                                 : quillmere::ConversionOptions::MarkdownLinks::kFile;
}
