#pragma once
// The look of the program's forms in code: their font, and controls placed at fixed
// pixel positions the way the main window and its dialogs lay them out.

#include <QFont>
#include <QRect>
#include <QString>

class QCheckBox;
class QLabel;
class QPushButton;
class QWidget;

// Tahoma at 13 pixels; where it is missing, the system's sans font at the same size.
QFont WindowFont();

// Labels size themselves to their text and never wrap; a long one runs past the form's
// edge and is cut off there.
QLabel* NewLabel(QWidget* form, const char* name, int left, int top, const QString& text);
// A new text for a label made by NewLabel, which it sizes to anew.
void SetCaption(QLabel* label, const QString& text);

QCheckBox* NewCheckBox(QWidget* form, const char* name, const QRect& bounds,
                       const QString& text, bool checked);

// A button that never answers Enter on its form's behalf; a dialog names its default
// button itself.
QPushButton* NewButton(QWidget* form, const char* name, const QRect& bounds, const QString& text);
