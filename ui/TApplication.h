#pragma once
// The application object: holds the title shown on the task bar and on every message box,
// and is the one place where a failure that leaves an event handler is caught and shown.

#include <QApplication>
#include <QString>

#include <exception>
#include <functional>

class TApplication : public QApplication {
  Q_OBJECT

 public:
  // Must be the process's only QApplication; the window and its tests rely on its
  // exception handling.
  TApplication(int& argc, char** argv);

  const QString& Title() const { return title_; }
  void SetTitle(const QString& title);

  // Delivers every event; an exception that leaves the receiver's handler is shown in
  // the error box, and the event loop goes on with the next event.
  bool notify(QObject* receiver, QEvent* event) override;

  // Runs `step` outside the event loop (while the window is being built) with the same
  // treatment as a handler: a failure is shown and the caller carries on.
  void Guarded(const std::function<void()>& step);

  // The default handler: shows the exception in the error box and returns once it is
  // confirmed.
  void HandleException(const std::exception& error);

 private:
  QString title_;
};

// The running TApplication (null before it exists or when another QApplication runs).
TApplication* Application();
