/*
 * Collects the folder-tree switches during parsing, then checks them together and copies them into
 * the job's options.
 */
#include "TreeOptions.h"

TreeOptions::TreeOptions(CLI::App& app) {
  app.add_flag("--recursive", recursive_, "the files of the sub-folders too");
  app.add_option("--exclude", excludes_, "a sub-folder not to follow")->type_name("PATTERN")->take_all();
  app.add_flag("--copy-others", copyOthers_, "copy the files the filter does not take");
}

void TreeOptions::Apply(quillmere::ConversionOptions& options) const {
  if (!excludes_.empty() && !recursive_) {
    throw CLI::ValidationError("--exclude names sub-folders; it needs --recursive");
  }
  for (const std::string& pattern : excludes_) {
    // npos means no character other than a slash, which covers both "" and "//".
    if (pattern.find_first_not_of('/') == std::string::npos) {
      throw CLI::ValidationError("--exclude needs a pattern such as \"drafts\" or \"**/old\", not \"" + pattern + "\"");
    }
  }
  // Reached only when the checks above pass, so a rejected command line leaves the options
  // unchanged.
  options.recursive = recursive_;
  options.excludes = excludes_;
  options.copyOthers = copyOthers_;
}
