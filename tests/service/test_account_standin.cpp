// The account windows against the stand-in hosted service over real TLS:
// the service provider's own client talks to it, alerts are answered by the
// platform presenters' test responder, and the keyring lives in memory.
#include "AccountTestSupport.h"

#include "platform/Keychain.h"
#include "platform/Settings.h"
#include "platform/UserDefaults.h"
#include "service/KorvelServiceProvider.h"
#include "service/ServiceLog.h"
#include "service/ServiceSettings.h"
#include "service/windows/AccountWindows.h"

#include "support/InMemoryKeychain.h"
#include "support/ServiceTestAccess.h"
#include "support/StandinServer.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

using testing_support::Fault;
using testing_support::StandinServer;
using testing_support::waitUntil;

namespace {

// An upper limit for real TLS traffic on a slow machine, not a delay: each wait is over as soon as
// its condition holds.
constexpr int kWaitMs = 20000;

// Every text the program logs while a test runs.
QStringList &logged() {
  // A message handler is a plain function pointer and cannot carry a fixture with it, so the lines
  // are collected in a list that lives for the whole process.
  static QStringList lines;
  return lines;
}

// Takes the messages of Qt's own logging; the service log has a separate sink, and SetUp sends
// both into the same list.
void collectMessages(QtMsgType, const QMessageLogContext &, const QString &message) {
  logged() << message;
}

// One server runs for the whole suite, while settings, provider, keyring and hub are made anew for
// each test. Accounts added to the server are not removed between tests, which is why the tests
// use different e-mail addresses.
class StandinAccountTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { server = new StandinServer(); }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }

  void SetUp() override {
    // A fatal check here makes the framework skip the test body, so a server that failed to start
    // is reported once and not as a series of timeouts.
    ASSERT_TRUE(server->isRunning()) << server->errorString().toStdString();
    auto &d = platform::UserDefaults::standard();
    // These values outlive a test and would leak a session, a domain or a pending sign-up into the
    // next one.
    for (const char *key : {"DOMAIN", "session_id", "UserID", "SIGNUP_EMAIL", "_setting_dict",
                            "is_first_login", "MANUAL_LOGOUT_STATUS", "name", "zc_user_tessel_id"})
      d.remove(key);
    // Every host of the service is the stand-in; its CA is trusted through
    // the extra CA file, nothing else is relaxed.
    d.setValue("ServiceProductAPIHost", server->host());
    d.setValue("ServiceMakerHubHost", server->host());
    d.setValue("ServiceTenantDomain", server->host());
    d.setValue("ServiceProductWebDomain", server->host());
    d.setValue("ServicePasswordKey", server->passwordKey());
    d.setValue(settings::serviceExtraCaFile.key(), server->caFile());

    // The old provider is dropped only after the hosts and the CA file are set, so the one created
    // on next use starts with these settings.
    KorvelServiceProviderTestAccess::resetSharedInstance();
    // A fresh store for each test means that a password found in it was put there by that test,
    // and the real keyring of the machine is left alone.
    platform::Keychain::setShared(std::make_unique<platform::InMemoryKeychain>());
    // Takes away a client another test may have installed, so the windows talk to the provider's
    // own.
    AccountClient::setShared(nullptr);
    hub = std::make_unique<AccountWindows>();
    // Connects the hub to the provider; without it a finished sign-in would not lead to the
    // popover or the forced change.
    hub->installServiceHooks();
    // Both are suite-wide server state: a lasting fault would break the next test, and old
    // requests would spoil its counts.
    server->clearFaults();
    server->clearRequests();

    logged().clear();
    // The previous handler is kept so that TearDown can put it back.
    previousHandler = qInstallMessageHandler(collectMessages);
    ServiceLog::setSink([](int, const QString &line) { logged() << line; },
                        [](int, const QString &line) { logged() << line; });
  }

  void TearDown() override {
    // The sinks and the handler are taken off first, so closing the windows and the remaining
    // requests no longer write to the list.
    ServiceLog::setSink({});
    qInstallMessageHandler(previousHandler);
    hub.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Let requests still in flight end before the provider goes away.
    waitUntil([] { return KorvelServiceProvider::sharedInstance()->NoIfCallsInProgress() == 0; },
              kWaitMs);
    // By now no call is running, so no answer can come back to a provider that is gone.
    KorvelServiceProviderTestAccess::resetSharedInstance();
    platform::Keychain::setShared(nullptr);
  }

  // Read through the provider, as the program does it. An empty optional means that nothing is
  // stored, which differs from an empty password.
  static std::optional<QString> keyring() {
    return KorvelServiceProvider::sharedInstance()->GetStoredPassword();
  }

  LoginView *openLogin() {
    hub->ShowZCLoginWindowController();
    return hub->loginWindow()->loginView();
  }

  // Fills the form without submitting it.
  static void fillLogin(LoginView *v, const QString &id, const QString &password,
                        const QString &domain, bool remember) {
    v->loginIdField()->setText(id);
    v->passwordField()->setText(password);
    v->domainField()->setText(domain);
    v->rememberMeBox()->setChecked(remember);
    // Setting a check box from code does not emit its clicked signal, so the view's handler is
    // called by hand as a user's click would do.
    v->rememberMeClicked();
  }

  // Counts exact path matches since SetUp cleared the list, whatever answer the server gave to
  // them.
  int requestsTo(const QString &path) const {
    int n = 0;
    for (const auto &r : server->requests())
      if (r.path == path)
        ++n;
    return n;
  }

  // No log line and no stored setting holds the password in the clear.
  static void expectPasswordNowhere(const QString &password) {
    // The list holds the lines of both logs since the start of the test, so this belongs at the
    // end, after the traffic is over.
    for (const QString &line : logged())
      EXPECT_FALSE(line.contains(password)) << line.toStdString();
    auto &d = platform::UserDefaults::standard();
    // Settings can still be waiting in memory; they are written out first so that the file read
    // below is the current one.
    d.synchronize();
    QFile settings(d.fileName());
    // If the file cannot be opened, for instance because nothing was ever saved, this half of the
    // check is passed over.
    if (settings.open(QIODevice::ReadOnly)) {
      EXPECT_FALSE(settings.readAll().contains(password.toUtf8()));
    }
  }

  // Static because the framework creates a new fixture object for each test, while the server has
  // to outlast them all.
  static StandinServer *server;
  AlertRecorder alerts;
  std::unique_ptr<AccountWindows> hub;
  QtMessageHandler previousHandler = nullptr;
};

StandinServer *StandinAccountTest::server = nullptr;

// ---- Sign-in ----

struct SignInCase {
  // Serves as the ending of the generated test name, so it must be unique and made of letters,
  // digits or underscores.
  const char *name;
  bool remember;
  const char *email;
  const char *password; // as typed, sent and kept
};

void PrintTo(const SignInCase &c, std::ostream *os) {
  *os << c.name;
}

// The base fixture is an ordinary one, so the parameter interface is added here; this way the
// table's tests share the same set-up as the others.
class StandinSignInTest : public StandinAccountTest,
                          public ::testing::WithParamInterface<SignInCase> {};

// Follows one sign-in from the click to the stored password, then looks at what the server
// received. The button and keyring checks directly after the click run before any wait, while the
// answer is still outstanding.
TEST_P(StandinSignInTest, GoodCredentialsSignInAndKeepThePasswordOnlyWhenRemembered) {
  const bool remember = GetParam().remember;
  const QString email = GetParam().email;
  const QString password = GetParam().password;
  // An id of zero means that the account was not created; stopping here keeps that from looking
  // like a refused sign-in.
  ASSERT_NE(server->addUser(email, password, "acme", "Kim"), 0);
  LoginView *v = openLogin();
  // Blanks and a tab go around the id on purpose, so the request can show that they are trimmed.
  // The password is entered exactly as given.
  fillLogin(v, "  " + email + "\t", password, server->host(), remember);
  v->loginButton()->click();
  EXPECT_TRUE(v->isSubmitting());
  EXPECT_FALSE(v->loginButton()->isEnabled());
  EXPECT_FALSE(keyring().has_value()) << "nothing is stored before the server said yes";

  // The window disappears only on success, so its absence is the sign to wait for; on a timeout
  // the collected alerts tell why.
  ASSERT_TRUE(waitUntil([&] { return hub->loginWindow() == nullptr; }, kWaitMs))
      << alerts.messages().join("; ").toStdString();
  EXPECT_FALSE(
      KorvelServiceProvider::sharedInstance()->GetZelcorSessionID().value_or("").isEmpty());
  ASSERT_NE(hub->popover(), nullptr);
  EXPECT_EQ(hub->popover()->instructionText(),
            "Successfully logged in to Korvel.\nStart capturing.");
  EXPECT_TRUE(alerts.messages().isEmpty()) << alerts.messages().join("; ").toStdString();
  // The row with blanks at the ends and inside the password would fail here if it were trimmed
  // anywhere on the way to the keyring.
  if (remember)
    EXPECT_EQ(keyring(), password) << "exactly what the server accepted";
  else
    EXPECT_FALSE(keyring().has_value());

  // The request carried the trimmed id and the password encrypted, never plain.
  const auto requests = server->requests();
  // Other requests may surround the sign-in, so it is looked up by its path and not by its
  // position.
  const auto it = std::find_if(requests.begin(), requests.end(),
                               [](const auto &r) { return r.path == "/api/login.json"; });
  ASSERT_NE(it, requests.end());
  const QJsonObject user = it->jsonBody()["qv_request"].toObject()["user"].toObject();
  EXPECT_EQ(user["username"].toString(), email);
  // The expected text is produced from the same key that SetUp stored in the settings, so both
  // sides must agree on key and method.
  EXPECT_EQ(user["password"].toString().toLatin1(),
            StandinServer::encryptPassword(password, server->passwordKey()));
  EXPECT_FALSE(it->body.contains(password.toUtf8()));
  expectPasswordNowhere(password);
}

// Each address is used once, since the accounts of all three rows live on the same server. The
// lambda turns the name of a row into the test's name.
INSTANTIATE_TEST_SUITE_P(
    RememberMe, StandinSignInTest,
    ::testing::Values(SignInCase{"Remembered", true, "kim@acme.com", "s3cret-pass"},
                      SignInCase{"Forgotten", false, "lee@acme.com", "s3cret-pass"},
                      SignInCase{"BlanksAroundThePassword", true, "ida@acme.com", " s3cret pass "}),
    [](const ::testing::TestParamInfo<SignInCase> &info) { return std::string(info.param.name); });

// A refusal must leave everything as it was: the typed values for correcting a slip, the window,
// an empty keyring and no session. Remembering is switched on here, so the empty keyring is due to
// the refusal and not to the choice.
TEST_F(StandinAccountTest, RefusedSignInShowsTheServersMessageAndKeepsTheForm) {
  ASSERT_NE(server->addUser("max@acme.com", "right-pass", "acme"), 0);
  LoginView *v = openLogin();
  fillLogin(v, "max@acme.com", "wrong-pass", server->host(), true);
  v->loginButton()->click();
  ASSERT_TRUE(waitUntil([&] { return !v->isSubmitting(); }, kWaitMs));

  // The wording is the server's, so only the presence of a text is checked.
  EXPECT_FALSE(alerts.messages().isEmpty());
  for (const QString &m : alerts.messages())
    EXPECT_FALSE(m.isEmpty());
  EXPECT_EQ(v->loginIdField()->text(), "max@acme.com");
  EXPECT_EQ(v->passwordField()->text(), "wrong-pass");
  EXPECT_EQ(v->domainField()->text(), server->host());
  EXPECT_FALSE(v->isBusy());
  EXPECT_TRUE(v->loginButton()->isEnabled());
  EXPECT_DOUBLE_EQ(v->formOpacity(), 1.0);
  EXPECT_NE(hub->loginWindow(), nullptr);
  EXPECT_FALSE(keyring().has_value()) << "a refused password never reaches the keyring";
  EXPECT_TRUE(KorvelServiceProvider::sharedInstance()->GetZelcorSessionID().value_or("").isEmpty());
  expectPasswordNowhere("wrong-pass");
}

// Whatever goes wrong on the wire, the form comes back editable.
TEST_F(StandinAccountTest, EveryTransportFailureEndsTheBusyState) {
  // The account and the password are valid in each round, so the injected fault is the only reason
  // for the failure.
  ASSERT_NE(server->addUser("ann@acme.com", "ann-pass", "acme"), 0);
  struct Case {
    const char *name;
    Fault fault;
  };
  Fault drop;
  drop.drop = true;
  // A count of -1 keeps the fault from being used up, so a repeated request would meet it too.
  drop.count = -1;
  Fault status;
  status.status = 500;
  status.count = -1;
  Fault broken;
  broken.malformedJson = true;
  broken.count = -1;
  Fault foreign;
  // The target is the server's other base address. The password goes with this request, so a
  // redirect to it has to end as a failure and not as a sign-in.
  foreign.redirectTo = server->alternateBaseUrl().toString() + "/api/login.json";
  foreign.count = -1;
  const Case cases[] = {
      {"drop", drop}, {"500", status}, {"broken json", broken}, {"redirect elsewhere", foreign}};
  // One view goes through all four faults, so each round also proves that the one before left a
  // form that can be sent again.
  LoginView *v = openLogin();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the lasting fault of the previous round, which would otherwise still apply to the
    // same path.
    server->clearFaults();
    server->injectFault("/api/login.json", c.fault);
    fillLogin(v, "ann@acme.com", "ann-pass", server->host(), true);
    alerts.clear();
    v->loginButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !v->isSubmitting(); }, kWaitMs));
    // The failure handling's alert, once: the window adds none of its own.
    QCoreApplication::processEvents();
    EXPECT_EQ(alerts.messages(), QStringList{KorvelServiceProvider::generalErrorMessage()});
    EXPECT_FALSE(v->isBusy());
    EXPECT_TRUE(v->loginIdField()->isEnabled());
    EXPECT_EQ(v->passwordField()->text(), "ann-pass");
    EXPECT_FALSE(keyring().has_value());
    EXPECT_NE(hub->loginWindow(), nullptr);
  }
}

// ---- Domain lookup ----

TEST_F(StandinAccountTest, EmptyDomainIsLookedUpThenSignedIn) {
  // With the domain left empty one click has to do two things: ask the service which domain
  // belongs to the address, then sign in there.
  ASSERT_NE(server->addUser("eve@acme.com", "eve-pass", "acme"), 0);
  LoginView *v = openLogin();
  fillLogin(v, "eve@acme.com", "eve-pass", "", false);
  v->loginButton()->click();
  EXPECT_TRUE(v->isBusy());
  ASSERT_TRUE(waitUntil([&] { return hub->loginWindow() == nullptr; }, kWaitMs))
      << alerts.messages().join("; ").toStdString();
  // The domain found is taken over as the server address, not just used for the one request.
  EXPECT_EQ(KorvelServiceProvider::sharedInstance()->GetServerURL(), server->host());
  // One lookup and one sign-in: the answer is neither asked for twice nor followed by a second
  // attempt.
  EXPECT_EQ(requestsTo("/api/domain/signup/available_domain_for_email.json"), 1);
  EXPECT_EQ(requestsTo("/api/login.json"), 1);
}

TEST_F(StandinAccountTest, UnknownEmailRevealsTheDomainRow) {
  // No account is created for this address, so the lookup has no domain to give and the user is
  // asked for it.
  LoginView *v = openLogin();
  // Cuts the animation that reveals the row to one millisecond, so the wait is for the answer and
  // not for the effect.
  v->setRevealDurationMs(1);
  fillLogin(v, "nobody@nowhere.com", "pass", "", false);
  v->loginButton()->click();
  // Both conditions are needed: the row may be open while the view is still busy, and the checks
  // below are about the state at rest.
  ASSERT_TRUE(waitUntil([&] { return v->isDomainRowRevealed() && !v->isBusy(); }, kWaitMs));
  EXPECT_EQ(requestsTo("/api/login.json"), 0);
  EXPECT_TRUE(alerts.messages().contains("Please enter domail URL."))
      << alerts.messages().join("; ").toStdString();
  EXPECT_TRUE(v->loginButton()->isEnabled());
}

// A domain answered by the service that is not under the configured tenant
// domain is never signed in to.
TEST_F(StandinAccountTest, ForeignDomainFromTheLookupIsRefused) {
  // The account is real and would be signed in if the domain were accepted, so the missing login
  // request is due to the check alone.
  ASSERT_NE(server->addUser("zed@acme.com", "zed-pass", "acme"), 0);
  // Moves the accepted domain away from the server's host. The lookup still answers with that
  // host, which now lies outside.
  platform::UserDefaults::standard().setValue("ServiceProductWebDomain", "korvel.test");
  LoginView *v = openLogin();
  v->setRevealDurationMs(1);
  fillLogin(v, "zed@acme.com", "zed-pass", "", true);
  v->loginButton()->click();
  ASSERT_TRUE(waitUntil([&] { return v->isDomainRowRevealed() && !v->isBusy(); }, kWaitMs));
  EXPECT_EQ(requestsTo("/api/login.json"), 0);
  // The refused name is not offered to the user either; a filled field would need only one more
  // click to go there.
  EXPECT_TRUE(v->domainField()->text().isEmpty());
  EXPECT_FALSE(KorvelServiceProvider::sharedInstance()->GetServerURL().value_or("").contains(
      server->host()));
  EXPECT_FALSE(keyring().has_value());
}

// The domain filled in from the login id lies under the product web domain,
// a setting of its own, not under the maker's tenant domain.
TEST_F(StandinAccountTest, DomainFillInUsesTheProductWebDomain) {
  // The two settings get different values, since with equal ones, as in SetUp, the test could not
  // tell which was used.
  auto &d = platform::UserDefaults::standard();
  d.setValue("ServiceTenantDomain", "tenants.example");
  d.setValue("ServiceProductWebDomain", "web.example");
  LoginView *v = openLogin();
  fillLogin(v, "jo@a.b.c", "", "", false);
  // The last label of a.b.c is dropped and the rest joined by a dash, so a-b is put before
  // web.example.
  v->PopulateDomainUrl();
  EXPECT_EQ(v->domainField()->text(), "a-b.web.example");
}

// ---- Sign-up ----

TEST_F(StandinAccountTest, SignUpOutcomes) {
  // An account on the domain taken is the ground for two rows: one uses its address again with
  // another domain, the other its domain with a new address.
  ASSERT_NE(server->addUser("old@taken.com", "old-pass", "taken"), 0);
  struct Case {
    const char *email, *domain;
    // Type 1 is the notice for a new account and type 0 the one for a known address.
    int noticeType; // -1: suggestions, no notice
  } cases[] = {
      {"new@fresh.com", "fresh", 1},
      {"old@taken.com", "other", 0},
      {"another@taken.com", "taken", -1},
  };
  // The sign-up window is opened again for each row, since the first two outcomes close it.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.email);
    hub->showNewSignupWindowController();
    KVSignUpView *v = hub->signUpWindow()->signUpView();
    v->nameField()->setText("Pat");
    v->emailField()->setText(c.email);
    v->domainField()->setText(c.domain);
    v->termsBox()->setChecked(true);
    v->signUpClicked();
    EXPECT_TRUE(v->isBusy());
    // A taken domain keeps the sign-up window open, so this row has no notice to wait for and ends
    // with its own checks.
    if (c.noticeType < 0) {
      ASSERT_TRUE(waitUntil([&] { return v->suggestionsShown(); }, kWaitMs))
          << alerts.messages().join("; ").toStdString();
      EXPECT_EQ(v->suggestions().size(), 3);
      EXPECT_TRUE(v->errorText()->text().contains("'taken'"));
      v->suggestionButton(1)->click();
      // The clicked name goes into the field, and the list is still there afterwards to compare
      // with.
      EXPECT_EQ(v->domainField()->text(), v->suggestions().at(1));
      EXPECT_FALSE(v->isBusy());
      continue;
    }
    ASSERT_TRUE(waitUntil(
        [&] {
          // The notice of the row before may still be open, so its presence proves nothing; the
          // e-mail tells whether it is the one for this row.
          return hub->existingUserWindow() &&
                 hub->existingUserWindow()->existingUserView()->email() == c.email;
        },
        kWaitMs))
        << alerts.messages().join("; ").toStdString();
    ExistingUserView *notice = hub->existingUserWindow()->existingUserView();
    EXPECT_EQ(notice->alertType(), c.noticeType);
    EXPECT_EQ(notice->domainUrl(), server->host());
    // The view can still be asked here because the sign-up window is hidden at this point, not
    // deleted.
    EXPECT_FALSE(v->isBusy());
    EXPECT_TRUE(v->window()->isHidden());
    if (c.noticeType == 1) {
      EXPECT_EQ(platform::UserDefaults::standard().stringForKey("SIGNUP_EMAIL"), c.email);
    }
  }
}

// The whole way of a new account: sign-up, the mailed first password, the
// notice's Login button, the first sign-in and the forced change.
TEST_F(StandinAccountTest, NewAccountFromSignUpToItsOwnPassword) {
  // The hub carries this test through four windows; each step uses only what the one before left
  // behind, except for the password, which is fetched from the mail.
  hub->showNewSignupWindowController();
  KVSignUpView *v = hub->signUpWindow()->signUpView();
  v->nameField()->setText("Ray");
  v->emailField()->setText("ray@rays.com");
  v->domainField()->setText("rays");
  v->termsBox()->setChecked(true);
  v->signUpClicked();
  ASSERT_TRUE(waitUntil([&] { return hub->existingUserWindow() != nullptr; }, kWaitMs));

  QString mailed;
  // The server's mailbox is shared by the suite, so the address is compared as well. If several
  // mails fit, the last one is used.
  for (const auto &m : server->mail()) {
    const QJsonObject mail = m.toObject();
    // The capture takes characters other than white space up to a semicolon, so the sentence of
    // the mail is relied on and a change of it shows up as an empty password below.
    const auto match = QRegularExpression("the password (\\S+);").match(mail["text"].toString());
    if (mail["to"].toString() == "ray@rays.com" && match.hasMatch())
      mailed = match.captured(1);
  }
  ASSERT_FALSE(mailed.isEmpty()) << "the first password goes out by mail";

  hub->existingUserWindow()->existingUserView()->loginClicked();
  ASSERT_NE(hub->loginWindow(), nullptr);
  LoginView *login = hub->loginWindow()->loginView();
  EXPECT_EQ(login->loginIdField()->text(), "ray@rays.com");
  EXPECT_EQ(login->domainField()->text(), server->host());
  // Address and domain are carried over, but the password stays empty: the user has it only from
  // the mail.
  EXPECT_TRUE(login->passwordField()->text().isEmpty());

  login->passwordField()->setText(mailed);
  login->loginButton()->click();
  // A first sign-in leads to the forced change and not to the popover, so that window is the thing
  // to wait for.
  ASSERT_TRUE(waitUntil([&] { return hub->resetPasswordWindow() != nullptr; }, kWaitMs))
      << alerts.messages().join("; ").toStdString();
  // The stored address has done its work once the sign-in succeeded; left in place, it would fill
  // later login windows.
  EXPECT_FALSE(platform::UserDefaults::standard().contains("SIGNUP_EMAIL"));
  NResetPasswordView *reset = hub->resetPasswordWindow()->resetView();
  reset->newPasswordField()->setText("rays-own");
  reset->confirmField()->setText("rays-own");
  reset->resetButtonClicked();
  // The popover appears only when the change was accepted, which closes the whole chain.
  ASSERT_TRUE(waitUntil([&] { return hub->popover() != nullptr; }, kWaitMs))
      << alerts.messages().join("; ").toStdString();
}

// ---- Forgot password ----

TEST_F(StandinAccountTest, ForgotPasswordGoesOnToTheNextHostThenCloses) {
  // The account exists, so the second request can succeed once the injected refusal is used up.
  ASSERT_NE(server->addUser("fay@acme.com", "fay-pass", "acme"), 0);
  Fault refuse;
  refuse.body = R"({"qv_errors":{"error":{"message":"Not here","error_code":404,"code":404}}})";
  // With a count of 1 only the first request is refused. The next one reaches the server's normal
  // handling, which plays the part of another host that knows the account.
  refuse.count = 1;
  server->injectFault("/api/forgot_password_kor_vel.json", refuse);

  hub->ShowForgotPasswordWindowWithName("fay@acme.com");
  ForgotPasswordView *v = hub->forgotPasswordWindow()->frView();
  v->ForgotPassword();
  EXPECT_TRUE(v->isBusy());
  EXPECT_FALSE(v->sendButton()->isEnabled());
  // The window closes only on success, so this also shows that the first refusal did not end the
  // attempt.
  ASSERT_TRUE(waitUntil([&] { return hub->forgotPasswordWindow() == nullptr; }, kWaitMs))
      << alerts.messages().join("; ").toStdString();
  // Two requests to the same path: the refused one and the one that was answered normally.
  EXPECT_EQ(requestsTo("/api/forgot_password_kor_vel.json"), 2);
  // A single alert for both requests, so the refusal in between is not shown to the user as a
  // result of its own.
  ASSERT_EQ(alerts.alerts().size(), 1) << alerts.messages().join("; ").toStdString();
  EXPECT_FALSE(alerts.alerts()[0].message.isEmpty());
}

TEST_F(StandinAccountTest, ForgotPasswordFailureEndsTheBusyState) {
  Fault dead;
  dead.status = 500;
  // The fault lasts, so going on to further hosts cannot rescue the request and the failure has to
  // reach the window.
  dead.count = -1;
  server->injectFault("/api/forgot_password_kor_vel.json", dead);
  hub->ShowForgotPasswordWindowWithName("gus@acme.com");
  ForgotPasswordView *v = hub->forgotPasswordWindow()->frView();
  v->ForgotPassword();
  // The window is expected to stay on failure, which is why the view may still be asked while
  // waiting.
  ASSERT_TRUE(waitUntil([&] { return !v->isBusy(); }, kWaitMs));
  EXPECT_TRUE(v->sendButton()->isEnabled());
  EXPECT_TRUE(v->emailField()->isEnabled());
}

// ---- Forced password change ----

TEST_F(StandinAccountTest, FirstSignInForcesAPasswordChange) {
  // The last argument marks the account as one that has not signed in yet, and that makes the
  // server ask for a change.
  ASSERT_NE(server->addUser("new@acme.com", "mailed-pass", "acme", "New", true), 0);
  LoginView *v = openLogin();
  fillLogin(v, "new@acme.com", "mailed-pass", server->host(), true);
  v->loginButton()->click();
  ASSERT_TRUE(waitUntil([&] { return hub->resetPasswordWindow() != nullptr; }, kWaitMs))
      << alerts.messages().join("; ").toStdString();
  EXPECT_EQ(hub->popover(), nullptr) << "the sign-in is confirmed only after the change";
  NResetPasswordView *reset = hub->resetPasswordWindow()->resetView();

  // The old password again is refused here, before anything is sent.
  reset->newPasswordField()->setText("mailed-pass");
  reset->confirmField()->setText("mailed-pass");
  reset->resetButtonClicked();
  // value gives an empty text when there is no alert, so a missing one fails the comparison
  // instead of reading past the end of the list.
  EXPECT_EQ(alerts.messages().value(0), "New password should not be same as old password");
  EXPECT_FALSE(reset->isBusy());
  // From here on the alerts printed by a timeout belong to the accepted change only.
  alerts.clear();

  reset->newPasswordField()->setText("my-own-pass");
  reset->confirmField()->setText("my-own-pass");
  reset->resetButtonClicked();
  EXPECT_TRUE(reset->isBusy());
  ASSERT_TRUE(waitUntil([&] { return hub->resetPasswordWindow() == nullptr; }, kWaitMs))
      << alerts.messages().join("; ").toStdString();
  ASSERT_NE(hub->popover(), nullptr);
  // Remembering was chosen at the sign-in, so the keyring must now hold the new password; the
  // mailed one would no longer work.
  EXPECT_EQ(keyring(), "my-own-pass");
  // Exactly one request also confirms that the refused first try never left the window, and it
  // makes sure that the loop below has something to check.
  ASSERT_EQ(requestsTo("/api/users/change_password.json"), 1);
  for (const auto &r : server->requests())
    if (r.path == "/api/users/change_password.json") {
      const QJsonObject user = r.jsonBody()["qv_request"].toObject()["user"].toObject();
      // Both passwords are sent as Base64 of their UTF-8 bytes, so the comparison encodes the
      // plain texts in the same way.
      EXPECT_EQ(user["new_password"].toString(), QString("my-own-pass").toUtf8().toBase64());
      EXPECT_EQ(user["old_password"].toString(), QString("mailed-pass").toUtf8().toBase64());
    }
  for (const auto &u : server->users())
    if (u.email == "new@acme.com") {
      // The server clears the mark with the change, so the next sign-in goes straight through.
      EXPECT_FALSE(u.firstLogin);
    }
  expectPasswordNowhere("my-own-pass");
}

TEST_F(StandinAccountTest, RefusedPasswordChangeEndsTheBusyState) {
  // Another first sign-in, this time without remembering, so the keyring stays empty from start to
  // end.
  ASSERT_NE(server->addUser("neo@acme.com", "mailed-pass", "acme", "Neo", true), 0);
  LoginView *v = openLogin();
  fillLogin(v, "neo@acme.com", "mailed-pass", server->host(), false);
  v->loginButton()->click();
  ASSERT_TRUE(waitUntil([&] { return hub->resetPasswordWindow() != nullptr; }, kWaitMs));
  // The pointer turns null if the window is deleted while waiting, so the condition below ends the
  // wait instead of touching a freed view.
  QPointer<NResetPasswordView> reset = hub->resetPasswordWindow()->resetView();
  Fault refuse;
  refuse.body =
      R"({"qv_errors":{"error":{"message":"Password too weak","error_code":1000,"code":1000}}})";
  // The fault is set only now, after the sign-in, and applies to the path of the password change
  // alone.
  server->injectFault("/api/users/change_password.json", refuse);
  reset->newPasswordField()->setText("weak");
  reset->confirmField()->setText("weak");
  reset->resetButtonClicked();
  // A vanished window also ends the wait; the next check then reports that directly and not as a
  // timeout.
  ASSERT_TRUE(waitUntil([&] { return !reset || !reset->isBusy(); }, kWaitMs));
  ASSERT_TRUE(reset) << "a refused change keeps the window";
  EXPECT_TRUE(reset->newPasswordField()->isEnabled());
  // The text comes from the refusal's body, so the user sees the server's reason and not a general
  // message.
  EXPECT_TRUE(alerts.messages().contains("Password too weak"))
      << alerts.messages().join("; ").toStdString();
  EXPECT_FALSE(alerts.messages().isEmpty());
  EXPECT_FALSE(keyring().has_value());
}

} // namespace
