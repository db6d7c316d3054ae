#include "AnchoredLayout.h"

#include <algorithm>
#include <cmath>

AnchoredLayout::AnchoredLayout(QWidget* form) : form_(form), designed_(form->size()) {}

void AnchoredLayout::Add(QWidget* control, Shares shares) {
  controls_.push_back({control, control->geometry(), shares});
}

void AnchoredLayout::Apply() {
  const int dw = std::max(0, form_->width() - designed_.width());
  const int dh = std::max(0, form_->height() - designed_.height());
  auto part = [](double share, int extra) { return static_cast<int>(std::lround(share * extra)); };
  for (const Anchored& anchored : controls_) {
    if (!anchored.control) continue;
    const QRect& designed = anchored.designed;
    const Shares& shares = anchored.shares;
    // Each edge rounded on its own, so that controls that meet or keep a gap (a tree's
    // lower edge and the label under it) keep doing so at every size.
    const int left = designed.left() + part(shares.left, dw);
    const int top = designed.top() + part(shares.top, dh);
    if (shares.width == 0 && shares.height == 0) {
      anchored.control->move(left, top);
      continue;
    }
    const int right = designed.left() + designed.width() + part(shares.left + shares.width, dw);
    const int bottom = designed.top() + designed.height() + part(shares.top + shares.height, dh);
    anchored.control->setGeometry(left, top, right - left, bottom - top);
  }
}
