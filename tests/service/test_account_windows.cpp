// The account windows driven on the offscreen platform, with a recording
// client standing in for the hosted-service client: each test plays the
// notifications the client posts and checks what the window sent, showed
// and kept.
#include "AccountTestSupport.h"

#include "platform/UserDefaults.h"
#include "service/windows/AccountStrings.h"
#include "service/windows/AccountWindows.h"
#include "support/TestSupport.h"
#include "ui/KorvelWordmark.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Each test fills a form, submits it and then plays the client's part by posting the notification
// that would answer it. The recording client never answers by itself, so a submitted form stays
// busy until the test posts. Results are read from the recorded calls, the keyring, the alerts and
// the windows the hub holds. Dismissed windows are freed by deferred deletion, so tests flush it
// before they look at the hub again or open a fresh window.
class AccountWindowsTest : public ::testing::Test {
protected:
  void SetUp() override {
    auto c = std::make_unique<RecordingAccountClient>();
    client = c.get();
    AccountClient::setShared(std::move(c));
    auto &d = platform::UserDefaults::standard();
    // Both settings live in defaults that outlast a test. A leftover SIGNUP_EMAIL would fill in
    // the login ID, and a leftover force_update would keep the login window from opening.
    d.remove("SIGNUP_EMAIL");
    d.remove("force_update");
    hub = std::make_unique<AccountWindows>();
    hub->statusBarChanged = [this] { ++statusBarRebuilds; };
  }
  void TearDown() override {
    // The order matters: the hub goes first, then the widgets it released for later deletion, and
    // the client they may still use goes last.
    hub.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AccountClient::setShared(nullptr);
  }
  static void flushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Needs force_update to be unset; with it set the hub has no login window and the chain below
  // would go through a null pointer.
  LoginView *openLogin() {
    hub->ShowZCLoginWindowController();
    LoginView *v = hub->loginWindow()->loginView();
    // Without animation time the domain row opens at once, so most checks on it need no waiting.
    v->setRevealDurationMs(0);
    return v;
  }
  static void fill(QLineEdit *field, const QString &text) { field->setText(text); }

  RecordingAccountClient *client = nullptr;
  AlertRecorder alerts;
  std::unique_ptr<AccountWindows> hub;
  int statusBarRebuilds = 0;
};

// ---- Login window ----

TEST_F(AccountWindowsTest, ReturnSubmitsAndGoodCredentialsSignIn) {
  LoginView *v = openLogin();
  fill(v->loginIdField(), " jo@acme.com\t");
  fill(v->passwordField(), "secret");
  fill(v->domainField(), "https://acme.korvel.test/home");
  v->rememberMeBox()->setChecked(true);
  QTest::keyClick(v->passwordField(), Qt::Key_Return);

  ASSERT_EQ(client->callNames().count("login"), 1);
  EXPECT_EQ(client->last("login").args, QStringList({"jo@acme.com", "secret"}));
  EXPECT_EQ(v->domainField()->text(), "acme.korvel.test");
  EXPECT_EQ(client->domain, "acme.korvel.test");
  // Busy: dimmed, disabled, indicator up; nothing in the keyring yet.
  EXPECT_TRUE(v->isBusy());
  EXPECT_DOUBLE_EQ(v->formOpacity(), 0.4);
  EXPECT_FALSE(v->loginButton()->isEnabled());
  EXPECT_FALSE(client->keyring.has_value());

  // Only a successful answer stores the password. It also drops the login window, opens the
  // popover and has the status bar rebuilt once.
  post("ZC_LOGIN_RESPONSE", {{"success", true}});
  flushDeletes();
  EXPECT_EQ(hub->loginWindow(), nullptr);
  ASSERT_NE(hub->popover(), nullptr);
  EXPECT_EQ(hub->popover()->instructionText(),
            "Successfully logged in to Korvel.\nStart capturing.");
  EXPECT_EQ(client->keyring, std::optional<QString>("secret"));
  // The session password is separate from the keyring: it is set after a sign-in even when
  // Remember Me is off, as a later test shows.
  EXPECT_EQ(client->sessionPassword(), "secret");
  EXPECT_FALSE(client->manualLogout);
  EXPECT_EQ(statusBarRebuilds, 1);
  EXPECT_TRUE(alerts.alerts().isEmpty());
}

TEST_F(AccountWindowsTest, BadCredentialsShowTheMessageAndKeepTheFields) {
  // An older password is already stored, so a wrong overwrite would show. The write count checked
  // below also rules out writing the same value again.
  client->keyring = QString("old-one");
  LoginView *v = openLogin();
  fill(v->loginIdField(), "jo@acme.com");
  fill(v->passwordField(), "wrong");
  fill(v->domainField(), "acme.korvel.test");
  v->rememberMeBox()->setChecked(true);
  QTest::mouseClick(v->loginButton(), Qt::LeftButton);
  post("ZC_LOGIN_RESPONSE",
       {{"success", false}, {"message", "Invalid username or password"}, {"error_code", 1000}});

  // Comparing the whole list also proves that the alert came up just once.
  EXPECT_EQ(alerts.messages(), QStringList({"Invalid username or password"}));
  EXPECT_EQ(v->loginIdField()->text(), "jo@acme.com");
  EXPECT_EQ(v->passwordField()->text(), "wrong");
  EXPECT_EQ(v->domainField()->text(), "acme.korvel.test");
  EXPECT_FALSE(v->isBusy());
  EXPECT_DOUBLE_EQ(v->formOpacity(), 1.0);
  EXPECT_TRUE(v->loginButton()->isEnabled());
  EXPECT_TRUE(v->passwordField()->isEnabled());
  // A refused password never reaches the keyring.
  EXPECT_EQ(client->keyring, std::optional<QString>("old-one"));
  EXPECT_EQ(client->keyringWrites, 0);
  ASSERT_NE(hub->loginWindow(), nullptr);
  EXPECT_TRUE(hub->loginWindow()->isVisible());

  // A second try is observed once and works.
  fill(v->passwordField(), "right");
  QTest::mouseClick(v->loginButton(), Qt::LeftButton);
  post("ZC_LOGIN_RESPONSE", {{"success", true}});
  EXPECT_EQ(client->keyring, std::optional<QString>("right"));
}

TEST_F(AccountWindowsTest, MessageAboutTheUrlFocusesTheDomainField) {
  LoginView *v = openLogin();
  // A widget has focus only while its window is the active one, so the window is activated by hand
  // before hasFocus() is checked.
  QApplication::setActiveWindow(hub->loginWindow());
  fill(v->loginIdField(), "jo@acme.com");
  fill(v->passwordField(), "pw1");
  fill(v->domainField(), "nope.korvel.test");
  v->Login();
  // This message concerns the domain, so the hidden domain row has to open before its field can
  // take the focus.
  post("ZC_LOGIN_RESPONSE", {{"success", false}, {"message", "Invalid URL"}});
  EXPECT_TRUE(v->isDomainRowRevealed());
  EXPECT_TRUE(v->domainField()->hasFocus());
  EXPECT_EQ(alerts.messages(), QStringList({"Invalid URL"}));
}

TEST_F(AccountWindowsTest, RememberMeOffKeepsThePasswordOutOfTheKeyring) {
  // Starting with a stored password shows that signing in with the box off removes the old entry,
  // rather than merely not adding one.
  client->keyring = QString("from-before");
  LoginView *v = openLogin();
  fill(v->loginIdField(), "jo@acme.com");
  fill(v->passwordField(), "secret");
  fill(v->domainField(), "acme.korvel.test");
  // The click lands near the top left corner, over the check mark. The default is the widget's
  // centre, which may lie past the label, where a check box ignores clicks.
  QTest::mouseClick(v->rememberMeBox(), Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_FALSE(v->rememberMeBox()->isChecked());
  // The choice is saved on the click itself, before any login is tried.
  EXPECT_EQ(client->cache.value("REMEMBER ME"), "NO");
  v->Login();
  post("ZC_LOGIN_RESPONSE", {{"success", true}});
  EXPECT_FALSE(client->keyring.has_value());
  EXPECT_EQ(client->keyringWrites, 0);
  EXPECT_EQ(client->sessionPassword(), "secret");
}

// One form input and the key of the alert it must raise; the key is looked up through
// AccountStrings when compared.
struct LocalCheck {
  const char *id, *password, *domain, *message;
};

TEST_F(AccountWindowsTest, LocalChecksRefuseBeforeAnythingIsSent) {
  // Each row has a single bad field, so the message tells which check refused it. For example,
  // "ab" fails as a password in the third row and as a domain in the fourth.
  const LocalCheck cases[] = {
      {"jo", "secret", "acme.korvel.test", "Enter_Valid_ID_Msg"},
      {"jo smith@acme.com", "secret", "acme.korvel.test", "Enter_Valid_ID_Msg"},
      {"jo@acme.com", "ab", "acme.korvel.test", "Valid_Password_Msg"},
      {"jo@acme.com", "secret", "ab", "Valid_DomainURL_Msg"},
      {"jo@acme.com", "secret", "ac me.test", "Valid_DomainURL_Msg"},
  };
  for (const auto &c : cases) {
    LoginView *v = openLogin();
    alerts.clear();
    // All three fields are set for each row, so nothing left from the row before can decide the
    // result.
    fill(v->loginIdField(), c.id);
    fill(v->passwordField(), c.password);
    fill(v->domainField(), c.domain);
    v->Login();
    EXPECT_EQ(alerts.messages(), QStringList({AccountStrings::text(c.message)})) << c.id;
    EXPECT_FALSE(v->isBusy());
    EXPECT_TRUE(v->loginButton()->isEnabled());
  }
  EXPECT_TRUE(client->calls.isEmpty() || !client->callNames().contains("login"));

  // An unreachable network is refused locally as well: one alert, and no login call.
  client->reachable = false;
  LoginView *v = openLogin();
  alerts.clear();
  fill(v->loginIdField(), "jo@acme.com");
  fill(v->passwordField(), "abc"); // exactly three characters is enough
  v->Login();
  EXPECT_EQ(alerts.messages(), QStringList({"No internet connection."}));
  EXPECT_FALSE(client->callNames().contains("login"));
}

TEST_F(AccountWindowsTest, DomainLookupUsesOnlyADomainUnderTheTenantDomain) {
  LoginView *v = openLogin();
  fill(v->loginIdField(), "jo@acme.com");
  fill(v->passwordField(), "secret");
  // With no domain entered, Login() first asks the client for the domain that belongs to the
  // e-mail address; the login itself has to wait for the answer.
  v->Login();
  EXPECT_EQ(client->last("getDomainWithEmail").args, QStringList({"jo@acme.com"}));
  EXPECT_TRUE(v->isBusy());
  EXPECT_TRUE(v->loginButton()->isEnabled()); // looking up keeps the form editable

  // The answer is trimmed, shown in the field and saved in the client, and the login then goes out
  // with the ID and password already typed. No second Login() is needed.
  post("GET_DOMAIN", {{"domain_url", " acme.korvel.test "}});
  EXPECT_EQ(v->domainField()->text(), "acme.korvel.test");
  EXPECT_EQ(client->last("login").args, QStringList({"jo@acme.com", "secret"}));
  EXPECT_EQ(client->domain, "acme.korvel.test");
}

TEST_F(AccountWindowsTest, ForeignOrMalformedLookupAnswerEndsTheBusyState) {
  // A foreign host, an empty answer, and a host that starts with a tenant name but ends in another
  // domain. The last one would pass a test that only searched for the tenant domain inside the
  // text.
  for (const char *answer : {"evil.example.com", "", "acme.korvel.test.evil.net"}) {
    // Cleared on each pass, so the search for a login call sees this answer's calls alone.
    client->calls.clear();
    alerts.clear();
    LoginView *v = openLogin();
    fill(v->loginIdField(), "jo@acme.com");
    fill(v->passwordField(), "secret");
    fill(v->domainField(), "");
    v->Login();
    post("GET_DOMAIN", {{"domain_url", answer}});
    EXPECT_FALSE(client->callNames().contains("login")) << answer;
    EXPECT_FALSE(v->isBusy()) << answer;
    EXPECT_TRUE(v->loginButton()->isEnabled());
    // A refused answer ends like a lookup that found nothing: the row opens and the user is asked
    // for the domain.
    EXPECT_TRUE(v->isDomainRowRevealed());
    EXPECT_EQ(alerts.messages(), QStringList({"Please enter domail URL."}));
  }
}

TEST_F(AccountWindowsTest, NoDomainFoundRevealsTheDomainRow) {
  LoginView *v = openLogin();
  EXPECT_FALSE(v->isDomainRowRevealed());
  fill(v->loginIdField(), "jo@acme.com");
  fill(v->passwordField(), "secret");
  v->Login();
  post("DOMAIN_NOT_AVAILABLE", {{"Error", "Please enter domail URL."}});
  EXPECT_FALSE(v->isBusy());
  EXPECT_TRUE(v->isDomainRowRevealed());
  // The link may be hidden a little after the row counts as revealed, so this is polled instead of
  // checked once.
  EXPECT_TRUE(testing_support::waitUntil([&] { return v->advanceLink()->isHidden(); }));
}

TEST_F(AccountWindowsTest, NoInternetAndTransportFailuresRestoreTheForm) {
  LoginView *v = openLogin();
  fill(v->loginIdField(), "jo@acme.com");
  fill(v->passwordField(), "secret");
  fill(v->domainField(), "acme.korvel.test");
  // The same form is submitted three times. Each failure must leave it usable, or the next Login()
  // would have nothing to work with.
  v->Login();
  post("NO_INTERNET", {{"success", false}});
  EXPECT_FALSE(v->isBusy());
  EXPECT_DOUBLE_EQ(v->formOpacity(), 1.0);
  EXPECT_TRUE(v->domainField()->isEnabled());

  v->Login();
  post("ZC_LOGIN_RESPONSE", {{"success", false}, {"code", -1003}});
  EXPECT_FALSE(v->isBusy());
  EXPECT_TRUE(alerts.alerts().isEmpty()); // the client reported the host itself

  v->Login();
  post("ZC_LOGIN_RESPONSE", {{"success", false}, {"code", 303}});
  EXPECT_FALSE(v->isBusy());
  EXPECT_TRUE(v->loginButton()->isEnabled());
  // None of the three failures may have stored the password, although it was submitted each time.
  EXPECT_FALSE(client->keyring.has_value());
}

TEST_F(AccountWindowsTest, FirstLoginOpensThePasswordChangeInsteadOfThePopover) {
  // The flag decides which window follows a successful login: the password change when set, the
  // popover otherwise.
  client->firstLogin = true;
  LoginView *v = openLogin();
  fill(v->loginIdField(), "jo@acme.com");
  fill(v->passwordField(), "mailed-pw");
  fill(v->domainField(), "acme.korvel.test");
  v->Login();
  post("ZC_LOGIN_RESPONSE", {{"success", true}});
  flushDeletes();
  ASSERT_NE(hub->resetPasswordWindow(), nullptr);
  EXPECT_TRUE(hub->resetPasswordWindow()->isVisible());
  EXPECT_EQ(hub->popover(), nullptr);
  EXPECT_EQ(hub->loginWindow(), nullptr);
}

TEST_F(AccountWindowsTest, RememberMeRefillsTheLoginIdAndPasswordThatSignedInTogether) {
  client->cache.insert("REMEMBER ME", "YES");
  client->domain = "acme.korvel.test";
  LoginView *v = openLogin();
  fill(v->loginIdField(), "jo@acme.com");
  fill(v->passwordField(), "kept");
  v->Login();
  post("ZC_LOGIN_RESPONSE", {{"success", true}});
  // Dismissing and flushing make the next openLogin() build a new form. A window that was merely
  // hidden would come back with its old text, and the refill would not be tested. The old v must
  // not be used after this.
  hub->DismissZCLoginWindowController();
  flushDeletes();

  // A failed try with another ID changes nothing that is refilled.
  v = openLogin();
  EXPECT_EQ(v->loginIdField()->text(), "jo@acme.com");
  EXPECT_EQ(v->passwordField()->text(), "kept");
  EXPECT_TRUE(v->rememberMeBox()->isChecked());
  fill(v->loginIdField(), "ann@acme.com");
  fill(v->passwordField(), "wrong");
  v->Login();
  post("ZC_LOGIN_RESPONSE", {{"success", false}, {"message", "Invalid username or password"}});
  hub->DismissZCLoginWindowController();
  flushDeletes();
  v = openLogin();
  EXPECT_EQ(v->loginIdField()->text(), "jo@acme.com");
  EXPECT_EQ(v->passwordField()->text(), "kept");
  hub->DismissZCLoginWindowController();
  flushDeletes();

  // A new account's e-mail is not paired with the remembered password.
  platform::UserDefaults::standard().setValue("SIGNUP_EMAIL", "new@acme.com");
  v = openLogin();
  EXPECT_EQ(v->loginIdField()->text(), "new@acme.com");
  EXPECT_TRUE(v->passwordField()->text().isEmpty());
  hub->DismissZCLoginWindowController();
  flushDeletes();
  // Removed by hand, since no sign-in took place here that would have cleared it.
  platform::UserDefaults::standard().remove("SIGNUP_EMAIL");

  // A password without the ID it signed in with is not offered.
  client->cache.remove("REMEMBERED_LOGIN_ID");
  client->cache.insert("UserID", "someone@acme.com");
  v = openLogin();
  EXPECT_TRUE(v->loginIdField()->text().isEmpty());
  EXPECT_TRUE(v->passwordField()->text().isEmpty());
  hub->DismissZCLoginWindowController();
  flushDeletes();
}

TEST_F(AccountWindowsTest, RememberedValuesFillTheFormAndSignupEmailWins) {
  // The stored values are planted directly here, so the refill is tested without a login before
  // it.
  client->cache.insert("REMEMBER ME", "YES");
  client->cache.insert("REMEMBERED_LOGIN_ID", "jo@acme.com");
  client->keyring = QString("kept");
  client->domain = "acme.korvel.test";
  LoginView *v = openLogin();
  EXPECT_EQ(v->loginIdField()->text(), "jo@acme.com");
  EXPECT_EQ(v->passwordField()->text(), "kept");
  EXPECT_TRUE(v->rememberMeBox()->isChecked());
  hub->DismissZCLoginWindowController();
  flushDeletes();

  client->cache.insert("REMEMBER ME", "NO");
  platform::UserDefaults::standard().setValue("SIGNUP_EMAIL", "new@acme.com");
  v = openLogin();
  EXPECT_EQ(v->loginIdField()->text(), "new@acme.com");
  EXPECT_TRUE(v->passwordField()->text().isEmpty());
  EXPECT_FALSE(v->rememberMeBox()->isChecked());
  fill(v->passwordField(), "secret");
  fill(v->domainField(), "acme.korvel.test");
  v->Login();
  post("ZC_LOGIN_RESPONSE", {{"success", true}});
  // A successful sign-in uses up the sign-up address; otherwise it would keep replacing the
  // remembered ID on later openings.
  EXPECT_FALSE(platform::UserDefaults::standard().contains("SIGNUP_EMAIL"));
}

TEST_F(AccountWindowsTest, EscapeHidesTheLoginWindowAndTheFormComesBack) {
  LoginView *v = openLogin();
  fill(v->loginIdField(), "jo@acme.com");
  // Escape only hides the window, so the hub keeps it and showing it again brings back the typed
  // text, unlike a dismissal.
  QTest::keyClick(v->loginIdField(), Qt::Key_Escape);
  EXPECT_FALSE(hub->loginWindow()->isVisible());
  hub->ShowZCLoginWindowController();
  EXPECT_TRUE(hub->loginWindow()->isVisible());
  EXPECT_EQ(hub->loginWindow()->loginView()->loginIdField()->text(), "jo@acme.com");
}

TEST_F(AccountWindowsTest, TabMovesThroughTheLoginFormInReadingOrder) {
  LoginView *v = openLogin();
  // Opens the domain row first; while hidden, its field would be skipped by the walk below and
  // missing from the order.
  v->advanceButtonClicked(false);
  QApplication::setActiveWindow(hub->loginWindow());
  v->loginIdField()->setFocus();
  QList<QWidget *> order;
  QWidget *w = v->loginIdField();
  // Walks the focus chain itself instead of sending Tab keys. Five entries are stored, the
  // starting field included, and the step after the fifth is not used.
  for (int i = 0; i < 5; ++i) {
    order << w;
    w = w->nextInFocusChain();
    // The chain also holds labels and hidden widgets, which Tab would pass over. It is circular,
    // and the login ID field qualifies, so the search always ends.
    while (w->focusPolicy() == Qt::NoFocus || !w->isVisibleTo(hub->loginWindow()))
      w = w->nextInFocusChain();
  }
  EXPECT_EQ(order, (QList<QWidget *>{v->loginIdField(), v->passwordField(), v->domainField(),
                                     v->rememberMeBox(), v->loginButton()}));
}

TEST_F(AccountWindowsTest, ForcedUpdateShowsItsAlertInsteadOfTheLoginWindow) {
  int alertsShown = 0;
  hub->forcedUpdateAlert = [&] { ++alertsShown; };
  // The setting stays true for the whole test, so the window opened further down shows that the
  // second opener does not look at it.
  platform::UserDefaults::standard().setValue("force_update", true);
  hub->ShowZCLoginWindowController();
  EXPECT_EQ(alertsShown, 1);
  EXPECT_EQ(hub->loginWindow(), nullptr);
  // The notice's opener has no such test.
  hub->ShowZCLoginWindowControllerWithEmail_andDomainUrl("jo@acme.com", "acme.korvel.test");
  ASSERT_NE(hub->loginWindow(), nullptr);
  EXPECT_EQ(hub->loginWindow()->loginView()->domainField()->text(), "acme.korvel.test");
}

} // namespace

namespace {

TEST_F(AccountWindowsTest, LoginWindowReadsInTheLightAndTheDarkAppearance) {
  // The palette belongs to the whole application, so it is kept here and put back at the end for
  // the tests that follow.
  const QPalette before = QApplication::palette();
  for (const bool dark : {false, true}) {
    QPalette pal = before;
    if (dark) {
      pal.setColor(QPalette::Window, QColor(45, 45, 48));
      pal.setColor(QPalette::WindowText, QColor(235, 235, 235));
      pal.setColor(QPalette::Base, QColor(30, 30, 32));
      pal.setColor(QPalette::Text, QColor(235, 235, 235));
      pal.setColor(QPalette::Button, QColor(60, 60, 64));
      pal.setColor(QPalette::ButtonText, QColor(235, 235, 235));
    }
    QApplication::setPalette(pal);
    // Opened after the palette is set, so that the window and its wordmark are drawn for that
    // appearance.
    openLogin();
    QWidget *window = hub->loginWindow();
    window->resize(window->sizeHint());
    const QImage shot = window->grab().toImage();
    // Pictures are written only when this environment variable names a folder; an ordinary run
    // leaves no files.
    if (const QString dir = qEnvironmentVariable("KORVEL_SCREENSHOT_DIR"); !dir.isEmpty())
      shot.save(dir + (dark ? "/login-dark.png" : "/login-light.png"));
    // The wordmark's name stands out from the window behind it.
    KorvelWordmark *mark = window->findChild<KorvelWordmark *>();
    ASSERT_NE(mark, nullptr);
    const QImage logo = mark->pixmap().toImage();
    const int background = window->palette().color(QPalette::Window).lightness();
    // Counts nearly opaque pixels, outside the left third, whose lightness is more than 120 away
    // from the window's. The dark window colour (45, 45, 48) has a lightness of about 46, so there
    // a pixel counts only above about 166.
    int readable = 0;
    for (int y = 0; y < logo.height(); ++y)
      for (int x = logo.width() / 3; x < logo.width(); ++x)
        if (logo.pixelColor(x, y).alpha() > 200 &&
            std::abs(logo.pixelColor(x, y).lightness() - background) > 120)
          ++readable;
    EXPECT_GT(readable, 50) << (dark ? "dark" : "light");
    // Without this the second pass could show the window already drawn for the light palette.
    hub->DismissZCLoginWindowController();
    flushDeletes();
  }
  QApplication::setPalette(before);
}

} // namespace
