#include "engine/clean/PageSplice.h"

#include <algorithm>
#include <new>

namespace quillmere {

void SplicePage(std::string_view page, std::vector<SpliceEdit>& edits, std::span<const std::size_t> kindStarts,
                EncodedPage* decoded, std::size_t limit, std::string& out, Heartbeat* heart) {
  HeartbeatPart copying(heart, 1.0 / 7, 1.0);
  // The order is total, so any sort gives the same; merging the kinds, when each is in
  // page order, costs what the edits number, and a sort stays for any kind that is not.
  const auto before = [](const SpliceEdit& a, const SpliceEdit& b) {
    return a.at != b.at ? a.at < b.at : a.order < b.order;
  };
  if (heart) heart->Beat(0.0);
  const auto kindEnd = [&](std::size_t k) {
    return k < kindStarts.size() ? edits.begin() + static_cast<std::ptrdiff_t>(kindStarts[k]) : edits.end();
  };
  bool inOrder = true;
  for (std::size_t k = 0; k <= kindStarts.size() && inOrder; ++k) {
    inOrder = std::is_sorted(k == 0 ? edits.begin() : kindEnd(k - 1), kindEnd(k), before);
  }
  if (inOrder) {
    for (std::size_t k = 0; k < kindStarts.size(); ++k) std::inplace_merge(edits.begin(), kindEnd(k), kindEnd(k + 1), before);
  } else {
    std::sort(edits.begin(), edits.end(), before);
  }
  if (heart) heart->Beat(1.0 / 7);

  // A decoded page's edits go to the same places in its own bytes, in its encoding.
  std::string markup;
  if (decoded != nullptr) {
    std::vector<std::size_t> starts;
    starts.reserve(edits.size() + 1);
    for (SpliceEdit& edit : edits) {
      starts.push_back(markup.size());
      if (edit.address) {
        decoded->AppendAddress(edit.text, markup);
      } else {
        decoded->Append(edit.text, markup);
      }
      const std::size_t end = decoded->PageOffset(edit.at + edit.replaced);
      edit.at = decoded->PageOffset(edit.at);
      edit.replaced = end - edit.at;
    }
    starts.push_back(markup.size());
    for (std::size_t e = 0; e < edits.size(); ++e) {
      edits[e].text = std::string_view(markup).substr(starts[e], starts[e + 1] - starts[e]);
    }
  }

  std::size_t inserted = 0;
  for (const SpliceEdit& edit : edits) inserted += edit.text.size();
  if (page.size() + inserted > limit) throw std::bad_alloc();
  out.reserve(out.size() + page.size() + inserted);
  std::size_t copied = 0;
  Pulse pulse(heart ? &copying : nullptr, page.size());
  for (const SpliceEdit& edit : edits) {
    pulse.At(edit.at);
    out.append(page.substr(copied, edit.at - copied));
    out.append(edit.text);
    copied = edit.at + edit.replaced;
  }
  out.append(page.substr(copied));
}

}  // namespace quillmere
