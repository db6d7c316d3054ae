#pragma once
// The program's two kinds of message box. Both are modal, centred on the screen, carry
// the application's title as caption and have a single OK button that Enter and Escape
// both press.

#include <QString>

#include <string_view>

// A plain message (the end of a run): no icon.
void ShowMessageBox(const QString& text);
// The same with a "Show Details..." button that unfolds `details` (plain text).
void ShowMessageBox(const QString& text, const QString& details);

// An error: the error icon and `message` (UTF-8) with a full stop appended unless it
// already ends in one or in a character that sorts below it.
void ShowErrorBox(std::string_view message);
// The same with a second line under the message (`informative`, such as where it
// happened) and, unless empty, `details` behind "Show Details...".
void ShowErrorBox(std::string_view message, const QString& informative, const QString& details);

// A question with the warning icon, Yes and No; No is the default and Escape's answer.
// True for Yes.
bool AskYesNoBox(const QString& text, const QString& informative);
