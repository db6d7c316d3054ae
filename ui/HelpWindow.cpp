#include "HelpWindow.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QKeySequence>
#include <QRegularExpression>
#include <QScreen>
#include <QStringList>
#include <QStyle>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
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

// Where the guide lies under the help's root, as in the source tree, so that its
// relative links resolve the same way in both; the index names the chapters.
const QString kGuideFolder = QStringLiteral("docs/guide");
const QString kGuideIndex = QStringLiteral("README.md");
const QString kHelpRoot = QStringLiteral(":/help");

// How wide a picture of the window may be in the help: small enough that it reads as a
// picture beside the text, not as a second window.
constexpr int kPictureWidth = 360;

// The help's size where the screen allows it; a smaller screen gets nine tenths of it.
constexpr int kHelpWidth = 760;
constexpr int kHelpHeight = 640;

QString ReadText(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A Markdown link or picture: "!" for a picture, the text (which may hold one level of
// brackets and span lines), and a target without blanks. A target in angle brackets is
// an address written out, as in the guide's examples of the clean mode's links.
const QRegularExpression& MarkdownLink() {
  static const QRegularExpression link(QStringLiteral(R"((!?)\[((?:[^\[\]]|\[[^\[\]]*\])*)\]\(([^()\s<>]+)\))"));
  return link;
}

bool IsFence(const QString& line) { return line.trimmed().startsWith(QStringLiteral("```")); }

// `markdown` with `rewrite` applied to each stretch outside fenced code blocks, whose
// lines are examples to be shown as they stand.
template <typename Rewrite>
QString OutsideCode(const QString& markdown, Rewrite rewrite) {
  QString result;
  QString stretch;
  bool inCode = false;
  for (const QString& line : markdown.split(QLatin1Char('\n'))) {
    if (IsFence(line) && !inCode) {
      result += rewrite(stretch);
      stretch.clear();
      inCode = true;
      result += line + QLatin1Char('\n');
    } else if (inCode) {
      if (IsFence(line)) inCode = false;
      result += line + QLatin1Char('\n');
    } else {
      stretch += line + QLatin1Char('\n');
    }
  }
  return result + rewrite(stretch);
}

// The anchor GitHub gives a heading: in lower case, blanks as "-", and of the rest only
// letters, digits, "-" and "_".
QString HeadingAnchor(const QString& title) {
  QString anchor;
  for (const QChar c : title.trimmed().toLower()) {
    if (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_')) {
      anchor += c;
    } else if (c == QLatin1Char(' ')) {
      anchor += QLatin1Char('-');
    }
  }
  return anchor;
}

// The anchor of a chapter's title, its first "# " line outside code.
QString TitleAnchor(const QString& markdown) {
  bool inCode = false;
  for (const QString& line : markdown.split(QLatin1Char('\n'))) {
    if (IsFence(line)) inCode = !inCode;
    if (!inCode && line.startsWith(QStringLiteral("# "))) return HeadingAnchor(line.mid(2));
  }
  return QString();
}

// The links of `markdown`, which lies in the guide's folder, made to work inside the
// help: see GuideMarkdown. `titles` holds each chapter's path under the root with the
// anchor of its title.
QString RewriteLinks(const QString& markdown, const QString& root, const QHash<QString, QString>& titles) {
  QString result;
  qsizetype done = 0;
  for (auto it = MarkdownLink().globalMatch(markdown); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    const QString target = match.captured(3);
    result += markdown.mid(done, match.capturedStart() - done);
    done = match.capturedEnd();
    if (target.startsWith(QLatin1Char('#')) || target.contains(QLatin1Char(':'))) {
      result += match.captured();  // within the chapter, or an address of its own
      continue;
    }
    const QString path = QDir::cleanPath(kGuideFolder + QLatin1Char('/') + target.section(QLatin1Char('#'), 0, 0));
    const QString fragment = target.section(QLatin1Char('#'), 1);
    const QString opening = match.captured(1) + QLatin1Char('[') + match.captured(2) + QStringLiteral("](");
    if (titles.contains(path)) {
      result += opening + QLatin1Char('#') + (fragment.isEmpty() ? titles.value(path) : fragment) + QLatin1Char(')');
    } else if (QFile::exists(root + QLatin1Char('/') + path)) {
      result += opening + path + QLatin1Char(')');
    } else {
      result += match.captured(2);
    }
  }
  return result + markdown.mid(done);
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

QString GuideMarkdown(const QString& root) {
  const QString folder = root + QLatin1Char('/') + kGuideFolder + QLatin1Char('/');
  const QString index = ReadText(folder + kGuideIndex);
  QStringList chapters;
  OutsideCode(index, [&chapters](const QString& text) {
    for (auto it = MarkdownLink().globalMatch(text); it.hasNext();) {
      const QString name = it.next().captured(3).section(QLatin1Char('#'), 0, 0);
      if (name.endsWith(QStringLiteral(".md")) && !name.contains(QLatin1Char('/')) && name != kGuideIndex &&
          !chapters.contains(name)) {
        chapters << name;
      }
    }
    return text;
  });

  QStringList texts = {index};
  QHash<QString, QString> titles = {{kGuideFolder + QLatin1Char('/') + kGuideIndex, TitleAnchor(index)}};
  for (const QString& chapter : chapters) {
    const QString text = ReadText(folder + chapter);
    if (text.isEmpty()) continue;
    texts << text;
    titles.insert(kGuideFolder + QLatin1Char('/') + chapter, TitleAnchor(text));
  }
  QString guide;
  for (const QString& text : texts) {
    guide += OutsideCode(text, [&](const QString& stretch) { return RewriteLinks(stretch, root, titles); });
    guide += QLatin1Char('\n');
  }
  return guide;
}

void NameHeadings(QTextDocument* document) {
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    if (block.blockFormat().headingLevel() == 0 || block.length() <= 1) continue;
    QTextCursor cursor(block);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    QTextCharFormat anchor;
    anchor.setAnchor(true);
    anchor.setAnchorNames({HeadingAnchor(block.text())});
    cursor.mergeCharFormat(anchor);
  }
}

HelpWindow::HelpWindow(QWidget* owner) : QTextBrowser(owner) {
  setObjectName(QStringLiteral("HelpWindow"));
  setWindowFlags(Qt::Window);
  setAttribute(Qt::WA_DeleteOnClose);
  const TApplication* app = Application();
  setWindowTitle((app ? app->Title() : QStringLiteral("Quillmere")) + QStringLiteral(" Help"));
  // The guide's pictures and chapters are compiled in under their paths in the source
  // tree, so the guide's own links name them.
  setSearchPaths({kHelpRoot});
  setOpenExternalLinks(true);
  setMarkdown(GuideMarkdown(kHelpRoot));
  NameHeadings(document());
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
