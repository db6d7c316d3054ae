#pragma once
// The skin's caption: the window's title bar shows the window's caption. The window
// manager draws the bar, so the window stays movable, minimisable and closable by the
// desktop's own means; this component only keeps the caption in step with the window.

#include <QObject>

class QWidget;

class TSkinCaption : public QObject {
  Q_OBJECT

 public:
  explicit TSkinCaption(QWidget* form);

  bool Active() const { return active_; }
  void SetActive(bool active) { active_ = active; }

  // Called once the window is built.
  void Loaded();

 private:
  QWidget* form_;
  bool active_ = true;
};
