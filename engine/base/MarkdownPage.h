#pragma once
// Whether a page is read as Markdown: every page when the run says all of them are,
// otherwise a file whose name ends in ".md" or ".markdown", in any ASCII case. The one
// rule for every layer that asks (formats, output names, the site's pages), so that
// they never disagree about a page.

#include <string_view>

namespace quillmere {

// `allMarkdown` is the run's word that every page is Markdown
// (ConversionOptions::markdown).
bool IsMarkdownPage(std::string_view name, bool allMarkdown);

}  // namespace quillmere
