#include "LinkPreview.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonValue>
#include <QMimeDatabase>
#include <QStringDecoder>
#include <QPointer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

namespace {

// quillmere-preview:/PATH, PATH the page's name in the source folder, so that the
// page's relative addresses of pictures and styles lead to their files.
const QByteArray kScheme = QByteArrayLiteral("quillmere-preview");

QUrl PreviewUrl(const QString& name, int generation) {
  QUrl url;
  url.setScheme(QString::fromLatin1(kScheme));
  url.setPath(QLatin1Char('/') + name);
  // A new address for every showing: the engine would take an unchanged one from its
  // cache.
  url.setQuery(QStringLiteral("v=%1").arg(generation));
  return url;
}

// Nothing leaves the machine: only the preview's own addresses, and what a page makes
// of itself (data: and blob: addresses), are loaded.
class LocalOnly : public QWebEngineUrlRequestInterceptor {
 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    const QByteArray scheme = info.requestUrl().scheme().toLatin1();
    if (scheme != kScheme && scheme != "data" && scheme != "blob") info.block(true);
  }
};

// The preview follows no link: the page it was given is the only one it shows.
class PreviewPage : public QWebEnginePage {
 public:
  PreviewPage(QWebEngineProfile* profile, QObject* parent, const QUrl* loading)
      : QWebEnginePage(profile, parent), loading_(loading) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
    if (isMainFrame) return url == *loading_;
    return url.scheme().toLatin1() == kScheme;
  }
  // The page's own scripts do not run; what is left to say is of no use to the user.
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}

 private:
  const QUrl* loading_;
};

}  // namespace

// Serves the page being previewed under its name, and the other files of the source
// folder it refers to, read-only; nothing outside that folder.
class PreviewSchemeHandler : public QWebEngineUrlSchemeHandler {
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

  void Set(const QString& sourceFolder, const QString& path, const QByteArray& html) {
    folder_ = sourceFolder.isEmpty() ? QString() : QFileInfo(sourceFolder).canonicalFilePath();
    path_ = path;
    html_ = html;
  }

  void requestStarted(QWebEngineUrlRequestJob* job) override {
    const QString path = job->requestUrl().path();
    if (path == path_) {
      Reply(job, HtmlType(html_), html_);
      return;
    }
    if (!folder_.isEmpty() && job->requestMethod() == "GET") {
      // cleanPath keeps ".." from climbing above the root, and the canonical path keeps
      // a link from leading out of the folder.
      const QFileInfo file(folder_ + QDir::cleanPath(QLatin1Char('/') + path));
      const QString real = file.canonicalFilePath();
      if (file.isFile() && real.startsWith(folder_ + QLatin1Char('/'))) {
        QFile in(real);
        if (in.open(QIODevice::ReadOnly)) {
          Reply(job, QMimeDatabase().mimeTypeForFile(real).name().toLatin1(), in.readAll());
          return;
        }
      }
    }
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
  }

 private:
  // A page in UTF-8 is said to be one; any other is left to its own declaration, as a
  // browser would read the file.
  static QByteArray HtmlType(const QByteArray& html) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    (void)utf8.decode(html);
    return utf8.hasError() ? QByteArrayLiteral("text/html") : QByteArrayLiteral("text/html;charset=utf-8");
  }

  static void Reply(QWebEngineUrlRequestJob* job, const QByteArray& type, const QByteArray& bytes) {
    auto* buffer = new QBuffer;
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    QObject::connect(job, &QObject::destroyed, buffer, &QObject::deleteLater);
    job->reply(type, buffer);
  }

  QString folder_;
  QString path_;
  QByteArray html_;
};

void RegisterLinkPreviewScheme() {
  QWebEngineUrlScheme scheme(kScheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
  // Secure: the page's own https addresses are no mixed content (they are blocked all the
  // same). Not "local": a local scheme's page cannot load its own pictures. Only the
  // preview's profile serves the scheme, so no other web view can reach it.
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
  QWebEngineUrlScheme::registerScheme(scheme);
}

LinkPreview::LinkPreview(QWidget* parent) : QWebEngineView(parent) {
  // A profile of its own, kept in memory only, so that the blocking and the scheme
  // touch no other web view.
  profile_ = new QWebEngineProfile(this);
  handler_ = new PreviewSchemeHandler(profile_);
  profile_->installUrlSchemeHandler(kScheme, handler_);
  profile_->setUrlRequestInterceptor(new LocalOnly(profile_));
  auto* page = new PreviewPage(profile_, this, &loading_);
  QWebEngineSettings* settings = page->settings();
  settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
  settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  // Tab passes the preview by as one control (its arrow keys scroll), not link by link.
  settings->setAttribute(QWebEngineSettings::LinksIncludedInFocusChain, false);
  setPage(page);
  connect(page, &QWebEnginePage::loadingChanged, this, &LinkPreview::LoadingChanged);
  ShowText(QStringLiteral("Select a row to see its page here."));
}

LinkPreview::~LinkPreview() {
  // The page goes before its profile, which the engine insists on.
  delete page();
}

void LinkPreview::ShowPage(const QString& sourceFolder, const QString& name, const QByteArray& html,
                           const QString& batch, int current) {
  name_ = name;
  batch_ = batch;
  current_ = current;
  handler_->Set(sourceFolder, QLatin1Char('/') + name, html);
  Load(name);
}

void LinkPreview::ShowText(const QString& text) {
  name_.clear();
  batch_.clear();
  current_ = -1;
  const QByteArray html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body style=\"font: 13px "
                          "sans-serif; color: #555; margin: 12px\"><p>" +
                          text.toHtmlEscaped().toUtf8() + "</p></body></html>";
  handler_->Set({}, QStringLiteral("/"), html);
  Load({});
}

void LinkPreview::Load(const QString& name) {
  shownName_.clear();
  loading_ = PreviewUrl(name, ++generation_);
  page()->load(loading_);
}

void LinkPreview::LoadingChanged(const QWebEngineLoadingInfo& info) {
  // A load replaced by a newer one ends too; only the newest counts.
  if (info.url() != loading_ || info.status() == QWebEngineLoadingInfo::LoadStartedStatus ||
      info.status() == QWebEngineLoadingInfo::LoadStoppedStatus) {
    return;
  }
  const QString name = name_;
  if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus || batch_.isEmpty()) {
    shownName_ = name;
    emit Shown(name, 0);
    return;
  }
  // Styles set on the links themselves, from the application's own script world: the
  // page's scripts stay off, and its content security policy cannot refuse them.
  const QString script = QStringLiteral(
      "(function (batch, current) {"
      "  var links = document.querySelectorAll('a[data-quillmere=\"' + batch + '\"]');"
      "  for (var i = 0; i < links.length; ++i) {"
      "    links[i].style.setProperty('background-color', '#ffe066', 'important');"
      "    links[i].style.setProperty('color', '#1a1a1a', 'important');"
      "    links[i].style.setProperty('outline', '1px solid #e0a800', 'important');"
      "  }"
      "  if (current >= 0 && current < links.length) {"
      "    links[current].style.setProperty('outline', '3px solid #d9480f', 'important');"
      "    links[current].scrollIntoView({block: 'center'});"
      "  }"
      "  return links.length;"
      "})(%1, %2)")
                               .arg(QString::fromUtf8(QJsonDocument::fromVariant(QVariantList{batch_}).toJson(
                                                          QJsonDocument::Compact))
                                        .mid(1)
                                        .chopped(1))
                               .arg(current_);
  const QUrl shown = loading_;
  const QPointer<LinkPreview> self(this);
  page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, [self, shown, name](const QVariant& marked) {
    if (!self || shown != self->loading_) return;
    self->shownName_ = name;
    emit self->Shown(name, marked.toInt());
  });
}
