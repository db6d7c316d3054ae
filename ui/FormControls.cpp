/*
 * Makes font and child widgets for forms: each widget belongs to the form passed in, which deletes
 * it, and is placed in that form's coordinates. A form should have its font set before it gets
 * labels, since they are measured on creation.
 */
#include "FormControls.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

QFont WindowFont() {
  QFont font = QFontDatabase::hasFamily(QStringLiteral("Tahoma"))
                   ? QFont(QStringLiteral("Tahoma"))
                   : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setPixelSize(13);
  font.setWeight(QFont::Normal);
  font.setItalic(false);
  return font;
}

QLabel* NewLabel(QWidget* form, const char* name, int left, int top, const QString& text) {
  auto* label = new QLabel(text, form);
  label->setObjectName(QLatin1String(name));
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(false);
  label->move(left, top);
  // Measures with the font the label has now; a later font change needs another adjustSize().
  label->adjustSize();
  return label;
}

void SetCaption(QLabel* label, const QString& text) {
  label->setText(text);
  label->adjustSize();
}

QCheckBox* NewCheckBox(QWidget* form, const char* name, const QRect& bounds,
                       const QString& text, bool checked) {
  auto* box = new QCheckBox(text, form);
  box->setObjectName(QLatin1String(name));
  box->setGeometry(bounds);
  box->setChecked(checked);
  return box;
}

QPushButton* NewButton(QWidget* form, const char* name, const QRect& bounds, const QString& text) {
  auto* button = new QPushButton(text, form);
  button->setObjectName(QLatin1String(name));
  button->setGeometry(bounds);
  // In a QDialog, Qt makes push buttons auto-default, so a focused one would take Enter.
  button->setAutoDefault(false);
  button->setDefault(false);
  return button;
}
