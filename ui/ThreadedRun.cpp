#include "ThreadedRun.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <mutex>
#include <stop_token>
#include <thread>
#include <utility>

#include "MessageBoxes.h"
#include "RunProgressDialog.h"
#include "engine/EInOutError.h"

namespace {

// Hears the run on its thread and hands all of it to the window's thread, where the
// dialog lives.
class ThreadReporter : public quillmere::RunReporter {
 public:
  explicit ThreadReporter(RunProgressDialog* dialog) : dialog_(dialog) {}

  // The end message is shown by the window's thread once the run is over.
  void ShowMessage(const std::string& message) override {
    std::lock_guard lock(mutex_);
    message_ = message;
  }
  std::string Message() {
    std::lock_guard lock(mutex_);
    return message_;
  }
  // The run waits until the user has read it, as it did on the window's thread.
  void ShowWarning(const std::string& message) override {
    QMetaObject::invokeMethod(
        dialog_, [message] { ShowMessageBox(QString::fromStdString(message)); }, Qt::BlockingQueuedConnection);
  }
  void RunStarted(std::size_t fileCount, std::uint64_t totalBytes) override {
    Post([=](RunProgressDialog* dialog) { dialog->RunStarted(fileCount, totalBytes); });
  }
  void FileStarted(std::size_t file, std::uint64_t bytes) override {
    Post([=](RunProgressDialog* dialog) { dialog->FileStarted(file, bytes); });
  }
  void FileProgress(std::size_t file, std::uint64_t bytesRead) override {
    Post([=](RunProgressDialog* dialog) { dialog->FileProgress(file, bytesRead); });
  }
  void FileFinished(const quillmere::FileTally& file, std::span<const quillmere::LinkRecord>) override {
    const std::size_t index = file.file;
    Post([=](RunProgressDialog* dialog) { dialog->FileFinished(index); });
  }

 private:
  void Post(std::function<void(RunProgressDialog*)> call) {
    RunProgressDialog* dialog = dialog_;
    QMetaObject::invokeMethod(dialog, [dialog, call = std::move(call)] { call(dialog); }, Qt::QueuedConnection);
  }

  RunProgressDialog* dialog_;
  std::mutex mutex_;
  std::string message_;
};

// While a run goes on, the window takes no input (before its dialog is up, too), and
// closing it (its close button, Alt+F4) asks the run to stop instead.
class InputBlocker : public QObject {
 public:
  InputBlocker(QWidget* window, std::function<void()> onClose) : window_(window), onClose_(std::move(onClose)) {
    qApp->installEventFilter(this);
  }
  ~InputBlocker() override { qApp->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != window_) return false;
    switch (event->type()) {
      case QEvent::Close:
        if (widget != window_) return false;
        event->ignore();
        onClose_();
        return true;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::ContextMenu:
      case QEvent::DragEnter:
      case QEvent::Drop:
        return true;
      default:
        return false;
    }
  }

 private:
  QWidget* window_;
  std::function<void()> onClose_;
};

}  // namespace

ThreadedRunEnd RunOnThread(QWidget* window, const std::vector<std::string>& fileNames, const ThreadedWork& work) {
  std::vector<QString> names;
  names.reserve(fileNames.size());
  for (const std::string& name : fileNames) names.push_back(QFile::decodeName(QByteArray::fromStdString(name)));
  RunProgressDialog dialog(std::move(names), window);
  std::stop_source stop;
  QObject::connect(&dialog, &RunProgressDialog::CancelRequested, [&stop] { stop.request_stop(); });
  ThreadReporter reporter(&dialog);
  ThreadedRunEnd end;
  {
    // A closed window cancels like the dialog's button, which also says so.
    InputBlocker blocker(window, [&dialog] { dialog.reject(); });
    QEventLoop loop;
    QTimer delay;
    delay.setSingleShot(true);
    QObject::connect(&delay, &QTimer::timeout, &dialog, [&dialog] { dialog.show(); });
    delay.start(kProgressDialogDelayMs);
    quillmere::RunControl control;
    control.stop = stop.get_token();
    std::thread worker([&] {
      try {
        work(reporter, control, end.summary);
      } catch (...) {
        end.failure = std::current_exception();
      }
      QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    delay.stop();
    dialog.hide();
  }
  end.message = reporter.Message();
  return end;
}

void ShowFailure(const std::exception_ptr& failure, const QString& details) {
  // The window's own top level for a run: the error box as every failure gets it, with
  // the place and the files finished before.
  try {
    std::rethrow_exception(failure);
  } catch (const quillmere::EInOutError& error) {
    const QString where =
        error.Where().empty() ? QString() : QStringLiteral("While %1.").arg(QString::fromStdString(error.Where()));
    ShowErrorBox(error.what(), where, details);
  } catch (const std::exception& error) {
    ShowErrorBox(error.what(), {}, details);
  }
}
