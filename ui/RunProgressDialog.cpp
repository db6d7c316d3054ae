#include "RunProgressDialog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "TApplication.h"

namespace {

// The bar counts in thousandths, so that gigabytes fit its int range.
constexpr int kBarSteps = 1000;

}  // namespace

RunProgressDialog::RunProgressDialog(std::vector<QString> names, QWidget* parent)
    : QDialog(parent), names_(std::move(names)) {
  setObjectName(QStringLiteral("RunProgressDialog"));
  const TApplication* app = Application();
  setWindowTitle(app ? app->Title() : QStringLiteral("Quillmere"));
  // Not modal: a modal dialog would make the system drop the main window's close button
  // (the desktop's close request never reaches a window a modal one blocks), and closing
  // the window must cancel the run. The run's owner keeps input from the window instead.
  setWindowModality(Qt::NonModal);
  // A title bar and a close button, nothing to resize or maximise.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

  FileLabel = new QLabel(QStringLiteral("Preparing the keyword list..."), this);
  FileLabel->setObjectName(QStringLiteral("FileLabel"));
  FileLabel->setTextFormat(Qt::PlainText);
  // A long name is cut at the dialog's edge rather than widening it.
  FileLabel->setMinimumWidth(360);
  FileLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  CountLabel = new QLabel(this);
  CountLabel->setObjectName(QStringLiteral("CountLabel"));
  Bar = new QProgressBar(this);
  Bar->setObjectName(QStringLiteral("Bar"));
  Bar->setRange(0, kBarSteps);
  Bar->setValue(0);
  Bar->setTextVisible(true);
  TimeLabel = new QLabel(this);
  TimeLabel->setObjectName(QStringLiteral("TimeLabel"));
  CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
  CancelButton->setObjectName(QStringLiteral("CancelButton"));
  CancelButton->setAutoDefault(false);
  connect(CancelButton, &QPushButton::clicked, this, &RunProgressDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(FileLabel);
  layout->addWidget(CountLabel);
  layout->addWidget(Bar);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(TimeLabel, 1);
  bottom->addWidget(CancelButton);
  layout->addLayout(bottom);
  setFixedSize(sizeHint().expandedTo(QSize(420, 0)));

  elapsed_.start();
  ticker_.setInterval(250);
  connect(&ticker_, &QTimer::timeout, this, &RunProgressDialog::Update);
  ticker_.start();
  Update();
}

void RunProgressDialog::RunStarted(std::size_t fileCount, std::uint64_t totalBytes) {
  progress_.RunStarted(fileCount, totalBytes);
  Update();
}

void RunProgressDialog::FileStarted(std::size_t file, std::uint64_t bytes) {
  // The time left counts from the first file: preparing the list converts nothing.
  if (!converting_.isValid()) converting_.start();
  progress_.FileStarted(file, bytes);
  Update();
}

void RunProgressDialog::FileProgress(std::size_t file, std::uint64_t bytesRead) {
  progress_.FileProgress(file, bytesRead);
  Update();
}

void RunProgressDialog::FileFinished(std::size_t file) {
  progress_.FileFinished(file);
  Update();
}

void RunProgressDialog::reject() {
  if (cancelAsked_) return;
  cancelAsked_ = true;
  CancelButton->setEnabled(false);
  Update();
  emit CancelRequested();
}

void RunProgressDialog::closeEvent(QCloseEvent* event) {
  // The owner closes the dialog with done() when the run has ended; until then a close
  // is a cancel.
  event->ignore();
  reject();
}

void RunProgressDialog::Update() {
  const std::size_t count = progress_.FileCount();
  if (cancelAsked_) {
    FileLabel->setText(QStringLiteral("Cancelling..."));
  } else if (const auto file = progress_.FileInHand()) {
    FileLabel->setText(*file < names_.size() ? names_[*file] : QString());
  } else if (progress_.FilesDone() > 0 && progress_.FilesDone() == count) {
    FileLabel->setText(QStringLiteral("Finishing..."));
  }
  const std::size_t inHand = progress_.FileInHand() ? *progress_.FileInHand() + 1 : progress_.FilesDone();
  CountLabel->setText(count == 0 ? QString() : QStringLiteral("File %1 of %2").arg(inHand).arg(count));
  Bar->setValue(static_cast<int>(progress_.Fraction() * kBarSteps));
  QString times = QStringLiteral("Elapsed %1").arg(
      QString::fromStdString(quillmere::FormatDuration(static_cast<double>(elapsed_.elapsed()) / 1000)));
  if (converting_.isValid()) {
    if (const auto left = progress_.SecondsLeft(static_cast<double>(converting_.elapsed()) / 1000)) {
      times += QStringLiteral(", about %1 left").arg(QString::fromStdString(quillmere::FormatDuration(*left)));
    }
  }
  TimeLabel->setText(times);
}
