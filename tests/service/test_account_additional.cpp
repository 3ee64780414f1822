// The combined sign-up view and the reset-password window, driven as units.
#include "AccountTestSupport.h"

#include "service/windows/AccountWindows.h"
#include "service/windows/ResetPasswordView.h"
#include "service/windows/SignUpView.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The windows under test reach the service through the shared account client, so a recording
// client is installed first and the hub is built on top of it. TearDown runs the other way round:
// the hub goes, then its deferred deletions, then the client, so that no window is left without a
// client while it is being destroyed.
class AdditionalWindowsTest : public ::testing::Test {
protected:
  void SetUp() override {
    auto c = std::make_unique<RecordingAccountClient>();
    // The plain pointer is taken before the move, because c is empty afterwards. The shared slot
    // owns the object, and client is valid until TearDown clears that slot.
    client = c.get();
    AccountClient::setShared(std::move(c));
    hub = std::make_unique<AccountWindows>();
  }
  void TearDown() override {
    hub.reset();
    // No event loop runs between tests, so objects released with deleteLater would outlive the
    // test unless their delete events are delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AccountClient::setShared(nullptr);
  }
  RecordingAccountClient *client = nullptr;
  AlertRecorder alerts;
  std::unique_ptr<AccountWindows> hub;
};

// A form goes busy exactly when its input passes the checks, so isBusy stands in for acceptance.
// The last expectation holds for both tables: even accepted input leaves the recorded call list
// empty.
TEST_F(AdditionalWindowsTest, CombinedViewWaitsOnlyForAcceptableInput) {
  struct Case {
    const char *userName, *email;
    bool waits;
  } signUps[] = {
      {"abcd", "jo@acme.com", false}, // a user name of 4 characters is ignored
      {"abcde", "jo@acme.com", true},
      {"abcde", " \tjo@acme.com\t", true}, // blanks and tabs at the ends are fine
      {"abcde", "jo @acme.com", false},
      {"abcde", "a@b.c", false}, // a single character after the last "."
      {"abcde", "jo@acme", false},
  };
  // A new window for each row keeps a busy state left by an accepted row from deciding the next
  // one.
  for (const auto &c : signUps) {
    SignUpWindowController window;
    SignUpView *v = window.signUpView();
    v->signUpUserNameField()->setText(c.userName);
    v->signUpEmailField()->setText(c.email);
    v->SignUp();
    EXPECT_EQ(v->isBusy(), c.waits) << c.userName << " " << c.email;
    EXPECT_EQ(v->signUpButton()->isEnabled(), !c.waits);
  }
  struct Login {
    const char *email, *password;
    bool waits;
  } logins[] = {{"jo@acme.com", "pw", true}, {"jo@acme.com", "", false}, {"jo", "pw", false}};
  for (const auto &c : logins) {
    SignUpWindowController window;
    SignUpView *v = window.signUpView();
    v->loginEmailField()->setText(c.email);
    v->loginPasswordField()->setText(c.password);
    QTest::keyClick(v->loginPasswordField(), Qt::Key_Return); // Return runs Login
    EXPECT_EQ(v->isBusy(), c.waits) << c.email;
  }
  EXPECT_TRUE(client->calls.isEmpty()) << "the combined view sends nothing";
}

// The answers are played with post, since the view itself sends nothing. The four parts share one
// view, so each also shows that the answer before it left the form usable.
TEST_F(AdditionalWindowsTest, CombinedViewAnswersGiveTheFormBack) {
  SignUpWindowController window;
  SignUpView *v = window.signUpView();
  v->signUpUserNameField()->setText("jordan");
  v->signUpEmailField()->setText("jo@acme.com");
  v->SignUp();
  ASSERT_TRUE(v->isBusy());
  post("SIGNUP_RESPONSE", {{"success", true}});
  EXPECT_FALSE(v->isBusy());
  EXPECT_TRUE(v->loginButton()->isEnabled());
  EXPECT_EQ(v->loginEmailField()->text(), "jo@acme.com");
  EXPECT_TRUE(v->signUpEmailField()->text().isEmpty());
  EXPECT_TRUE(v->signUpUserNameField()->text().isEmpty());

  // The success cleared both sign-up fields, so they are filled again before the failing round.
  v->signUpUserNameField()->setText("jordan");
  v->signUpEmailField()->setText("jo@other.com");
  v->SignUp();
  post("SIGNUP_RESPONSE", {{"success", false}});
  EXPECT_FALSE(v->isBusy());
  EXPECT_EQ(v->signUpEmailField()->text(), "jo@other.com") << "a failure keeps the fields";

  v->loginPasswordField()->setText("pw");
  v->Login();
  ASSERT_TRUE(v->isBusy());
  post("LOGIN_RESPONSE", {{"success", false}});
  EXPECT_FALSE(v->isBusy());
  EXPECT_TRUE(v->loginPasswordField()->isEnabled());

  v->forgotPasswordLink()->click();
  ASSERT_NE(hub->forgotPasswordWindow(), nullptr);
  EXPECT_TRUE(hub->forgotPasswordWindow()->frView()->emailField()->text().isEmpty());
}

TEST_F(AdditionalWindowsTest, ResetPasswordWindowWaitsForItsAnswer) {
  ResetPasswordWindow window;
  ResetPasswordView *v = window.resetPasswordView();
  EXPECT_EQ(v->messageLabel()->text(),
            "Reset your password by entering and confirming your new password below");
  EXPECT_FALSE(v->isBusy());
  // The two passwords match, so a mismatch cannot be the reason why nothing is sent.
  v->newPasswordField()->setText("a");
  v->confirmPasswordField()->setText("a");
  v->setPasswordButton()->click();
  EXPECT_TRUE(client->calls.isEmpty()) << "its button starts nothing";
  // The busy state is entered directly because the button does not start it; the posted answer
  // then has something to end.
  v->showWaitIndicator();
  EXPECT_FALSE(v->setPasswordButton()->isEnabled());
  post("RESET_PASSWORD_RESPONSE", {{"success", false}});
  EXPECT_FALSE(v->isBusy());
  EXPECT_TRUE(v->setPasswordButton()->isEnabled());
  EXPECT_TRUE(v->newPasswordField()->isEnabled());
}

} // namespace
