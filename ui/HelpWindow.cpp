#include "HelpWindow.h"

#include <QFile>
#include <QStringList>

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
const QStringList kLeftOutSubsections = {QStringLiteral("The picture"), QStringLiteral("Tests of the window")};

bool StartsWithAny(const QString& title, const QStringList& starts) {
  for (const QString& start : starts) {
    if (title.startsWith(start)) return true;
  }
  return false;
}

}  // namespace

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
  resize(760, 640);
}

HelpWindow* ShowHelpWindow(QWidget* owner) {
  auto* window = owner->findChild<HelpWindow*>(QString(), Qt::FindDirectChildrenOnly);
  if (!window) window = new HelpWindow(owner);
  window->show();
  window->raise();
  window->activateWindow();
  return window;
}
