#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QtPlugin>

#include <functional>

class QWidget;

// A cookie of the page's store, as the program needs to see and set it.
// An empty domain is a host-only cookie of the site it is set for.
struct WebCookie {
  QByteArray name;
  QByteArray value;
  QString domain;
  QString path;
  bool secure = false;
  bool httpOnly = false;
};

// One web page in a private, in-memory profile (nothing reaches the disk)
// without developer tools. The web-view module (korvel_webview, built from
// engine/) makes it over Qt WebEngine and is loaded the first time a web
// window opens, so the program itself never links WebEngine. This header
// is all that the module and the program share: keep it free of anything
// the module would have to link.
class WebView {
public:
  virtual ~WebView() = default;
  // The view to lay out; deleting it deletes this object too.
  virtual QWidget *widget() = 0;
  virtual void load(const QUrl &url) = 0;
  // Puts the cookie in the page's cookie store, for the site at `origin`.
  virtual void setCookie(const WebCookie &cookie, const QUrl &origin) = 0;
  virtual QUrl requestedUrl() const = 0;
  virtual QUrl url() const = 0;
  virtual bool developerToolsAvailable() const = 0;
  virtual bool isOffTheRecord() const = 0;

  // Set by the owner; called on the main thread.
  std::function<void(bool ok)> loadFinished;
  std::function<void(const WebCookie &)> cookieAdded;
  std::function<void(const WebCookie &)> cookieRemoved;
};

// The module's root object implements this.
class WebViewFactory {
public:
  virtual ~WebViewFactory() = default;
  // A new page inside `parent` (which owns it).
  virtual WebView *createWebView(QWidget *parent) = 0;
};

#define KorvelWebViewFactory_iid "org.korvel.Korvel.WebViewFactory/2"
Q_DECLARE_INTERFACE(WebViewFactory, KorvelWebViewFactory_iid)
