#pragma once
// The program's two kinds of message box. Both are modal, centred on the screen, carry
// the application's title as caption and have a single OK button that Enter and Escape
// both press.

#include <QString>

#include <string_view>

// A plain message (the end of a run): no icon.
void ShowMessageBox(const QString& text);

// An error: the error icon and `message` (UTF-8) with a full stop appended unless it
// already ends in one or in a character that sorts below it.
void ShowErrorBox(std::string_view message);
