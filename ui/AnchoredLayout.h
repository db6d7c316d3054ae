#pragma once
// Keeps controls placed at fixed pixel positions in step with their form's size: when the
// form is larger than the size it was laid out at, each control moves and grows by its
// own shares of the difference, so at that size every control is exactly where it was
// put. A control with no share of the growth keeps its own size (a label sized to its
// text) and only moves.

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <vector>

class AnchoredLayout {
 public:
  // Shares of the extra width (left, width) and the extra height (top, height).
  struct Shares {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
  };

  // `form`'s present size is the size its controls are laid out at.
  explicit AnchoredLayout(QWidget* form);

  // `control`, at its present place, moves and grows by `shares`.
  void Add(QWidget* control, Shares shares);

  // Places every control for the form's present size (call it from the form's
  // resizeEvent). A form smaller than its laid-out size is treated as that size.
  void Apply();

 private:
  struct Anchored {
    QPointer<QWidget> control;
    QRect designed;
    Shares shares;
  };

  QWidget* form_;
  QSize designed_;
  std::vector<Anchored> controls_;
};
