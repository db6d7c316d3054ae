#pragma once
// Mistakes a run would make without a word, found before it starts and before anything
// is written: folders that are missing or cannot be used, a tree run that would read its
// own output, settings that need the clean mode, nothing to convert, pages left in
// sub-folders, files that are not text, server pages about to be renamed, addresses and
// keywords that cannot work, nothing to link, files about to be replaced, and keywords
// that the classic rules would link again inside every earlier link. Only the unusable
// folders and settings stop a run (RunFinding::Stops); for the rest the caller asks or
// warns.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ConversionJob.h"

namespace quillmere {

struct RunFinding {
  enum class Kind {
    kSourceMissing,           // stops: the source folder does not exist (or cannot be read)
    kSourceNotFolder,         // stops: the source is a file, not a folder
    kDestinationMissing,      // the destination does not exist yet (it can be created)
    kDestinationNotWritable,  // stops: the destination cannot be written or created; says why
    kDestinationAboveSource,  // stops: a tree run whose destination holds the source folder
    kPagesNeedCleanMode,      // stops: linking pages to each other in another mode than clean
    kNoFiles,                 // no file matches the filter
    kSubfoldersLeft,          // without recursive: sub-folders hold files the filter takes
    kNotText,                 // files that are not text (or text the mode cannot read): the run skips them
    kServerPages,             // "Convert files to HTML" renames .php, .asp... pages
    kMarkdownKeepsNames,      // clean modes: Markdown files keep their names despite it
    kBadUrls,                 // URLs with blanks, quotes or angle brackets, or another scheme
    kBadKeywords,             // keywords of only blanks, or with blanks at either end
    kListsNotUtf8,            // clean mode: a keyword or URL list that is not UTF-8 text
    kNoKeywords,              // the keyword list is empty: a plain copy
    kNoUrls,                  // keywords but no URLs: every link gets an empty address
    kSameFolder,              // the destination is the source folder
    kOutputsExist,            // files in the destination will be replaced
    kMarkupKeywords,          // classic mode: keywords that occur in the link markup
  };
  Kind kind;
  std::string message;                // one line: one or two sentences
  std::vector<std::string> keywords;  // kMarkupKeywords, kBadKeywords: the keywords, in list order
  std::size_t count = 0;              // kSameFolder: sources replaced; kOutputsExist,
                                      // kNotText, kServerPages, kMarkdownKeepsNames,
                                      // kSubfoldersLeft: files;
                                      // kBadUrls: URLs; kBadKeywords, kMarkupKeywords: keywords
  // kNotText, kServerPages, kMarkdownKeepsNames: the files; kBadUrls: the URLs; kMarkupKeywords: per keyword,
  // where in the markup it occurs ("the URL \"...\"", "\" href=\""); kSubfoldersLeft:
  // the sub-folders that hold them ("blog/2024/").
  std::vector<std::string> names;

  // Whether the run must not start: nothing may be written.
  bool Stops() const {
    return kind == Kind::kSourceMissing || kind == Kind::kSourceNotFolder || kind == Kind::kDestinationNotWritable ||
           kind == Kind::kDestinationAboveSource || kind == Kind::kPagesNeedCleanMode;
  }
};

// What a run without sub-folders leaves behind in them: the files the filter takes there
// and the sub-folders that hold them, by their paths inside the source folder, in the
// order the tree is read. Only the callers read folders for it (sources/SourceTree).
struct SubfolderFiles {
  std::size_t files = 0;
  std::vector<std::string> folders;
};

// The folder findings alone (the first four kinds), in the order of Kind: what a caller
// checks before it lists the source folder. Looks at the folders; writes nothing.
std::vector<RunFinding> CheckFolders(const std::string& source, const std::string& destination);

// The findings for `job`, in the order of Kind, each kind at most once: the folder
// findings first, then the rest; when a folder finding stops the run, the checks that
// need the folders (files, outputs) are left out. `filter` is the file filter the list
// was made with, for the message when it matched nothing; `left` is what the sub-folders
// hold that a run without options.recursive leaves out. Reads the first block of every
// file and the destination folder; writes nothing.
std::vector<RunFinding> CheckBeforeRun(const ConversionJob& job, std::string_view filter,
                                       const SubfolderFiles& left = {});

// The keywords of the list that occur in the markup of the links the classic mode writes
// with the job's options and URLs ("<a", the status and target attributes, " href=", a
// URL, ">", "</a>"), each with its list position. The first keyword is left out: no link
// exists yet when it is linked.
std::vector<std::size_t> KeywordsInLinkMarkup(const ConversionJob& job);

}  // namespace quillmere
