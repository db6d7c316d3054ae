#include "engine/clean/Unlinker.h"

#include <memory>
#include <vector>

#include "engine/clean/EncodedPage.h"
#include "engine/clean/HtmlTokenizer.h"
#include "engine/clean/PageEncoding.h"
#include "engine/base/Text.h"

namespace quillmere {
namespace {

bool IsMarker(std::string_view name) {
  if (name.size() != kLinkMarker.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (LowerAscii(name[i]) != kLinkMarker[i]) return false;
  }
  return true;
}

// Collects the byte ranges to take out, in page order.
class MarkFinder : public HtmlVisitor {
 public:
  MarkFinder(std::string_view page, std::string_view batch) : page_(page), batch_(batch) {}

  struct Range {
    std::size_t start;
    std::size_t end;
  };

  void OnText(std::size_t, std::size_t, HtmlTextKind) override {}

  void OnTag(const HtmlTag& tag) override {
    if (tag.isEnd) {
      if (tag.name == "a" && linkOpen_) {
        cuts.push_back({tag.start, tag.end});
        linkOpen_ = false;
      }
      return;
    }
    if (tag.name == "a") {
      linkOpen_ = false;  // a new <a> ends one still open, as in a browser
    } else if (tag.name != "br") {
      return;
    }
    for (const HtmlAttribute& attribute : tag.attributes) {
      if (!IsMarker(attribute.name)) continue;
      // The first attribute of a name counts, as in a browser.
      if (!batch_.empty() && page_.substr(attribute.valueStart, attribute.valueEnd - attribute.valueStart) != batch_) {
        return;
      }
      cuts.push_back({tag.start, tag.end});
      if (tag.name == "a") {
        linkOpen_ = true;
        ++links;
      }
      return;
    }
  }

  std::vector<Range> cuts;
  std::size_t links = 0;

 private:
  std::string_view page_;
  std::string_view batch_;
  bool linkOpen_ = false;
};

}  // namespace

std::size_t UnlinkMarked(std::string_view page, std::string& out, Heartbeat* heart, std::string_view batch,
                         std::size_t limit) {
  // Finding the marks reads the page token by token; copying it around them is quick.
  HeartbeatPart finding(heart, 0.0, 0.8);
  HeartbeatPart copying(heart, 0.8, 1.0);
  // A page in another encoding is read as the linker read it, so its marks are found in
  // the same text; the cuts then go back to the page's bytes.
  const PageEncoding encoding = DetectPageEncoding(page);
  std::unique_ptr<EncodedPage> decoded;
  if (!encoding.IsUtf8()) {
    decoded = std::make_unique<EncodedPage>();
    if (!decoded->Read(page, encoding.name, limit)) decoded.reset();
  }
  const std::string_view text = decoded ? decoded->Text() : page;
  MarkFinder finder(text, batch);
  TokenizeHtml(text, finder, heart ? &finding : nullptr);
  if (decoded) {
    for (MarkFinder::Range& cut : finder.cuts) cut = {decoded->PageOffset(cut.start), decoded->PageOffset(cut.end)};
  }
  Pulse pulse(heart ? &copying : nullptr, page.size());
  out.reserve(out.size() + page.size());
  std::size_t copied = 0;
  for (const MarkFinder::Range& cut : finder.cuts) {
    pulse.At(cut.start);
    out.append(page.substr(copied, cut.start - copied));
    copied = cut.end;
  }
  out.append(page.substr(copied));
  return finder.links;
}

}  // namespace quillmere
