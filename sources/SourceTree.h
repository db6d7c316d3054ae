#pragma once
// The files of a source folder's tree that a run takes: the folder and, with
// `recursive`, its sub-folders, each file named by its path relative to the folder
// ("/"-joined), in the order of those paths (compared folder name by folder name, each
// as SourceFileList sorts names); the top folder's files come out as SourceFileList
// lists them. Not followed: hidden folders, links to folders, the destination folder
// (when it lies inside the tree), and folders that match an exclude pattern
// (PathPattern). Reads the folders by path; the current folder is not changed.

#include <cstddef>
#include <string>
#include <vector>

#include "engine/ConversionJob.h"
#include "engine/RunChecks.h"

namespace quillmere {

struct SourceTree {
  std::vector<std::string> files;   // taken by the filter, in run order
  std::vector<std::string> others;  // the other plain, not hidden files, in the same order
  std::size_t folders = 0;          // folders read, the top one included
};

struct TreeRules {
  std::string filter;                 // masks separated by ";" (FileMask)
  bool recursive = false;
  std::vector<std::string> excludes;  // PathPattern patterns
  std::string destinationFolder;      // never read; empty: none
};

// The tree under `folder`. Throws EInOutError when `folder` itself cannot be read;
// a sub-folder that cannot be read yields nothing, as an unreadable folder does in the
// window's list.
SourceTree ReadSourceTree(const std::string& folder, const TreeRules& rules);

// The rules of `job`'s options: its filter as given, its tree settings and destination.
TreeRules TreeRulesOf(const ConversionJob& job, const std::string& filter);

// Fills `job`'s fileNames (and otherFiles, with options.copyOthers) from its source
// folder by its options. Throws EInOutError.
void ListJobFiles(ConversionJob& job, const std::string& filter);

// What a run that leaves out sub-folders would leave behind: the files the filter takes
// in the sub-folders of `folder` (followed by the same rules as with `recursive`) and
// the folders that hold them, a folder before the folders inside it. For the checks
// before a run (CheckBeforeRun).
using LeftInSubfolders = SubfolderFiles;
LeftInSubfolders CountLeftInSubfolders(const std::string& folder, const TreeRules& rules);

}  // namespace quillmere
