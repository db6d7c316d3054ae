#pragma once
// The window's skin: a style sheet stored with the program that gives the window and its
// standard controls (buttons, check boxes, edits, lists, trees, scroll bars) a painted
// look of their own. It changes the look only.

#include <QObject>
#include <QString>

class QWidget;

class TSkinData : public QObject {
  Q_OBJECT

 public:
  // Skins `form`, the main window, and the controls on it.
  explicit TSkinData(QWidget* form);

  bool Active() const { return active_; }
  // Switching the skin on or off repaints the window at once (once it has loaded).
  void SetActive(bool active);

  // Applies the skin when it is switched on; called once the window is built.
  void Loaded();

  static QString SkinFile() { return QStringLiteral(":/skin/quillmere.qss"); }

 private:
  void Apply();

  QWidget* form_;
  bool active_ = true;
  bool loaded_ = false;
};
