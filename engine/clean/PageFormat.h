#pragma once
// What the clean mode needs to know of a page's format, so that one linker serves pages
// written in several: where links may go (a PageMap), whether a link may wrap a given
// stretch of text, the markup around an inserted link, and how the marked links come out
// again. HTML is the format of the mode's own (HtmlPageFormat); others stand beside it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/ConversionOptions.h"
#include "engine/base/Heartbeat.h"
#include "engine/clean/PageMap.h"

namespace quillmere {

class PageFormat {
 public:
  virtual ~PageFormat() = default;

  // The name the run's messages use ("HTML", "Markdown").
  virtual std::string_view Name() const = 0;

  // Whether a page of this format may declare its own encoding (a <meta charset>) and is
  // read in it; otherwise it is read as UTF-8 bytes.
  virtual bool DeclaresEncoding() const = 0;

  // Maps `page` into `map` (see PageMap; views point into `page`). Throws what `heart`
  // throws.
  virtual void Map(std::string_view page, const ConversionOptions& options, PageMap& map, Heartbeat* heart,
                   bool withShaded) const = 0;

  // Whether the bytes [start, end) of `page`, inside one of the map's linkable or shaded
  // ranges, can be wrapped in a link without changing how the rest of the page reads.
  virtual bool Wraps(std::string_view page, std::size_t start, std::size_t end) const = 0;

  // The markup that goes before and after the text of an inserted link to `url` (as the
  // user typed it); `marked`: it carries the mark UnlinkMarks finds, stamped with `batch`
  // where the format can say one. Null for HTML, whose markup the linker writes itself
  // (its options: target, rel, the status bar).
  struct Markup {
    std::string open;
    std::string close;
  };
  virtual bool WritesOwnMarkup() const = 0;
  virtual Markup LinkMarkup(std::string_view url, bool marked, std::string_view batch) const = 0;

  // Appends `page` without the links a clean run marked (of `batch` alone when given) to
  // `out`; returns how many were taken out. Throws std::bad_alloc past `limit` bytes and
  // what `heart` throws.
  virtual std::size_t UnlinkMarks(std::string_view page, std::string& out, Heartbeat* heart, std::string_view batch,
                                  std::size_t limit) const = 0;
};

}  // namespace quillmere
