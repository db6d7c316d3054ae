#pragma once
// The folders a tree run writes into: the folder of each output inside the destination,
// created the first time a file goes there (with any missing folders above it), and
// cleared then of the temporary files a killed run left. The destination itself is
// never created. Safe to use from several threads.

#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace quillmere {

class OutputFolders {
 public:
  OutputFolders(std::string destination, bool dryRun);

  // Makes sure the folder of `name` (a path relative to the destination, "/"-joined)
  // is there. A dry run creates nothing: it returns false when the folder is missing
  // and would be created. Throws EInOutError when a part of the path stands there as
  // something else than a folder, or cannot be created (a dry run: the deepest folder
  // there may not be written).
  bool Prepare(std::string_view name);

 private:
  std::string destination_;
  bool dryRun_;
  std::mutex mutex_;
  std::set<std::string, std::less<>> ready_;  // folders known to be there
};

}  // namespace quillmere
