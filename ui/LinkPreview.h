#pragma once
// The review's preview: a page of the source folder as a browser renders it, with the
// links about to be written highlighted. It shows only what it is given and the files of
// the source folder the page refers to (pictures, styles); nothing from the network and
// no other file, runs none of the page's own scripts, and follows no link.

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QWebEngineView>

class QWebEngineLoadingInfo;
class QWebEngineProfile;
class PreviewSchemeHandler;

// Makes the preview's address scheme known to the web engine. Call once, before the
// application object is made.
void RegisterLinkPreviewScheme();

class LinkPreview : public QWebEngineView {
  Q_OBJECT

 public:
  explicit LinkPreview(QWidget* parent = nullptr);
  ~LinkPreview() override;

  // Shows `html`, the page `name` of `sourceFolder` as it would be written, and
  // highlights every link that carries data-quillmere="`batch`"; the `current`-th of
  // them (counted from 0 in the page's order; -1 for none) is outlined and scrolled to.
  void ShowPage(const QString& sourceFolder, const QString& name, const QByteArray& html, const QString& batch,
                int current);
  // Shows a line of text instead of a page.
  void ShowText(const QString& text);

  // The page asked for last ("" for a text), and the page on the screen: the name of the
  // last Shown, until another page or text is asked for.
  const QString& Name() const { return name_; }
  const QString& ShownName() const { return shownName_; }

 signals:
  // The page or text asked for last is on the screen, highlighted; `marked` counts the
  // highlighted links (0 for a text).
  void Shown(const QString& name, int marked);

 private:
  void Load(const QString& name);
  void LoadingChanged(const QWebEngineLoadingInfo& info);

  QWebEngineProfile* profile_;
  PreviewSchemeHandler* handler_;
  QString name_;
  QString shownName_;
  QString batch_;
  int current_ = -1;
  QUrl loading_;
  int generation_ = 0;
};
