#pragma once
// The program's own help, for when the maker's help page cannot be shown (the build has
// no web host, or no browser starts): the user sections of the README, compiled into the
// program, in a plain window of its own.

#include <QString>
#include <QTextBrowser>

class QScreen;
class QTextDocument;

// The README's sections for users, as Markdown: its opening lines, and each "## "
// section whose title begins like one of the window's, the command line's and the
// conversion's, without the subsections about building, installing, the pictures and
// the tests. Code blocks are kept whole (a "#" inside one is no heading).
QString UserHelpMarkdown(const QString& readme);

// Each picture of `document` scaled down to at most `maxWidth` pixels wide and set in a
// grey frame of its own with its caption ("Picture: " and its alternative text) under it,
// so that a picture of the window is not taken for a second live one.
void FramePictures(QTextDocument* document, int maxWidth);

class HelpWindow : public QTextBrowser {
  Q_OBJECT

 public:
  // A window of its own, owned by `owner` (closed and deleted with it), sized to fit the
  // primary screen. Escape and Ctrl+W close it.
  explicit HelpWindow(QWidget* owner);

  // Sized to 760 by 640 pixels, or less where `screen`'s free room is smaller, and
  // centred on that room.
  void FitToScreen(const QScreen* screen);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// Shows `owner`'s help window, making it the first time, and brings it to the front.
HelpWindow* ShowHelpWindow(QWidget* owner);
