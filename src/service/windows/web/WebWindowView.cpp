/*
 * Shows one account page in an embedded web view and watches its cookies. SetUrl_State shows the
 * wait indicator, hands the session cookie over, starts the load and sizes the window. The page's
 * callbacks then keep cookies_ current and take the indicator away. In state 1 a finished load
 * also schedules a look at the cookies, and an otp_success cookie of "true" asks AccountWindows to
 * close the window.
 */
#include "service/windows/web/WebWindowView.h"

#include "platform/NotificationCenter.h"
#include "service/ServiceHosts.h"
#include "service/ServiceNames.h"
#include "service/windows/AccountClient.h"
#include "service/windows/AccountWaitIndicator.h"
#include "service/windows/AccountWindows.h"
#include "service/windows/web/WebView.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

const char *const WebWindowView::kSessionCookieName = "_tessel_session_id";

namespace {

// Name, domain and path identify a cookie; the value is left out so that an update finds the older
// entry.
bool sameCookie(const WebCookie &a, const WebCookie &b) {
  return a.name == b.name && a.domain == b.domain && a.path == b.path;
}

} // namespace

WebWindowView::WebWindowView(WebViewFactory &pages, QWidget *parent) : QWidget(parent) {
  setObjectName("WebWindowView");
  iWebView = pages.createWebView(this);
  iWebView->cookieAdded = [this](const WebCookie &c) { cookieAdded(c); };
  iWebView->cookieRemoved = [this](const WebCookie &c) { cookieRemoved(c); };
  iWebView->loadFinished = [this](bool) { loadFinished(); };

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(iWebView->widget());
  iWaitIndicatorView = new AccountWaitIndicator(this);
}

WebWindowView::~WebWindowView() {
  // The page goes first: its callbacks reach this window's members.
  delete iWebView->widget();
}

bool WebWindowView::isBusy() const {
  return iWaitIndicatorView->isShowing();
}

bool WebWindowView::developerToolsAvailable() const {
  return iWebView->developerToolsAvailable();
}

WebCookie WebWindowView::sessionCookie(const QString &token) {
  return {.name = kSessionCookieName,
          .value = token.toUtf8(),
          .path = QStringLiteral("/"),
          .secure = true,
          .httpOnly = true};
}

// Without a token or a valid host no cookie is set; the page is still loaded, only without the
// session.
void WebWindowView::passSession() {
  AccountClient &client = AccountClient::shared();
  const QString token = client.sessionID();
  const QString domain = client.serverURL();
  if (token.isEmpty() || !ServiceHosts::isValidHost(domain))
    return;
  // A host-only cookie of the saved domain: no other site ever gets it.
  iWebView->setCookie(sessionCookie(token), ServiceHosts::httpsUrl(domain, QStringLiteral("/")));
}

void WebWindowView::SetUrl_State(const QString &url, int state) {
  iWaitIndicatorView->showIndicator();
  iCurrentState = state;
  if (state == 1)
    window()->setWindowTitle(QStringLiteral("Two Factor Authentication"));
  else if (state == 2)
    window()->setWindowTitle(QStringLiteral("Security Levels"));
  // Must come before the load, or the first request could go out without the session.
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
    // Other states keep the size the window has.
    return;
  }
  QWidget *w = window();
  w->setMinimumSize(minimum);
  // On a screen of 1920 by 1080 this allows at most 1820 by 958.
  if (QScreen *screen = QGuiApplication::primaryScreen())
    w->setMaximumSize(screen->size().width() - 100, screen->size().height() - 122);
  w->resize(size);
}

// The success flag is dropped on the way here, so a failed load takes the indicator away as well.
void WebWindowView::loadFinished() {
  iWaitIndicatorView->hideIndicator();
  // The half second lets cookies reported just after the load reach cookies_; the timer falls away
  // if this view is deleted first.
  if (iCurrentState == 1)
    QTimer::singleShot(500, this, [this] { ReadCookies(); });
}

void WebWindowView::cookieAdded(const WebCookie &cookie) {
  for (WebCookie &c : cookies_)
    if (sameCookie(c, cookie)) {
      // Replaced in place, so an updated cookie keeps its position in the list.
      c = cookie;
      return;
    }
  cookies_ << cookie;
}

void WebWindowView::cookieRemoved(const WebCookie &cookie) {
  cookies_.removeIf([&](const WebCookie &c) { return sameCookie(c, cookie); });
}

// The first otp_success in the list decides: with a value other than "true" the search ends and
// the window stays open.
void WebWindowView::ReadCookies() {
  for (const WebCookie &c : std::as_const(cookies_)) {
    if (c.name != "otp_success")
      continue;
    if (c.value == "true") {
      if (AccountWindows *hub = AccountWindows::installed())
        hub->CloseWebWindowController();
    }
    return;
  }
}

WebWindowController::WebWindowController(WebViewFactory &pages, QWidget *parent)
    : QDialog(parent), view_(new WebWindowView(pages, this)) {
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
