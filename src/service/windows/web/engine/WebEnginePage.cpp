// The web-view module: WebView over Qt WebEngine. It includes nothing of
// the program but the interface, and links only Qt.
#include "service/windows/web/WebView.h"

#include <QAction>
#include <QGuiApplication>
#include <QNetworkCookie>
#include <QObject>
#include <QOpenGLContext>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QVBoxLayout>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWidget>
#include <QtGui/private/qopenglcontext_p.h>

namespace {

WebCookie fromStore(const QNetworkCookie &c) {
  return {.name = c.name(),
          .value = c.value(),
          .domain = c.domain(),
          .path = c.path(),
          .secure = c.isSecure(),
          .httpOnly = c.isHttpOnly()};
}

QNetworkCookie forStore(const WebCookie &c) {
  QNetworkCookie cookie(c.name, c.value);
  cookie.setDomain(c.domain);
  cookie.setPath(c.path);
  cookie.setSecure(c.secure);
  cookie.setHttpOnly(c.httpOnly);
  return cookie;
}

class WebEnginePage : public QWidget, public WebView {
public:
  explicit WebEnginePage(QWidget *parent) : QWidget(parent) {
    // No storage name: an off-the-record profile, nothing reaches the disk.
    profile_ = new QWebEngineProfile;
    profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    QWebEngineCookieStore *store = profile_->cookieStore();
    QObject::connect(store, &QWebEngineCookieStore::cookieAdded, this,
                     [this](const QNetworkCookie &c) {
                       if (cookieAdded)
                         cookieAdded(fromStore(c));
                     });
    QObject::connect(store, &QWebEngineCookieStore::cookieRemoved, this,
                     [this](const QNetworkCookie &c) {
                       if (cookieRemoved)
                         cookieRemoved(fromStore(c));
                     });
    view_ = new QWebEngineView(this);
    view_->setPage(new QWebEnginePage(profile_, view_));
    // No inspector: no developer-tools page and no "Inspect" in the menu.
    view_->pageAction(QWebEnginePage::InspectElement)->setVisible(false);
    view_->pageAction(QWebEnginePage::ViewSource)->setVisible(false);
    QObject::connect(view_, &QWebEngineView::loadFinished, this, [this](bool ok) {
      if (loadFinished)
        loadFinished(ok);
    });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
  }
  ~WebEnginePage() override {
    // The page goes before its profile.
    delete view_;
    delete profile_;
  }

  QWidget *widget() override { return this; }
  void load(const QUrl &url) override { view_->load(url); }
  void setCookie(const WebCookie &cookie, const QUrl &origin) override {
    profile_->cookieStore()->setCookie(forStore(cookie), origin);
  }
  QUrl requestedUrl() const override { return view_->page()->requestedUrl(); }
  QUrl url() const override { return view_->url(); }
  bool developerToolsAvailable() const override {
    return view_->page()->devToolsPage() != nullptr ||
           view_->pageAction(QWebEnginePage::InspectElement)->isVisible();
  }
  bool isOffTheRecord() const override { return profile_->isOffTheRecord(); }

private:
  QWebEngineProfile *profile_;
  QWebEngineView *view_;
};

} // namespace

class WebEngineModule : public QObject, public WebViewFactory {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID KorvelWebViewFactory_iid)
  Q_INTERFACES(WebViewFactory)
public:
  WebEngineModule() {
    // WebEngine draws its pages through Qt Quick over OpenGL and shares
    // textures through the application's global share context. A program
    // that links WebEngine gets both at start-up; this module makes them
    // now, the first time a web window opens, so the tray never starts an
    // OpenGL stack it does not need.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    if (!QOpenGLContext::globalShareContext()) {
      auto *share = new QOpenGLContext(qApp);
      share->setFormat(QSurfaceFormat::defaultFormat());
      share->create(); // without OpenGL (offscreen tests) Chromium draws in software
      qt_gl_set_global_share_context(share);
    }
  }
  WebView *createWebView(QWidget *parent) override { return new WebEnginePage(parent); }
};

#include "WebEnginePage.moc"
