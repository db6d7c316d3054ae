#pragma once
// The embedded browser of the banner strip. Navigate starts loading a page and returns at
// once. When the page cannot be had (the host cannot be reached, refuses, or sends no
// answer within the load timeout) the strip shows a small banner of the product's own
// instead of the browser's error page.

#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>

class QWebEngineLoadingInfo;

class TWebBrowser : public QWebEngineView {
  Q_OBJECT

 public:
  static constexpr int kDefaultLoadTimeoutMs = 10000;

  explicit TWebBrowser(QWidget* parent = nullptr);

  // Loads `url` in the background.
  void Navigate(const QString& url);

  // How long a load may take before it is stopped and the local banner shown.
  void SetLoadTimeout(int milliseconds) { loadTimer_.setInterval(milliseconds); }

  // Whether the strip shows the local banner because a load failed.
  bool ShowsLocalBanner() const { return showsLocalBanner_; }

 signals:
  // The strip has switched to the local banner after the failed load of `url`.
  void LocalBannerShown(const QUrl& url);

 private:
  void LoadingChanged(const QWebEngineLoadingInfo& info);
  void ShowLocalBanner(const QUrl& failed);

  QTimer loadTimer_;
  QUrl waitingFor_;  // the page the load timer waits for
  bool showsLocalBanner_ = false;
};
