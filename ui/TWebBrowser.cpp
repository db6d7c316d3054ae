#include "TWebBrowser.h"

#include <QFile>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineSettings>

namespace {

// Chromium's code for a load given up because another one replaced it.
constexpr int kErrorAborted = -3;

const QUrl& LocalBannerUrl() {
  static const QUrl url(QStringLiteral("qrc:/banner/local-banner.html"));
  return url;
}

// The strip shows web pages and the product's own banner, nothing from this computer: a
// page (or a caller) asking for a file:, data: or any other address is refused.
class BannerPage : public QWebEnginePage {
 public:
  using QWebEnginePage::QWebEnginePage;

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
    const QString scheme = url.scheme();
    return scheme == QStringLiteral("http") || scheme == QStringLiteral("https") || url == LocalBannerUrl();
  }
};

}  // namespace

TWebBrowser::TWebBrowser(QWidget* parent) : QWebEngineView(parent) {
  setPage(new BannerPage(this));
  // A failed load leaves an empty page (soon replaced by the local banner) rather than
  // flashing the browser's error page.
  settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
  // The built-in banner needs no local files either.
  settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  loadTimer_.setSingleShot(true);
  loadTimer_.setInterval(kDefaultLoadTimeoutMs);
  connect(&loadTimer_, &QTimer::timeout, this, [this] {
    stop();
    ShowLocalBanner(waitingFor_);
  });
  connect(page(), &QWebEnginePage::loadingChanged, this, &TWebBrowser::LoadingChanged);
}

void TWebBrowser::Navigate(const QString& url) {
  showsLocalBanner_ = false;
  waitingFor_ = QUrl(url);
  load(waitingFor_);
  // Timed from here: while another page is still loading, the browser announces no new
  // start.
  loadTimer_.start();
}

void TWebBrowser::LoadingChanged(const QWebEngineLoadingInfo& info) {
  if (info.url() == LocalBannerUrl()) return;
  switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
      // Also a page the user reached from the banner must come within the timeout.
      if (!loadTimer_.isActive()) {
        waitingFor_ = info.url();
        loadTimer_.start();
      }
      return;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
    case QWebEngineLoadingInfo::LoadStoppedStatus:
      loadTimer_.stop();
      return;
    case QWebEngineLoadingInfo::LoadFailedStatus:
      // A load replaced by a newer one (or stopped at the timeout) is not a failure of
      // its own.
      if (info.errorCode() == kErrorAborted) return;
      loadTimer_.stop();
      if (!showsLocalBanner_) ShowLocalBanner(info.url());
      return;
  }
}

void TWebBrowser::ShowLocalBanner(const QUrl& failed) {
  showsLocalBanner_ = true;
  // The page is replaced from the next turn of the event loop, not from inside the
  // browser's own notification about the failed one.
  QTimer::singleShot(0, this, [this, failed] {
    if (!showsLocalBanner_) return;  // a new Navigate came first
    load(LocalBannerUrl());
    emit LocalBannerShown(failed);
  });
}
