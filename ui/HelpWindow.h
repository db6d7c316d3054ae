#pragma once
// The program's own help, for when the maker's help page cannot be shown (the build has
// no web host, or no browser starts): the user sections of the README, compiled into the
// program, in a plain window of its own.

#include <QString>
#include <QTextBrowser>

// The README's sections for users, as Markdown: its opening lines, and each "## "
// section whose title begins like one of the window's, the command line's and the
// conversion's, without the subsections about the pictures and the tests. Code blocks
// are kept whole (a "#" inside one is no heading).
QString UserHelpMarkdown(const QString& readme);

class HelpWindow : public QTextBrowser {
  Q_OBJECT

 public:
  // A window of its own, owned by `owner` (closed and deleted with it).
  explicit HelpWindow(QWidget* owner);
};

// Shows `owner`'s help window, making it the first time, and brings it to the front.
HelpWindow* ShowHelpWindow(QWidget* owner);
