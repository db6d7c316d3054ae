// Makes the guide's picture of the "Review links" dialog: a clean run of the example
// lists over the example site with "Review links before writing" ticked, one skipped
// occurrence ticked, the home page's row selected and its preview shown, captured with
// the dialog's title bar from the X screen; then the review is cancelled. Run under an X
// server with a window manager (scripts/screenshot.sh).
//
//   review_screenshot EXAMPLES_DIR OUTPUT.png

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <cstdio>

#include "LinkOptionsDialog.h"
#include "LinkPreview.h"
#include "ReviewLinksDialog.h"
#include "ReviewLinksFilter.h"
#include "ReviewLinksModel.h"
#include "TApplication.h"
#include "UiTestSupport.h"
#include "Unit1.h"

namespace {

// The model's first row of `file` whose reason is `reason`, or -1.
int FirstRow(const ReviewLinksModel* model, const std::string& file, quillmere::SuggestionReason reason) {
  for (int row = 0; row < model->rowCount(); ++row) {
    if (model->Row(row).file == file && model->Row(row).reason == reason) return row;
  }
  return -1;
}

void MakeCurrent(ReviewLinksDialog* dialog, int row) {
  const QModelIndex shown = dialog->Filter->mapFromSource(dialog->Model->index(row, ReviewLinksModel::kLink));
  dialog->Table->selectionModel()->setCurrentIndex(shown,
                                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: review_screenshot EXAMPLES_DIR OUTPUT.png\n");
    return 2;
  }
  const QString examples = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
  const QString output = QDir::current().absoluteFilePath(QString::fromLocal8Bit(argv[2]));

  uitest::TestHome home;
  QDir desktop(home.Desktop());
  desktop.mkpath(QStringLiteral("garden-site"));
  desktop.mkpath(QStringLiteral("linked"));
  for (const QString& name : QDir(examples + QStringLiteral("/site")).entryList(QDir::Files)) {
    QFile::copy(examples + QStringLiteral("/site/") + name, home.Desktop() + QStringLiteral("/garden-site/") + name);
  }

  TApplication application(argc, argv);
  application.SetTitle(QStringLiteral("Quillmere"));
  if (!uitest::ShowExampleWindow(examples, QStringLiteral("garden-site"))) return 1;

  // Clean, with the review.
  const bool chosen = uitest::WithLinkOptions(Form1, [](LinkOptionsDialog* dialog) {
    dialog->CleanMode->click();
    dialog->ReviewLinks->click();
    dialog->OkButton->click();
  });
  if (!chosen) {
    std::fprintf(stderr, "the link options dialog did not appear\n");
    delete Form1;
    return 1;
  }

  int status = 1;
  bool taken = false;
  QTimer camera;
  camera.setInterval(100);
  QObject::connect(&camera, &QTimer::timeout, [&] {
    auto* dialog = Form1->findChild<ReviewLinksDialog*>();
    if (taken || !dialog || !dialog->isVisible()) return;
    taken = true;
    // Smaller than it starts, so that the frame fits the screen too, and centred.
    dialog->resize(940, 640);
    dialog->move(dialog->screen()->availableGeometry().center() - dialog->rect().center());
    // The home page's second "compost", skipped for the keyword's limit, ticked; then
    // its first, linked, selected, so that the preview shows the page with both.
    QSignalSpy shown(dialog->Preview, &LinkPreview::Shown);
    const int skipped = FirstRow(dialog->Model, "index.htm", quillmere::SuggestionReason::kKeywordLimit);
    const int linked = FirstRow(dialog->Model, "index.htm", quillmere::SuggestionReason::kNone);
    if (skipped >= 0) {
      MakeCurrent(dialog, skipped);
      QTest::keyClick(dialog->Table, Qt::Key_Space);
    }
    if (linked >= 0) MakeCurrent(dialog, linked);
    dialog->Table->setFocus();
    if (!QTest::qWaitFor([&] { return !shown.isEmpty() && shown.last().at(0).toString() == "index.htm"; }, 20000)) {
      std::fprintf(stderr, "the preview did not show index.htm\n");
    } else {
      // Time for the window manager to draw the frame and the page to paint.
      QTest::qWait(1500);
      const QRect frame = dialog->frameGeometry();
      const QPixmap shot = dialog->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
      if (!shot.isNull() && shot.save(output, "PNG")) {
        std::printf("%s: %dx%d\n", qPrintable(output), shot.width(), shot.height());
        status = 0;
      } else {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(output));
      }
    }
    dialog->reject();
  });
  camera.start();
  {
    // Yes to the question the example lists raise ("seeds" is part of a URL); the
    // review dialog is the camera's.
    uitest::ModalAnswerer answerer(QMessageBox::Yes, {QStringLiteral("ReviewLinksDialog")});
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
  }
  if (!taken) std::fprintf(stderr, "the review dialog did not appear\n");
  delete Form1;
  return status;
}
