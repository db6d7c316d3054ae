#include "MessageBoxes.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

#include "TApplication.h"
#include "engine/EInOutError.h"

namespace {

QString BoxTitle() {
  if (TApplication* app = Application()) return app->Title();
  return QCoreApplication::applicationName();
}

void ShowBox(QMessageBox::Icon icon, const QString& text) {
  // No parent: a parentless dialog is centred on the screen rather than on a window.
  QMessageBox box(icon, BoxTitle(), text, QMessageBox::NoButton);
  // Messages carry file names; nothing in them may be read as markup.
  box.setTextFormat(Qt::PlainText);
  QPushButton* ok = box.addButton(QMessageBox::Ok);
  box.setDefaultButton(ok);
  box.setEscapeButton(ok);
  box.exec();
}

}  // namespace

void ShowMessageBox(const QString& text) { ShowBox(QMessageBox::NoIcon, text); }

void ShowErrorBox(std::string_view message) {
  ShowBox(QMessageBox::Critical, QString::fromStdString(quillmere::WithFullStop(message)));
}
