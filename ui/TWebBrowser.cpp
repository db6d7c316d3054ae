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

}  // namespace

TWebBrowser::TWebBrowser(QWidget* parent) : QWebEngineView(parent) {
  // A failed load leaves an empty page (soon replaced by the local banner) rather than
  // flashing the browser's error page.
  settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
  loadTimer_.setSingleShot(true);
  loadTimer_.setInterval(kDefaultLoadTimeoutMs);
  connect(&loadTimer_, &QTimer::timeout, this, [this] {
    timedOut_ = true;
    stop();
  });
  connect(page(), &QWebEnginePage::loadingChanged, this, &TWebBrowser::LoadingChanged);
}

void TWebBrowser::Navigate(const QString& url) {
  showsLocalBanner_ = false;
  timedOut_ = false;
  load(QUrl(url));
}

void TWebBrowser::LoadingChanged(const QWebEngineLoadingInfo& info) {
  if (info.url() == LocalBannerUrl()) return;
  switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
      timedOut_ = false;
      loadTimer_.start();
      return;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
      loadTimer_.stop();
      return;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
      loadTimer_.stop();
      if (timedOut_) ShowLocalBanner(info.url());
      return;
    case QWebEngineLoadingInfo::LoadFailedStatus:
      loadTimer_.stop();
      // A load replaced by a newer one is not a failure to report.
      if (info.errorCode() == kErrorAborted && !timedOut_) return;
      ShowLocalBanner(info.url());
      return;
  }
}

void TWebBrowser::ShowLocalBanner(const QUrl& failed) {
  timedOut_ = false;
  showsLocalBanner_ = true;
  // The page is replaced from the next turn of the event loop, not from inside the
  // browser's own notification about the failed one.
  QTimer::singleShot(0, this, [this, failed] {
    if (!showsLocalBanner_) return;  // a new Navigate came first
    load(LocalBannerUrl());
    emit LocalBannerShown(failed);
  });
}
