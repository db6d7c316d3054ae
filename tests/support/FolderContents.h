#pragma once
// What a folder holds, to compare before and after a run: directly, the names of its
// entries or each entry with its bytes; or every file of its tree with its bytes.

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "tests/support/TempFolder.h"

namespace quillmere::support {

// The name of every entry: files, folders and anything else.
inline std::set<std::string> FolderContents(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

// Every entry by name with its bytes; a folder (or a link to one) shows as "<folder>".
inline std::map<std::string, std::string> FolderBytes(const std::string& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    entries[entry.path().filename()] = entry.is_directory() ? "<folder>" : ReadFile(entry.path());
  }
  return entries;
}

// Every regular file below `folder`, at any depth, by its path relative to it, with its
// bytes.
inline std::map<std::string, std::string> TreeBytes(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files[entry.path().lexically_relative(folder)] = ReadFile(entry.path());
  }
  return files;
}

}  // namespace quillmere::support
