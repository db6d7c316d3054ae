#pragma once
// Mistakes a run would make without a word, found before it starts: nothing to convert,
// nothing to link, links without an address, sources or other files about to be
// replaced, and keywords that the classic rules would link again inside every earlier
// link. None of them stops a run; the caller asks or warns.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ConversionJob.h"

namespace quillmere {

struct RunFinding {
  enum class Kind {
    kSourceMissing,           // stops the run
    kSourceNotFolder,         // stops the run
    kDestinationMissing,      // the window offers to create it
    kDestinationNotWritable,  // stops the run; the message names the reason
    kNoFiles,         // no file matches the filter
    kNoKeywords,      // the keyword list is empty: a plain copy
    kNoUrls,          // keywords but no URLs: every link gets an empty address
    kSameFolder,      // the destination is the source folder
    kOutputsExist,    // files in the destination will be replaced
    kNotText,
    kServerPages,
    kBadUrls,
    kBadKeywords,
    kMarkupKeywords,  // classic mode: keywords that occur in the link markup
  };
  Kind kind;
  std::string message;            // one line, a sentence
  std::vector<std::string> keywords;  // kMarkupKeywords: the keywords, in list order
  std::size_t count = 0;          // kSameFolder: sources replaced; kOutputsExist: files

  // Nothing may be written: the source or the destination cannot be used.
  bool Stops() const;
};

// The folder findings alone (source missing or not a folder, destination missing or not
// writable), for a caller to run before it lists the source folder.
std::vector<RunFinding> CheckFolders(const std::string& source, const std::string& destination);

// The findings for `job`, in the order of Kind. `filter` is the file filter the list was
// made with, for the message when it matched nothing. Reads the destination folder.
std::vector<RunFinding> CheckBeforeRun(const ConversionJob& job, std::string_view filter);

// The keywords of the list that occur in the markup of the links the classic mode writes
// with the job's options and URLs ("<a", the status and target attributes, " href=", a
// URL, ">", "</a>"), each with its list position. The first keyword is left out: no link
// exists yet when it is linked.
std::vector<std::size_t> KeywordsInLinkMarkup(const ConversionJob& job);

}  // namespace quillmere
