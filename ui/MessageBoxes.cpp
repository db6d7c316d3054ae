#include "MessageBoxes.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "TApplication.h"
#include "engine/EInOutError.h"

namespace {

QString BoxTitle() {
  if (TApplication* app = Application()) return app->Title();
  return QCoreApplication::applicationName();
}

// The second line under a box's message, as plain text like the message (Qt would take
// a path with "<" in it for markup otherwise).
void SetInformativeText(QMessageBox& box, const QString& informative) {
  if (informative.isEmpty()) return;
  box.setInformativeText(informative);
  if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
    label->setTextFormat(Qt::PlainText);
  }
}

void ShowBox(QMessageBox::Icon icon, const QString& text, const QString& informative = {},
             const QString& details = {}) {
  // No parent: a parentless dialog is centred on the screen rather than on a window.
  QMessageBox box(icon, BoxTitle(), text, QMessageBox::NoButton);
  // Messages carry file names; nothing in them may be read as markup.
  box.setTextFormat(Qt::PlainText);
  SetInformativeText(box, informative);
  if (!details.isEmpty()) box.setDetailedText(details);
  QPushButton* ok = box.addButton(QMessageBox::Ok);
  box.setDefaultButton(ok);
  box.setEscapeButton(ok);
  box.exec();
}

}  // namespace

void ShowMessageBox(const QString& text) { ShowBox(QMessageBox::NoIcon, text); }

void ShowMessageBox(const QString& text, const QString& details) {
  ShowBox(QMessageBox::NoIcon, text, {}, details);
}

void ShowErrorBox(std::string_view message) {
  ShowBox(QMessageBox::Critical, QString::fromStdString(quillmere::WithFullStop(message)));
}

void ShowErrorBox(std::string_view message, const QString& informative, const QString& details) {
  ShowBox(QMessageBox::Critical, QString::fromStdString(quillmere::WithFullStop(message)), informative, details);
}

bool AskYesNoBox(const QString& text, const QString& informative) {
  QMessageBox box(QMessageBox::Warning, BoxTitle(), text, QMessageBox::NoButton);
  box.setTextFormat(Qt::PlainText);
  SetInformativeText(box, informative);
  box.addButton(QMessageBox::Yes);
  QPushButton* no = box.addButton(QMessageBox::No);
  // Going ahead replaces files, so only a deliberate Yes does it.
  box.setDefaultButton(no);
  box.setEscapeButton(no);
  return box.exec() == QMessageBox::Yes;
}
