#pragma once
// The addresses in a page that name a page of the run which "Convert files to HTML"
// renames ("offers.htm" -> "offers.html"), rewritten so that they follow it; the query
// and the fragment are kept, and so is every other byte of the address as written.
// A flat run follows bare names ("offers.htm", "./offers.htm"); a tree run also follows
// relative paths across folders ("../shop/offers.htm") and "/"-rooted paths, resolved
// against the source folder as the site's root. A page whose <base href> points
// elsewhere keeps its addresses: they do not resolve to files of the run.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/ConversionJob.h"

namespace quillmere {

class RenamedAddresses {
 public:
  // The renamed pages of `job` (none without convertToHtml).
  explicit RenamedAddresses(const ConversionJob& job);

  bool Empty() const { return renamed_.empty(); }

  // Whether a page whose <base href> is `baseHref` resolves its addresses against its
  // own folder, as without one.
  static bool BaseKeepsFolder(std::string_view baseHref);

  // `address`, written in the page whose output is `pageOutput` (its path in the
  // destination; its folders are the source's), rewritten to name the renamed page's
  // output; unset when it names no renamed page.
  std::optional<std::string> Rewrite(std::string_view address, std::string_view pageOutput) const;

 private:
  std::optional<std::string> RewriteBareName(std::string_view path, std::string_view rest) const;
  std::optional<std::string> RewritePath(std::string_view path, std::string_view rest,
                                         std::string_view pageOutput) const;
  // The address `written` (its last part `last` replaced) when the renamed output of
  // `source` ends in what `last` becomes.
  std::optional<std::string> Renamed(const std::string& source, std::string_view written, std::string_view rest) const;

  std::unordered_map<std::string, std::string> renamed_;  // source name -> output name
  bool tree_ = false;
};

}  // namespace quillmere
