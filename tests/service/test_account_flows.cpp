// Sign-up, forgot password, forced password change and the notices, driven
// with a recording client that plays the service's notifications.
#include "AccountTestSupport.h"
#include "support/TestSupport.h"

#include "platform/UserDefaults.h"
#include "service/windows/AccountStrings.h"
#include "service/windows/AccountWindows.h"
#include "service/windows/LoginViewController.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Each test runs the real windows against a recording client, and post plays the service's part by
// sending the notification the windows wait for. The tests therefore run without a network, and
// the state after a click can be checked before any answer arrives.
class AccountFlowsTest : public ::testing::Test {
protected:
  void SetUp() override {
    auto c = std::make_unique<RecordingAccountClient>();
    client = c.get();
    AccountClient::setShared(std::move(c));
    // The stored sign-up address outlives a test, so one left by an earlier run could otherwise
    // fill a login window here or satisfy the check on the created domain.
    platform::UserDefaults::standard().remove("SIGNUP_EMAIL");
    hub = std::make_unique<AccountWindows>();
  }
  void TearDown() override {
    hub.reset();
    // The hub's windows may still be waiting for deferred deletion; they go while the client they
    // were built on is still installed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AccountClient::setShared(nullptr);
  }
  // Called in the middle of a test where a closed window must really be gone before the hub's
  // pointer to it is checked.
  static void flushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // The view belongs to the hub's window, so the returned pointer must not be used after the hub
  // has dropped that window.
  KVSignUpView *openSignUp() {
    hub->showNewSignupWindowController();
    return hub->signUpWindow()->signUpView();
  }
  // Sets all four inputs each time, so nothing from an earlier row of a table stays in the form.
  // It does not submit; the caller chooses between a click and the Return key.
  static void fillSignUp(KVSignUpView *v, const QString &name, const QString &email,
                         const QString &domain, bool terms) {
    v->nameField()->setText(name);
    v->emailField()->setText(email);
    v->domainField()->setText(domain);
    v->termsBox()->setChecked(terms);
  }

  // Borrowed from the shared slot, which owns the recording client; it dangles once TearDown has
  // cleared the slot.
  RecordingAccountClient *client = nullptr;
  AlertRecorder alerts;
  std::unique_ptr<AccountWindows> hub;
};

// ---- Sign-up ----

struct SignUpCheck {
  // One row of input for the sign-up form, in the order in which fillSignUp takes it.
  const char *name, *email, *domain;
  bool terms;
  const char *message; // a key of the string table, or a literal
};

// Each row breaks one rule and must give exactly one alert, which shows that checking stops at the
// first failure. The e-mail is looked at first, then the domain, the name and the terms box.
TEST_F(AccountFlowsTest, SignUpChecksInOrder) {
  const SignUpCheck cases[] = {
      {"Jo", "   ", "acme", true, "EMPTY_COMPANY_EMAILID_ERROR"},
      {"Jo", "jo@acme", "acme", true, "INVALID_EMAILID_ERROR"},
      {"Jo", "jo@acme.com", "", true, "EMPTY_DOMAIN_ERROR"},
      {"Jo", "jo@acme.com", "acme.com", true, "INVALID_DOMAIN_ERROR"},
      {"Jo", "jo@acme.com", "-acme", true, "INVALID_DOMAIN_ERROR"},
      {"", "jo@acme.com", "acme", true, "Enter_Full_Name_Msg"},
      {"Jo", "jo@acme.com", "acme", false, "Please accept Terms of Service and Privacy Policy."},
  };
  // One view serves all rows, because a refused form must stay open and ready for the next try.
  KVSignUpView *v = openSignUp();
  for (const auto &c : cases) {
    // Without this the exact list comparison below would also see the alerts of the earlier rows.
    alerts.clear();
    fillSignUp(v, c.name, c.email, c.domain, c.terms);
    v->signUpClicked();
    // Passing a literal through the table works because text gives back a key it does not know, as
    // the last row relies on.
    EXPECT_EQ(alerts.messages(), QStringList({AccountStrings::text(c.message)})) << c.message;
  }
  EXPECT_FALSE(client->callNames().contains("signUp"));

  // Blanks around the e-mail and a name of blanks pass, and go as typed.
  fillSignUp(v, "  ", " jo@acme.com ", "a", true);
  v->signUpClicked();
  EXPECT_EQ(client->last("signUp").args, QStringList({" jo@acme.com ", "a", "  "}));
  EXPECT_TRUE(v->isBusy());
}

// The local part is cut at its first dot and joined by dashes to the domain labels without the
// last one: j.s gives j, a.b.c gives a-b, together j-a-b. An address with two @ signs yields no
// suggestion, and then the field keeps what it had.
TEST_F(AccountFlowsTest, EmailSuggestsATenantName) {
  KVSignUpView *v = openSignUp();
  v->emailField()->setText("j.s@a.b.c");
  v->didFillEmail();
  EXPECT_EQ(v->domainField()->text(), "j-a-b");
  v->emailField()->setText("x@y@z.com");
  v->didFillEmail();
  EXPECT_EQ(v->domainField()->text(), "j-a-b");
}

// Of the five names offered, bad.one falls out because a tenant name has no dot, and the first
// three valid ones are kept, so acme4 is cut off. Filtering comes before the limit; otherwise only
// two would remain.
TEST_F(AccountFlowsTest, TakenDomainOffersValidSuggestions) {
  KVSignUpView *v = openSignUp();
  fillSignUp(v, "Jo", "jo@acme.com", "acme", true);
  // Return in a text field submits the form just as the button does, and the count of one shows
  // that it does so only once.
  QTest::keyClick(v->nameField(), Qt::Key_Return);
  ASSERT_EQ(client->callNames().count("signUp"), 1);
  post("SIGNUP_RESPONSE", {{"success_type", "DOMAIN_ALREADY_EXISTING"},
                           {"domain_suggestions", "acme1,bad.one,acme-2,acme_3,acme4"}});
  EXPECT_FALSE(v->isBusy());
  EXPECT_TRUE(v->suggestionsShown());
  EXPECT_EQ(v->suggestions(), QStringList({"acme1", "acme-2", "acme_3"}));
  EXPECT_TRUE(v->errorText()->text().contains("The domain 'acme' is unavailable."));
  // Index 1 is the second accepted name, acme-2, not the second name of the reply, which was
  // dropped.
  QTest::mouseClick(v->suggestionButton(1), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(v->domainField()->text(), "acme-2");
  EXPECT_TRUE(hub->signUpWindow()->isVisible());

  // Fewer than three: only those are offered.
  v->signUpClicked();
  // The second reply must replace the first list, so none of the earlier three names may linger
  // beside x1.
  post("SIGNUP_RESPONSE",
       {{"success_type", "DOMAIN_ALREADY_EXISTING"}, {"domain_suggestions", "x1"}});
  EXPECT_EQ(v->suggestions(), QStringList({"x1"}));
}

// An address that already has an account closes the sign-up and opens the notice of type 0, which
// offers the forgotten password and hands the address on to that window.
TEST_F(AccountFlowsTest, RegisteredUserGetsTheNoticeWithLoginAndForgot) {
  KVSignUpView *v = openSignUp();
  fillSignUp(v, "Jo", "jo@acme.com", "acme", true);
  v->signUpClicked();
  post("SIGNUP_RESPONSE",
       {{"success_type", "USER_ALREADY_PRESENT"}, {"domain_url", "acme.korvel.test"}});
  EXPECT_FALSE(hub->signUpWindow()->isVisible());
  ASSERT_NE(hub->existingUserWindow(), nullptr);
  ExistingUserView *n = hub->existingUserWindow()->existingUserView();
  EXPECT_EQ(n->alertType(), 0);
  EXPECT_EQ(n->nameText()->text(), "Dear Jo,");
  EXPECT_TRUE(
      n->messageText()->text().startsWith("This email ID is already registed with Korvel."));
  EXPECT_FALSE(n->forgotButtonWidget()->isHidden());
  EXPECT_EQ(n->domainUrl(), "acme.korvel.test");

  QTest::mouseClick(n->forgotButtonWidget(), Qt::LeftButton);
  ASSERT_NE(hub->forgotPasswordWindow(), nullptr);
  EXPECT_EQ(hub->forgotPasswordWindow()->frView()->emailField()->text(), "jo@acme.com");
}

// The reply's domain is checked before the notice gets it. A host outside the service's own domain
// arrives as an empty string, so a later login cannot be filled in with it; the notice itself
// still opens.
TEST_F(AccountFlowsTest, ForeignDomainFromTheSignUpReplyIsNotPassedOn) {
  KVSignUpView *v = openSignUp();
  fillSignUp(v, "Jo", "jo@acme.com", "acme", true);
  v->signUpClicked();
  post("SIGNUP_RESPONSE",
       {{"success_type", "USER_ALREADY_PRESENT"}, {"domain_url", "evil.example"}});
  ASSERT_NE(hub->existingUserWindow(), nullptr);
  EXPECT_EQ(hub->existingUserWindow()->existingUserView()->domainUrl(), "");
}

// The notice of type 1 hides the forgot button, since the account is new. What is tested is the
// hand-over: sign-up form to notice, notice to login window, with the password left for the user
// to type.
TEST_F(AccountFlowsTest, CreatedDomainLeadsToTheLoginWithTheNewAccount) {
  KVSignUpView *v = openSignUp();
  fillSignUp(v, "Jo", "jo@acme.com", "acme", true);
  v->signUpClicked();
  // The reply names no domain, so the acme.korvel.test expected below has to come from the typed
  // acme.
  post("SIGNUP_RESPONSE", {{"success_type", "DOMAIN_CREATED"}, {"domain_url", ""}});
  EXPECT_EQ(platform::UserDefaults::standard().stringForKey("SIGNUP_EMAIL"), "jo@acme.com");
  ASSERT_NE(hub->existingUserWindow(), nullptr);
  ExistingUserView *n = hub->existingUserWindow()->existingUserView();
  EXPECT_EQ(n->alertType(), 1);
  EXPECT_EQ(n->nameText()->text(), "Thank You!,");
  EXPECT_TRUE(n->forgotButtonWidget()->isHidden());
  EXPECT_TRUE(n->messageText()->text().contains("jo@acme.com"));
  EXPECT_EQ(n->domainUrl(), "acme.korvel.test");

  // A focused push button is pressed by the space key, so this covers the keyboard way to the
  // login window.
  QTest::keyClick(n->loginButtonWidget(), Qt::Key_Space);
  ASSERT_NE(hub->loginWindow(), nullptr);
  LoginView *login = hub->loginWindow()->loginView();
  EXPECT_EQ(login->loginIdField()->text(), "jo@acme.com");
  EXPECT_EQ(login->domainField()->text(), "acme.korvel.test");
  EXPECT_TRUE(login->passwordField()->text().isEmpty());
}

// Both kinds of failure have to give the form back, or the user would be left with a window that
// accepts nothing. The second submit also shows that the first failure left it usable.
TEST_F(AccountFlowsTest, FailedSignUpEndsTheBusyState) {
  KVSignUpView *v = openSignUp();
  fillSignUp(v, "Jo", "jo@acme.com", "acme", true);
  v->signUpClicked();
  post("SIGNUP_RESPONSE"); // server error: the client showed its message
  EXPECT_FALSE(v->isBusy());
  EXPECT_TRUE(hub->signUpWindow()->isVisible());
  v->signUpClicked();
  post("NO_INTERNET", {{"success", false}});
  EXPECT_FALSE(v->isBusy());
}

// ---- Forgot password ----

TEST_F(AccountFlowsTest, ForgotPasswordChecksAndSends) {
  // The prefilled a@b has three characters and fails the length check first, so its message is the
  // one for a missing address.
  hub->ShowForgotPasswordWindowWithName("a@b");
  ForgotPasswordView *v = hub->forgotPasswordWindow()->frView();
  v->ForgotPassword(); // fewer than five characters
  // A blank inside the address gives the same message as a short one, while jo@acme, which has no
  // dot after the @, gets the one about a valid address. The list below therefore holds two equal
  // entries and one different.
  v->fillEmailValue("jo smith@acme.com");
  v->ForgotPassword();
  v->fillEmailValue("jo@acme");
  v->ForgotPassword();
  EXPECT_EQ(client->providerErrors,
            QStringList({"Please enter your Email address.", "Please enter your Email address.",
                         "Please enter your valid Email address."}));
  EXPECT_FALSE(client->callNames().contains("forgotPassword"));

  v->fillEmailValue("\tjo@acme.com ");
  QTest::keyClick(v->emailField(), Qt::Key_Return);
  // Blanks and tabs at the ends pass the check, and the address is handed over as typed,
  // untrimmed.
  EXPECT_EQ(client->last("forgotPassword").args, QStringList({"\tjo@acme.com ", "0"}));
  EXPECT_TRUE(v->isBusy());
  EXPECT_FALSE(v->emailField()->isEnabled());
}

// Three answers in turn: a message without success is shown and keeps the window, an explicit
// false is silent because the client has already reported it, and an answer without either closes
// the window.
TEST_F(AccountFlowsTest, ForgotPasswordRefusedByEveryHostShowsWhyAndStays) {
  hub->ShowForgotPasswordWindowWithName("jo@acme.com");
  ForgotPasswordView *v = hub->forgotPasswordWindow()->frView();
  v->ForgotPassword();
  post("FORGOT_PASSWORD_RESPONSE", {{"message", "No account with this e-mail."}});
  EXPECT_EQ(alerts.messages(), QStringList({"No account with this e-mail."}));
  EXPECT_FALSE(v->isBusy());
  EXPECT_TRUE(v->sendButton()->isEnabled());
  EXPECT_TRUE(hub->forgotPasswordWindow()->isVisible());

  v->ForgotPassword();
  post("FORGOT_PASSWORD_RESPONSE",
       {{"success", false}}); // transport failure, reported by the client
  EXPECT_FALSE(v->isBusy());
  // Still the one alert from the first round: the transport failure added none.
  EXPECT_EQ(alerts.alerts().size(), 1);

  v->ForgotPassword();
  post("FORGOT_PASSWORD_RESPONSE");
  EXPECT_FALSE(hub->forgotPasswordWindow()->isVisible());
}

// ---- Forced password change ----

TEST_F(AccountFlowsTest, PasswordChangeRules) {
  // The session password is what the new one is compared with. The first try repeats it and the
  // second has two different entries, so each rule is broken on its own and the alerts come in
  // that order.
  client->setSessionPassword("mailed");
  hub->ShowResetPasswordWindow();
  NResetPasswordView *v = hub->resetPasswordWindow()->resetView();
  v->newPasswordField()->setText("mailed");
  v->confirmField()->setText("mailed");
  v->resetButtonClicked();
  v->newPasswordField()->setText("mine");
  v->confirmField()->setText("mien");
  v->resetButtonClicked();
  EXPECT_EQ(alerts.messages(), QStringList({"New password should not be same as old password",
                                            AccountStrings::text("PasswordDontMatch_Text")}));
  // Both tries were stopped in the window, so the client has recorded no call at all.
  EXPECT_TRUE(client->calls.isEmpty());

  v->newPasswordField()->setText(" mine ");
  v->confirmField()->setText(" mine ");
  QTest::keyClick(v->confirmField(), Qt::Key_Return);
  // The exact list fixes the order too: the user data is asked for before the change is sent.
  ASSERT_EQ(client->callNames(), QStringList({"getUserPromotData", "changePassword"}));
  // Both passwords travel as Base64, the new one first. The blanks around " mine " are part of
  // what is encoded.
  EXPECT_EQ(client->last("changePassword").args,
            QStringList({QString::fromLatin1(QByteArray(" mine ").toBase64()),
                         QString::fromLatin1(QByteArray("mailed").toBase64())}));
  EXPECT_TRUE(v->isBusy());
  EXPECT_FALSE(v->newPasswordField()->isEnabled());
  // Unlike the fields, the button stays enabled while the request runs.
  EXPECT_TRUE(v->resetButtonWidget()->isEnabled());
}

TEST_F(AccountFlowsTest, PasswordChangeSucceeds) {
  client->setSessionPassword("mailed");
  // The user had asked to be remembered, which is the setting in which the keyring is expected to
  // hold the new password afterwards.
  client->cache.insert("REMEMBER ME", "YES");
  hub->ShowResetPasswordWindow();
  NResetPasswordView *v = hub->resetPasswordWindow()->resetView();
  v->newPasswordField()->setText(" mine ");
  v->confirmField()->setText(" mine ");
  v->resetButtonClicked();
  // This notification stands for a change the client has already confirmed; the window takes its
  // alert text from the message.
  post("change_password", {{"success", true}, {"message", "Password changed."}});
  // The closed window is released by a deferred delete, so the null check on it below needs that
  // delete delivered first.
  flushDeletes();
  EXPECT_EQ(alerts.messages(), QStringList({"Password changed."}));
  EXPECT_EQ(client->sessionPassword(), "mine");
  EXPECT_EQ(client->keyring, std::optional<QString>("mine"));
  EXPECT_EQ(hub->resetPasswordWindow(), nullptr);
  ASSERT_NE(hub->popover(), nullptr);
  EXPECT_EQ(hub->popover()->instructionText(),
            "Successfully logged in to Korvel.\nStart capturing.");
}

// Three ways for a change to fail, played one after the other in the same window. Who speaks
// differs: the client has shown the server's refusal, so the window stays silent, but an answer
// without a verdict would go unexplained if the window gave no alert.
TEST_F(AccountFlowsTest, RefusedOrMalformedPasswordChangeEndsTheBusyState) {
  client->setSessionPassword("mailed");
  hub->ShowResetPasswordWindow();
  NResetPasswordView *v = hub->resetPasswordWindow()->resetView();
  v->newPasswordField()->setText("mine");
  v->confirmField()->setText("mine");

  v->resetButtonClicked();
  // Refused by the server: the client shows the message; no "change_password".
  post("GOT_CHANGE_PASSWORD_RESPONSE_SUCCESS",
       {{"VALUE", QVariantMap{{"error", QVariantMap{{"message", "Too weak"}}}}}});
  EXPECT_FALSE(v->isBusy());
  EXPECT_TRUE(v->newPasswordField()->isEnabled());
  EXPECT_TRUE(alerts.alerts().isEmpty());

  v->resetButtonClicked();
  // An answer without "success": nothing from the client, so the window says so.
  post("GOT_CHANGE_PASSWORD_RESPONSE_SUCCESS",
       {{"VALUE", QVariantMap{{"Signup_Response", QVariantMap{{"status", "odd"}}}}}});
  EXPECT_FALSE(v->isBusy());
  EXPECT_EQ(alerts.alerts().size(), 1);

  // The count of alerts is not checked after this round, only that the form comes back and the
  // window stays.
  v->resetButtonClicked();
  post("GOT_CHANGE_PASSWORD_RESPONSE_FAILURE", {{"VALUE", QVariantMap{{"error_code", 500}}}});
  EXPECT_FALSE(v->isBusy());
  ASSERT_NE(hub->resetPasswordWindow(), nullptr);
  EXPECT_TRUE(hub->resetPasswordWindow()->isVisible());
  EXPECT_FALSE(client->keyring.has_value());
}

// ---- Popover ----

// Each message of the popover fits its panel, the short ones on one line,
// at any scale (run with QT_SCALE_FACTOR=2 too); light and dark shots are kept.
TEST_F(AccountFlowsTest, PopoverMessagesFitTheirPanel) {
  // The directory is a build setting. It is created first because saving an image does not create
  // missing folders.
  const QString folder = QDir(QStringLiteral(KORVEL_SCREENS_DIR)).absolutePath();
  QDir().mkpath(folder);
  // The palette belongs to the whole application, so it is put back at the end for the tests that
  // follow.
  const QPalette saved = QApplication::palette();
  const QStringList messages = {"Click here to log in.", "Korvel is ready to use.",
                                "Successfully logged in to Korvel.\nStart capturing."};
  for (const bool dark : {false, true}) {
    QApplication::setPalette(dark ? testing_support::darkPalette()
                                  : QApplication::style()->standardPalette());
    int n = 0;
    for (const QString &message : messages) {
      ReadyToUseController panel(message);
      const QLabel *label = panel.findChild<QLabel *>();
      ASSERT_NE(label, nullptr);
      const QFontMetrics metrics(label->font());
      // The text is laid out at the label's own width in a box of 10000 pixels, far taller than
      // needed, so the result is the height the text wants and not the height it was given.
      const QRect needed = metrics.boundingRect(QRect(0, 0, label->width(), 10000),
                                                Qt::TextWordWrap | Qt::AlignCenter, message);
      EXPECT_LE(needed.height(), label->height()) << message.toStdString();
      // Two pixels of slack absorb rounding of the font metrics; a second line would add a whole
      // line spacing and still fail.
      if (!message.contains('\n')) // the short ones on one line
        EXPECT_LE(needed.height(), metrics.lineSpacing() + 2) << message.toStdString() << ": wraps";
      EXPECT_LE(needed.width(), label->width()) << message.toStdString();
      panel.show();
      // The counter starts again for each palette, so the three messages give popover-0 to
      // popover-2, once as light and once as dark.
      EXPECT_TRUE(panel.grab().save(
          folder + QStringLiteral("/popover-%1-%2.png").arg(n++).arg(dark ? "dark" : "light")));
    }
  }
  QApplication::setPalette(saved);
}

// The width depends on the length of the text, with the step right after 50 characters: 50 give
// 213 and 51 give 330. What a click does depends on whether a session exists.
TEST_F(AccountFlowsTest, PopoverSizeAndClick) {
  EXPECT_EQ(ReadyToUseController(QString(50, u'x')).width(), 213);
  EXPECT_EQ(ReadyToUseController(QString(51, u'x')).width(), 330);

  int loginShown = 0;
  hub->showLoginCompletionPopOverWithMessage("Click here to log in.");
  // A popover is already up, so this call neither replaces it nor changes its text.
  hub->showLoginCompletionPopOverWithMessage("Korvel is ready to use.");
  ASSERT_NE(hub->popover(), nullptr);
  EXPECT_EQ(hub->popover()->instructionText(), "Click here to log in."); // keeps its first text
  hub->popover()->didClickPopOver();
  EXPECT_EQ(hub->popover(), nullptr);
  ASSERT_NE(hub->loginWindow(), nullptr); // nobody signed in: the login window opens
  ++loginShown;
  // The login window has to be really gone, or the null check after the second click would find
  // this one.
  hub->DismissZCLoginWindowController();
  flushDeletes();

  // With a session token the user counts as signed in, and the click then only closes the popover.
  client->session = "token";
  hub->showLoginCompletionPopOverWithMessage("Korvel is ready to use.");
  hub->popover()->didClickPopOver();
  EXPECT_EQ(hub->loginWindow(), nullptr);
  EXPECT_EQ(loginShown, 1);
}

} // namespace

namespace {

// Answers the same question twice with one controller, first with the second button and then with
// the first. Only the Yes may send the clearing notification and mark the logout as manual.
TEST(LogoutConfirmation, OnlyNoKeepsTheSession) {
  auto c = std::make_unique<RecordingAccountClient>();
  RecordingAccountClient *client = c.get();
  AccountClient::setShared(std::move(c));
  AlertRecorder alerts;
  int cleared = 0;
  QObject context;
  // Counting, rather than setting a flag, would also reveal a notification sent twice by one
  // logout.
  platform::NotificationCenter::defaultCenter().addObserver(
      &context, "LOGOUTCLEAR", [&](const platform::Notification &) { ++cleared; });
  LoginViewController controller;
  client->manualLogout = false;
  // The number is the position in the alert's button list, where Yes comes first and No second. It
  // is set before Logout, which needs its answer while it runs.
  alerts.responder.answerAlert(1); // "No"
  controller.Logout();
  ASSERT_EQ(alerts.alerts().size(), 1);
  EXPECT_EQ(alerts.alerts()[0].buttons,
            QStringList({AccountStrings::text("Yes_Text"), AccountStrings::text("No_Text")}));
  EXPECT_EQ(alerts.alerts()[0].informativeText, AccountStrings::text("Logout_Msg"));
  // A notification that is delivered through the event loop would arrive here, so the zero below
  // is not merely a matter of being too early.
  QCoreApplication::processEvents();
  EXPECT_EQ(cleared, 0);
  EXPECT_FALSE(client->manualLogout);
  alerts.responder.answerAlert(0); // "Yes"
  controller.Logout();
  QCoreApplication::processEvents();
  EXPECT_EQ(cleared, 1);
  EXPECT_TRUE(client->manualLogout);
  AccountClient::setShared(nullptr);
}

} // namespace
