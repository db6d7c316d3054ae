#include "HelpWindow.h"

#include <QColor>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QKeySequence>
#include <QScreen>
#include <QStringList>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QTextTable>
#include <QTextTableFormat>
#include <QUrl>

#include <algorithm>
#include <vector>

#include "TApplication.h"

namespace {

// Sections for users, by the beginning of their titles; the rest of the README is for
// those who build and change the program.
const QStringList kUserSections = {
    QStringLiteral("The window"),        QStringLiteral("Command line"),
    QStringLiteral("Which files"),       QStringLiteral("Two linking modes"),
    QStringLiteral("How a conversion"),  QStringLiteral("Long runs"),
    QStringLiteral("Checks before"),     QStringLiteral("Memory"),
};
// Subsections for those who build, install or test the program, not for its users.
const QStringList kLeftOutSubsections = {QStringLiteral("The picture"), QStringLiteral("Tests of the window"),
                                         QStringLiteral("Installing"), QStringLiteral("Building"),
                                         QStringLiteral("Starting it from a build")};

// How wide a picture of the window may be in the help: small enough that it reads as a
// picture beside the text, not as a second window.
constexpr int kPictureWidth = 360;

// The help's size where the screen allows it; a smaller screen gets nine tenths of it.
constexpr int kHelpWidth = 760;
constexpr int kHelpHeight = 640;

bool StartsWithAny(const QString& title, const QStringList& starts) {
  for (const QString& start : starts) {
    if (title.startsWith(start)) return true;
  }
  return false;
}

}  // namespace

void FramePictures(QTextDocument* document, int maxWidth) {
  struct Picture {
    int position;
    QTextImageFormat format;
  };
  std::vector<Picture> pictures;
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.charFormat().isImageFormat()) continue;
      for (int i = 0; i < fragment.length(); ++i) {
        pictures.push_back({fragment.position() + i, fragment.charFormat().toImageFormat()});
      }
    }
  }
  // From the end, so that the positions still to come stay valid.
  for (auto picture = pictures.rbegin(); picture != pictures.rend(); ++picture) {
    QTextCursor cursor(document);
    cursor.setPosition(picture->position);
    cursor.setPosition(picture->position + 1, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();

    QTextTableFormat frame;
    frame.setBorder(1);
    frame.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    frame.setBorderBrush(QColor(0x99, 0x99, 0x99));
    frame.setCellSpacing(0);
    frame.setCellPadding(6);
    frame.setMargin(4);
    frame.setBackground(QColor(0xf0, 0xf0, 0xf0));
    cursor.insertTable(1, 1, frame);

    QTextImageFormat image = picture->format;
    const QImage natural = document->resource(QTextDocument::ImageResource, QUrl(image.name())).value<QImage>();
    const QSize size = natural.isNull() ? QSize(maxWidth, maxWidth * 3 / 4) : natural.size();
    const double scale = std::min(1.0, static_cast<double>(maxWidth) / std::max(1, size.width()));
    image.setWidth(size.width() * scale);
    image.setHeight(size.height() * scale);
    cursor.insertImage(image);
    const QString caption = image.property(QTextFormat::ImageAltText).toString();
    if (!caption.isEmpty()) {
      QTextCharFormat italic;
      italic.setFontItalic(true);
      cursor.insertBlock();
      cursor.insertText(QStringLiteral("Picture: ") + caption, italic);
    }
  }
}

QString UserHelpMarkdown(const QString& readme) {
  QString help;
  bool inCode = false;
  bool opening = true;   // before the first "## " section
  bool section = false;  // in a section for users
  bool subsection = true;
  for (const QString& line : readme.split(QLatin1Char('\n'))) {
    if (line.startsWith(QStringLiteral("```"))) {
      inCode = !inCode;
    } else if (!inCode && line.startsWith(QStringLiteral("## "))) {
      opening = false;
      section = StartsWithAny(line.mid(3), kUserSections);
      subsection = true;
    } else if (!inCode && line.startsWith(QStringLiteral("### "))) {
      subsection = !StartsWithAny(line.mid(4), kLeftOutSubsections);
    }
    if (opening || (section && subsection)) help += line + QLatin1Char('\n');
  }
  return help;
}

HelpWindow::HelpWindow(QWidget* owner) : QTextBrowser(owner) {
  setObjectName(QStringLiteral("HelpWindow"));
  setWindowFlags(Qt::Window);
  setAttribute(Qt::WA_DeleteOnClose);
  const TApplication* app = Application();
  setWindowTitle((app ? app->Title() : QStringLiteral("Quillmere")) + QStringLiteral(" Help"));
  // The README's pictures ("docs/window.png") are compiled in next to it.
  setSearchPaths({QStringLiteral(":/help")});
  setOpenExternalLinks(true);
  QFile readme(QStringLiteral(":/help/README.md"));
  if (readme.open(QIODevice::ReadOnly)) setMarkdown(UserHelpMarkdown(QString::fromUtf8(readme.readAll())));
  FramePictures(document(), kPictureWidth);
  FitToScreen(QGuiApplication::primaryScreen());
}

void HelpWindow::keyPressEvent(QKeyEvent* event) {
  // Closes the way a document window does. Taken here rather than as shortcuts, which
  // another window's (the banner's web view) may make ambiguous.
  const bool ctrlW = event->key() == Qt::Key_W && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
  if ((event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) || ctrlW ||
      event->matches(QKeySequence::Close)) {
    close();
    return;
  }
  QTextBrowser::keyPressEvent(event);
}

void HelpWindow::FitToScreen(const QScreen* screen) {
  if (!screen) {
    resize(kHelpWidth, kHelpHeight);
    return;
  }
  const QRect room = screen->availableGeometry();
  // The frame the window manager adds is not known before the window is shown: keep a
  // margin for it.
  const QSize size(std::min(kHelpWidth, room.width() * 9 / 10), std::min(kHelpHeight, room.height() * 9 / 10));
  setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, room));
}

HelpWindow* ShowHelpWindow(QWidget* owner) {
  auto* window = owner->findChild<HelpWindow*>(QString(), Qt::FindDirectChildrenOnly);
  if (!window) {
    window = new HelpWindow(owner);
    if (const QScreen* screen = owner->screen()) window->FitToScreen(screen);
  }
  window->show();
  window->raise();
  window->activateWindow();
  return window;
}
