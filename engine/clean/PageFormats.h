#pragma once
// Which format each file of a clean or unlink run is read in: by its name (".md" and
// ".markdown" are Markdown), every file as Markdown when the run says so, HTML otherwise.
// The run's factory hands the converters the formats it knows; without a Markdown format
// every file is HTML.

#include <string_view>

#include "engine/clean/PageFormat.h"

namespace quillmere {

class PageFormats {
 public:
  PageFormats() = default;
  // `markdown` must outlive the chooser; `allMarkdown`: every file is Markdown.
  PageFormats(const PageFormat* markdown, bool allMarkdown) : markdown_(markdown), allMarkdown_(allMarkdown) {}

  const PageFormat& For(std::string_view name) const;

 private:
  const PageFormat* markdown_ = nullptr;
  bool allMarkdown_ = false;
};

}  // namespace quillmere
