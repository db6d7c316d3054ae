#pragma once
// The program's own help, for when the maker's help page cannot be shown (the build has
// no web host, or no browser starts): the user's guide, compiled into the program, in a
// plain window of its own.

#include <QString>
#include <QTextBrowser>

class QScreen;
class QTextDocument;

// The user's guide under `root` as one Markdown text: its index
// (docs/guide/README.md), the list of chapters, then each chapter the index links to,
// in the index's order. Links to a chapter or a section of one become links within the
// text ("#" and the heading's anchor, see NameHeadings), pictures are named by their
// path under `root`, and a link to a document that is not under `root` keeps only its
// text, since the help cannot show it. Code blocks are left as they are.
QString GuideMarkdown(const QString& root);

// Gives each heading of `document` the anchor GitHub gives it ("Folder trees" ->
// "folder-trees"), the one the guide's links name, so that they lead to it.
void NameHeadings(QTextDocument* document);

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
