#pragma once
// The dialog a long run shows: the file in hand and "File i of N", a bar by bytes, the
// time so far and the time left, and Cancel. Escape and closing the dialog cancel too.
// It does not close itself on a cancel: it says "Cancelling..." until the run has
// stopped, and the run's owner closes it. It is not modal; the owner keeps the window
// from taking input while the run goes on.

#include <QDialog>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/RunProgress.h"

class QLabel;
class QProgressBar;
class QPushButton;

class RunProgressDialog : public QDialog {
  Q_OBJECT

 public:
  // `names` are the job's file names, in list order.
  RunProgressDialog(std::vector<QString> names, QWidget* parent);

  QLabel* FileLabel;
  QLabel* CountLabel;
  QProgressBar* Bar;
  QLabel* TimeLabel;
  QPushButton* CancelButton;

  // The run's progress, from the window's thread.
  void RunStarted(std::size_t fileCount, std::uint64_t totalBytes);
  void FileStarted(std::size_t file, std::uint64_t bytes);
  void FileProgress(std::size_t file, std::uint64_t bytesRead);
  void FileFinished(std::size_t file);

  bool CancelAsked() const { return cancelAsked_; }

 signals:
  // Once, at the first Cancel, Escape or close.
  void CancelRequested();

 public slots:
  // Cancel, Escape and the close button ask the run to stop instead of closing.
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void Update();

  std::vector<QString> names_;
  quillmere::RunProgress progress_;
  QElapsedTimer elapsed_;      // since the dialog was made (the run's start)
  QElapsedTimer converting_;   // since the first file started
  QTimer ticker_;
  bool cancelAsked_ = false;
};
