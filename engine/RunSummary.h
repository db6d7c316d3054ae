#pragma once
// What a run did: each finished file, each keyword, the totals and the time. The run
// fills it as files are published, so after a failure or a cancel it tells exactly which
// outputs were finished.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/SiteMap.h"

namespace quillmere {

// One file the run finished (its output is under its name, or in a dry run would be).
struct FileTally {
  std::size_t file = 0;             // its position in the job's list
  std::string name;                 // as in the job, inside the source folder
  std::string outputName;           // inside the destination folder
  std::uint64_t bytesRead = 0;      // the input taken (a 0x1A byte ends it)
  std::uint64_t bytesWritten = 0;
  std::uint64_t links = 0;          // links inserted
  // Clean mode, a page in another encoding than UTF-8: the encoding it declares
  // ("Shift_JIS"); whether it was left as it is (links cannot be inserted into that
  // encoding without changing other bytes); whether some of its bytes are not valid in
  // it (they read as U+FFFD and stayed as they were); and how many written forms of the
  // keywords the encoding cannot write, which were not searched for in it.
  std::string encoding = {};
  bool leftAsItIs = false;
  bool invalidBytes = false;
  std::uint64_t unwritableForms = 0;
};

// A file of the job the run left alone because it is not text (an image, an archive, a
// program...) or is text it cannot convert yet (UTF-16). Nothing is written for it.
struct SkippedFile {
  std::size_t file = 0;  // its position in the job's list
  std::string name;      // as in the job, inside the source folder
  std::string reason;    // "PNG image", "a NUL byte in the first 4 KiB", "UTF-16 text"
};

// One line of the keyword list (a keyword listed twice has two).
struct KeywordTally {
  std::uint64_t links = 0;  // links inserted in the finished files
  std::uint64_t files = 0;  // finished files it was linked in at least once
  std::uint64_t unwritableFiles = 0;  // finished files whose encoding cannot write a form of it
};

inline constexpr std::uint32_t kNoUrl = std::numeric_limits<std::uint32_t>::max();

// One inserted link, for the report that lists every link; or, with `unwritable` set, a
// written form that the file's encoding cannot write (not searched for there; no line,
// URL or context).
struct LinkRecord {
  std::uint64_t line = 0;     // 1-based line of the source file
  std::uint32_t keyword = 0;  // position in the keyword list
  std::uint32_t url = kNoUrl; // position in the URL list; kNoUrl when the list is empty
  std::string context;        // the keyword with up to kLinkContextBytes either side, as the
                              // text stood when it was linked (earlier links included)
  std::string form = {};      // with variants or plurals: the written form found, as listed
  bool generated = false;     // that form is a generated plural, not one of the list
  bool unwritable = false;
};

inline constexpr std::size_t kLinkContextBytes = 30;

struct RunSummary {
  enum class End {
    kRunning,    // not over yet (or the run was never started)
    kFinished,   // every file done
    kCancelled,  // stopped on request; `files` holds those finished before
    kFailed,     // ended by an error; `files` holds those finished before it
  };

  End end = End::kRunning;
  bool dryRun = false;
  std::uint32_t seed = 0;            // the generator's start state, to repeat the run
  std::string batch;                 // a clean run: the batch id its marks carry
  std::size_t fileCount = 0;         // files in the job, skipped ones included
  std::uint64_t totalBytes = 0;      // the sizes of those to convert when the run started
  std::vector<FileTally> files;      // the finished files, in list order
  std::vector<SkippedFile> skipped;  // the files not converted, in list order (known once
                                     // the run has started, whatever its end)
  // Files a run of chosen links left unconverted because they are not the files the
  // links were chosen in (changed or gone since), in list order, with the reason.
  std::vector<SkippedFile> refused;
  std::vector<KeywordTally> keywords;  // per line of the keyword list
  std::uint64_t links = 0;           // sums over `files`
  std::uint64_t unwritableForms = 0;
  std::uint64_t bytesRead = 0;
  std::uint64_t bytesWritten = 0;
  // The other files of the tree (ConversionJob::otherFiles), copied after the converted
  // ones: their number in the job, and those copied, in list order.
  std::size_t otherFileCount = 0;
  std::vector<std::string> copied;
  std::uint64_t bytesCopied = 0;
  // With options.linkPages: the site's pages and their names, and the links between them
  // in the finished files, by file, then by the page linked to.
  std::shared_ptr<const SiteMap> site;
  std::vector<PageLinkTally> pageLinks;
  double seconds = 0;                // from the start of the run to its end
  std::string failure;               // kFailed: the error's message and where it happened
};

}  // namespace quillmere
