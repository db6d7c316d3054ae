#pragma once
// Which files of the source folder a run takes, and in which order: the folder, the
// filter (masks separated by ";") and the sorted names of the matching plain files.
// The list reads the folder only when its folder or its filter changes. Entering a
// folder makes it the process's current folder, so relative paths resolve against it.

#include <cstddef>
#include <string>
#include <vector>

namespace quillmere {

// Told about long fills, so that a window can show a busy pointer.
class FillObserver {
 public:
  virtual ~FillObserver() = default;
  virtual void LongFillStarted() = 0;  // the 101st name of a fill is being inserted
  virtual void FillEnded() = 0;        // that long fill ended (also when it failed)
};

class SourceFileList {
 public:
  static constexpr const char* kDefaultMask = "*.htm;*.html;*.txt;*.php";

  // Folder starts as the process's current folder, Mask as kDefaultMask; nothing is
  // read until the first SetMask or ApplyFolderPath, which first fills the list for
  // that folder.
  SourceFileList();

  const std::string& Folder() const;              // absolute, no trailing "/" except "/"
  const std::string& Mask() const;
  const std::vector<std::string>& Names() const;  // sorted, case ignored
  std::size_t Count() const;
  // Index into Names of the selected entry, or -1 when none is selected.
  long SelectedIndex() const;

  // Sets the filter; a text that differs from Mask (case counts) refills the list.
  // Throws EInOutError when the folder cannot be entered; Mask keeps the new text.
  void SetMask(const std::string& mask);

  // Applies the path the source folder tree reports: a folder, a file in a folder
  // (selected, or made the Mask when the filter misses it), a bare name relative to
  // Folder, or "" (nothing happens). Throws EInOutError when a folder cannot be
  // entered, leaving the list and the current folder as they were.
  void ApplyFolderPath(const std::string& path);

  void SetFillObserver(FillObserver* observer) { observer_ = observer; }

 private:
  void FillOnFirstUse();
  // Enters Folder and reads the names anew for every mask.
  void FillNames();
  void FindMatches(const std::string& mask, std::vector<std::string>& found);

  std::string folder_;
  std::string mask_ = kDefaultMask;
  std::vector<std::string> names_;
  long selected_ = -1;
  bool used_ = false;
  bool longFill_ = false;  // the fill in progress has reached the busy-pointer length
  FillObserver* observer_ = nullptr;
};

}  // namespace quillmere
