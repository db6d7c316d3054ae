/*
 * Puts HTML behind the PageFormat interface by forwarding mapping and mark removal to MapPage and
 * UnlinkMarked, through one object that holds no data of its own.
 */
#include "engine/clean/HtmlPageFormat.h"

#include "engine/clean/Unlinker.h"

namespace quillmere {
namespace {

class HtmlFormat final : public PageFormat {
 public:
  std::string_view Name() const override { return "HTML"; }
  bool DeclaresEncoding() const override { return true; }
  void Map(std::string_view page, const ConversionOptions& options, PageMap& map, Heartbeat* heart,
           bool withShaded) const override {
    MapPage(page, options, map, heart, withShaded);
  }
  // The tokenizer's text runs already hold nothing a link could change.
  bool Wraps(std::string_view, std::size_t, std::size_t) const override { return true; }
  // False leaves the <a> elements to the linker, which is why LinkMarkup below has nothing to give
  // and returns an empty Markup.
  bool WritesOwnMarkup() const override { return false; }
  Markup LinkMarkup(std::string_view, bool, std::string_view) const override { return {}; }
  std::size_t UnlinkMarks(std::string_view page, std::string& out, Heartbeat* heart, std::string_view batch,
                          std::size_t limit) const override {
    return UnlinkMarked(page, out, heart, batch, limit);
  }
};

}  // namespace

const PageFormat& HtmlPageFormat() {
  // Built on the first call, once even when threads race, and kept until program exit, so callers
  // may hold the reference.
  static const HtmlFormat format;
  return format;
}

}  // namespace quillmere
