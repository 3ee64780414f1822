#include "service/windows/web/WebWindowView.h"

#include "platform/NotificationCenter.h"
#include "service/ServiceHosts.h"
#include "service/ServiceNames.h"
#include "service/windows/AccountClient.h"
#include "service/windows/AccountWaitIndicator.h"
#include "service/windows/AccountWindows.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

const char *const WebWindowView::kSessionCookieName = "_tessel_session_id";

namespace {

bool sameCookie(const QNetworkCookie &a, const QNetworkCookie &b) {
  return a.name() == b.name() && a.domain() == b.domain() && a.path() == b.path();
}

} // namespace

WebWindowView::WebWindowView(QWidget *parent) : QWidget(parent) {
  setObjectName("WebWindowView");
  // No storage name: an off-the-record profile, nothing reaches the disk.
  profile_ = new QWebEngineProfile;
  profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
  profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
  QWebEngineCookieStore *store = profile_->cookieStore();
  connect(store, &QWebEngineCookieStore::cookieAdded, this,
          [this](const QNetworkCookie &c) { cookieAdded(c); });
  connect(store, &QWebEngineCookieStore::cookieRemoved, this,
          [this](const QNetworkCookie &c) { cookieRemoved(c); });

  iWebView = new QWebEngineView(this);
  iWebView->setPage(new QWebEnginePage(profile_, iWebView));
  // No inspector: no developer-tools page and no "Inspect" in the menu.
  iWebView->pageAction(QWebEnginePage::InspectElement)->setVisible(false);
  iWebView->pageAction(QWebEnginePage::ViewSource)->setVisible(false);

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(iWebView);
  iWaitIndicatorView = new AccountWaitIndicator(this);

  connect(iWebView, &QWebEngineView::loadFinished, this, [this](bool) { loadFinished(); });
}

WebWindowView::~WebWindowView() {
  // The page goes before its profile.
  delete iWebView;
  delete profile_;
}

bool WebWindowView::isBusy() const {
  return iWaitIndicatorView->isShowing();
}

bool WebWindowView::developerToolsAvailable() const {
  return iWebView->page()->devToolsPage() != nullptr ||
         iWebView->pageAction(QWebEnginePage::InspectElement)->isVisible();
}

QNetworkCookie WebWindowView::sessionCookie(const QString &token) {
  QNetworkCookie cookie(kSessionCookieName, token.toUtf8());
  cookie.setPath(QStringLiteral("/"));
  cookie.setSecure(true);
  cookie.setHttpOnly(true);
  return cookie;
}

void WebWindowView::passSession() {
  AccountClient &client = AccountClient::shared();
  const QString token = client.sessionID();
  const QString domain = client.serverURL();
  if (token.isEmpty() || !ServiceHosts::isValidHost(domain))
    return;
  // A host-only cookie of the saved domain: no other site ever gets it.
  profile_->cookieStore()->setCookie(sessionCookie(token),
                                     ServiceHosts::httpsUrl(domain, QStringLiteral("/")));
}

void WebWindowView::SetUrl_State(const QString &url, int state) {
  iWaitIndicatorView->showIndicator();
  iCurrentState = state;
  if (state == 1)
    window()->setWindowTitle(QStringLiteral("Two Factor Authentication"));
  else if (state == 2)
    window()->setWindowTitle(QStringLiteral("Security Levels"));
  passSession();
  iWebView->load(QUrl(url));
  setWindowSize(state);
}

void WebWindowView::setWindowSize(int state) {
  QSize minimum, size;
  if (state == 1) {
    minimum = QSize(610, 628);
    size = QSize(610, 650);
  } else if (state == 2) {
    minimum = QSize(490, 548);
    size = QSize(490, 570);
  } else {
    return;
  }
  QWidget *w = window();
  w->setMinimumSize(minimum);
  if (QScreen *screen = QGuiApplication::primaryScreen())
    w->setMaximumSize(screen->size().width() - 100, screen->size().height() - 122);
  w->resize(size);
}

void WebWindowView::loadFinished() {
  iWaitIndicatorView->hideIndicator();
  if (iCurrentState == 1)
    QTimer::singleShot(500, this, [this] { ReadCookies(); });
}

void WebWindowView::cookieAdded(const QNetworkCookie &cookie) {
  for (QNetworkCookie &c : cookies_)
    if (sameCookie(c, cookie)) {
      c = cookie;
      return;
    }
  cookies_ << cookie;
}

void WebWindowView::cookieRemoved(const QNetworkCookie &cookie) {
  cookies_.removeIf([&](const QNetworkCookie &c) { return sameCookie(c, cookie); });
}

void WebWindowView::ReadCookies() {
  for (const QNetworkCookie &c : std::as_const(cookies_)) {
    if (c.name() != "otp_success")
      continue;
    if (c.value() == "true") {
      if (AccountWindows *hub = AccountWindows::installed())
        hub->CloseWebWindowController();
    }
    return;
  }
}

WebWindowController::WebWindowController(QWidget *parent)
    : QDialog(parent), view_(new WebWindowView(this)) {
  setObjectName("WebWindowController");
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
}

void WebWindowController::closeEvent(QCloseEvent *event) {
  platform::NotificationCenter::defaultCenter().post(ServiceNames::kWebLoginResponse, nullptr,
                                                     {{"success", false}});
  hide();
  event->ignore();
}
