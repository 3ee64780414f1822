// The in-app web window: address, session cookie, developer tools, cookie
// check and close box. Runs Chromium offscreen, from the web-view module
// loaded as the program loads it.
#include "AccountTestSupport.h"

#include "service/windows/AccountWindows.h"
#include "service/windows/web/WebView.h"
#include "service/windows/web/WebWindowView.h"

#include "support/TestSupport.h"

#include <QCloseEvent>
#include <QCoreApplication>

#include <gtest/gtest.h>

using testing_support::waitUntil;

namespace {

// Opens the web window through AccountWindows with a recording client shared as the account
// client, then reads back its address, cookies and visibility. Chromium loads pages and stores
// cookies asynchronously, so the tests poll with waitUntil before they judge. The hub is built
// after the client is shared and destroyed before it is withdrawn; the plain client pointer may be
// used only between the two.
class WebWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    auto c = std::make_unique<RecordingAccountClient>();
    client = c.get();
    client->session = "SESSION-TOKEN-123";
    client->domain = "127.0.0.1:9";
    AccountClient::setShared(std::move(c));
    hub = std::make_unique<AccountWindows>();
  }
  void TearDown() override {
    hub.reset();
    // Objects released with deleteLater wait for a DeferredDelete event, so it is sent by hand
    // while the shared client still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AccountClient::setShared(nullptr);
  }
  WebWindowView *open(const QString &url, int state) {
    hub->ShowWebWindowControllerWithURl_State(url, state);
    // The cast is unchecked: it relies on the call above having left a WebWindowController in the
    // hub.
    return static_cast<WebWindowController *>(hub->webWindow())->webWindowView();
  }
  static bool hasCookie(WebWindowView *v, const QByteArray &name) {
    for (const auto &c : v->cookies())
      if (c.name == name)
        return true;
    return false;
  }
  RecordingAccountClient *client = nullptr;
  std::unique_ptr<AccountWindows> hub;
};

TEST_F(WebWindowTest, SessionGoesAsACookieOfTheSavedDomainNeverInTheAddress) {
  struct Case {
    const char *url;
    int state;
    const char *title;
    QSize size;
  } cases[] = {
      {"https://127.0.0.1:9/two_factor?step=1", 1, "Two Factor Authentication", {610, 650}},
      {"https://127.0.0.1:9/security_levels", 2, "Security Levels", {490, 570}}};
  for (const auto &c : cases) {
    WebWindowView *v = open(c.url, c.state);
    EXPECT_EQ(v->window()->windowTitle(), c.title);
    EXPECT_EQ(v->window()->size(), c.size);
    EXPECT_EQ(v->webView()->requestedUrl(), QUrl(c.url));
    EXPECT_FALSE(v->webView()->url().toString().contains("SESSION-TOKEN-123"));
    EXPECT_FALSE(v->webView()->url().toString().contains("tessel_session_id"));
    EXPECT_EQ(v->LogoutOnClose(), c.state == 1);

    // An assertion rather than an expectation, because without the cookie the loop below would
    // find nothing to check and would pass.
    ASSERT_TRUE(waitUntil([&] { return hasCookie(v, "_tessel_session_id"); }, 20000));
    for (const auto &cookie : v->cookies()) {
      if (cookie.name != "_tessel_session_id")
        continue;
      EXPECT_EQ(cookie.value, "SESSION-TOKEN-123");
      EXPECT_EQ(cookie.domain, "127.0.0.1") << "a host-only cookie of the saved domain";
      EXPECT_TRUE(cookie.secure);
      EXPECT_TRUE(cookie.httpOnly);
    }
    // The page cannot be reached; the wait ends either way.
    EXPECT_TRUE(waitUntil([&] { return !v->isBusy(); }, 30000));
  }
}

TEST_F(WebWindowTest, NoSessionNoCookie) {
  client->session.clear();
  WebWindowView *v = open("data:text/html,<p>hi</p>", 2);
  // The load must end first; right after opening, the cookie could be absent just because nothing
  // had arrived yet.
  ASSERT_TRUE(waitUntil([&] { return !v->isBusy(); }, 30000));
  EXPECT_FALSE(hasCookie(v, "_tessel_session_id"));
}

TEST_F(WebWindowTest, NoDeveloperTools) {
  WebWindowView *v = open("data:text/html,<p>hi</p>", 2);
  EXPECT_FALSE(v->developerToolsAvailable());
  EXPECT_TRUE(v->webView()->isOffTheRecord());
}

// Only the first "otp_success" cookie counts, and only "true" closes.
TEST_F(WebWindowTest, OtpCookieClosesTheWindowOnlyWhenTrue) {
  struct Case {
    // Cookies of one name live side by side when their paths differ, so "/a" with "false" and "/b"
    // with "true" both stay in the store.
    QList<QPair<QByteArray, QString>> cookies; // value and path
    bool closes;
  } cases[] = {
      {{{"true", "/"}}, true},
      {{{"false", "/"}}, false},
      {{{"false", "/a"}, {"true", "/b"}}, false},
      {{}, false},
  };
  for (const auto &c : cases) {
    WebWindowView *v = open("data:text/html,<p>otp</p>", 1);
    // A QPointer turns null when the window is deleted, so the check below can tell a deleted
    // window from a hidden one.
    QPointer<QWidget> window = hub->webWindow();
    for (const auto &[value, path] : c.cookies) {
      v->webView()->setCookie({.name = "otp_success", .value = value, .path = path},
                              QUrl("https://127.0.0.1:9/"));
      // Waiting for each cookie before setting the next one keeps them arriving in the listed
      // order, on which "first" depends.
      ASSERT_TRUE(waitUntil(
          [&] {
            for (const auto &k : v->cookies())
              if (k.name == "otp_success" && k.path == path)
                return true;
            return false;
          },
          20000));
    }
    v->ReadCookies();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window.isNull() || window->isHidden(), c.closes);
    EXPECT_EQ(hub->webWindow() == nullptr, c.closes);
  }
}

TEST_F(WebWindowTest, CloseBoxOnlyHidesTheWindowAndTellsSo) {
  open("data:text/html,<p>x</p>", 1);
  QWidget *window = hub->webWindow();
  int told = 0;
  QVariantMap info;
  // Declared after told and info, so it is destroyed before the locals that the callback captures
  // by reference.
  QObject context;
  platform::NotificationCenter::defaultCenter().addObserver(&context, "Login_Response_Notification",
                                                            [&](const platform::Notification &n) {
                                                              ++told;
                                                              info = n.userInfo;
                                                            });
  // QWidget::close() returns false when the close event is refused; the window hides itself
  // instead of closing.
  EXPECT_FALSE(window->close());
  EXPECT_TRUE(window->isHidden());
  EXPECT_EQ(told, 1);
  EXPECT_EQ(info.value("success"), QVariant(false));
  EXPECT_EQ(hub->webWindow(), window) << "the window is still there";
}

} // namespace
