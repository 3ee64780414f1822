#pragma once

#include "service/windows/web/WebView.h"

#include <QDialog>
#include <QList>
#include <QUrl>
#include <QWidget>

class AccountWaitIndicator;

// The in-app web window for the account's security pages: state 1 two-factor
// authentication, state 2 security levels. The session travels as a cookie
// for the saved domain, never in the address. The page runs in a private
// in-memory profile, without developer tools; the page itself comes from
// the web-view module (WebView.h).
class WebWindowView : public QWidget {
  Q_OBJECT
public:
  explicit WebWindowView(WebViewFactory &pages, QWidget *parent = nullptr);
  ~WebWindowView() override;

  void SetUrl_State(const QString &url, int state);
  void ReadCookies();
  bool LogoutOnClose() const { return iCurrentState == 1; }
  int currentState() const { return iCurrentState; }

  WebView *webView() const { return iWebView; }
  bool isBusy() const;
  bool developerToolsAvailable() const;
  // The cookies of this window's profile, in the order they arrived.
  const QList<WebCookie> &cookies() const { return cookies_; }

  // The cookie that carries the session to the saved domain.
  static WebCookie sessionCookie(const QString &token);
  static const char *const kSessionCookieName;

private:
  void loadFinished();
  void setWindowSize(int state);
  void cookieAdded(const WebCookie &cookie);
  void cookieRemoved(const WebCookie &cookie);
  void passSession();

  WebView *iWebView;
  AccountWaitIndicator *iWaitIndicatorView;
  int iCurrentState = 0;
  QList<WebCookie> cookies_;
};

// The web window. Its close box never lets the system close it: the window
// tells "Login_Response_Notification" and puts itself away.
class WebWindowController : public QDialog {
  Q_OBJECT
public:
  explicit WebWindowController(WebViewFactory &pages, QWidget *parent = nullptr);
  void SetUrl_State(const QString &url, int state) { view_->SetUrl_State(url, state); }
  WebWindowView *webWindowView() const { return view_; }

protected:
  void closeEvent(QCloseEvent *event) override;

private:
  WebWindowView *view_;
};
