#include "engine/markdown/MarkdownFormat.h"

#include "engine/markdown/MarkdownLink.h"
#include "engine/markdown/MarkdownMap.h"

namespace quillmere {
namespace {

class MarkdownFormat final : public PageFormat {
 public:
  std::string_view Name() const override { return "Markdown"; }
  bool DeclaresEncoding() const override { return false; }
  void Map(std::string_view page, const ConversionOptions& options, PageMap& map, Heartbeat* heart,
           bool withShaded) const override {
    MapMarkdown(page, options, map, heart, withShaded);
  }
  bool Wraps(std::string_view page, std::size_t start, std::size_t end) const override {
    return MarkdownWraps(page, start, end);
  }
  bool WritesOwnMarkup() const override { return true; }
  // The empty title is the mark; a batch id would show as the link's tooltip, so it is
  // not written (see UnlinkMarkdown).
  Markup LinkMarkup(std::string_view url, bool marked, std::string_view) const override {
    return {MarkdownLinkOpen(), MarkdownLinkClose(url, marked)};
  }
  std::size_t UnlinkMarks(std::string_view page, std::string& out, Heartbeat* heart, std::string_view batch,
                          std::size_t limit) const override {
    return UnlinkMarkdown(page, out, heart, batch, limit);
  }
};

}  // namespace

const PageFormat& MarkdownPageFormat() {
  static const MarkdownFormat format;
  return format;
}

}  // namespace quillmere
