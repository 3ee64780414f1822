/*
 * Runs two password dialogs: one requests a reset by e-mail, the other makes the user choose a new
 * password. In both, the button's handler checks the connection and the input, enters a wait
 * state, calls AccountClient and returns. The outcome comes back later through the notification
 * centre, where the views subscribe in their constructors. The handlers end the wait state first,
 * then either hide the window or leave it open for another try.
 */
#include "service/windows/PasswordWindows.h"

#include "platform/Settings.h"
#include "service/ServiceNames.h"
#include "service/windows/AccountAlerts.h"
#include "service/windows/AccountClient.h"
#include "service/windows/AccountStrings.h"
#include "service/windows/AccountWaitIndicator.h"
#include "service/windows/AccountWindows.h"
#include "service/windows/EmailIDUtil.h"

#include "ui/KorvelWordmark.h"
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel *logo(QWidget *parent) {
  return new KorvelWordmark(parent);
}

// The alert form of the password-change window: "Ok_Text", icon
// "error_message", the given title.
void changeAlert(const QString &message) {
  AccountAlerts::errorAlert(message);
}

} // namespace

// ---- Forgot password ----

ForgotPasswordView::ForgotPasswordView(QWidget *parent) : QWidget(parent) {
  setObjectName("ForgotPasswordView");
  iLogoImage = logo(this);
  iMessage = new QLabel(accountText("Forgot_Password_Message"), this);
  iMessage->setWordWrap(true);
  iEmailAddress = new QLineEdit(this);
  iEmailAddress->setObjectName("email");
  iEmailAddress->setPlaceholderText(accountText("Email_Address_Text"));
  iForgotPassword = new QPushButton(accountText("Send_Text"), this);
  iForgotPassword->setObjectName("send");
  iForgotPassword->setDefault(true);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(iLogoImage);
  layout->addWidget(iMessage);
  layout->addWidget(iEmailAddress);
  layout->addWidget(iForgotPassword);
  layout->addStretch();
  // Created after the other children and left out of the layout, so it stacks above the form
  // instead of taking a row in it.
  iWaitIndicatorView = new AccountWaitIndicator(this);
  setTabOrder(iEmailAddress, iForgotPassword);

  connect(iForgotPassword, &QPushButton::clicked, this, [this] { ForgotPassword(); });
  auto &nc = platform::NotificationCenter::defaultCenter();
  nc.addObserver(this, ServiceNames::kForgotPasswordResponse,
                 [this](const platform::Notification &n) { ForgotPasswordResponse(n); });
  // A lost connection must end the wait too, or the form would stay locked when no response
  // follows.
  nc.addObserver(this, ServiceNames::kNoInternet,
                 [this](const platform::Notification &) { noInternetConnection(); });
  iEmailAddress->setFocus();
}

ForgotPasswordView::~ForgotPasswordView() {
  // The registered lambdas hold a raw pointer to this view, so they have to be removed before it
  // is destroyed.
  platform::NotificationCenter::defaultCenter().removeObserver(this);
}

bool ForgotPasswordView::isBusy() const {
  return iWaitIndicatorView->isShowing();
}

void ForgotPasswordView::fillEmailValue(const QString &email) {
  iEmailAddress->setText(email);
}

void ForgotPasswordView::enableSubViews(bool enabled) {
  iEmailAddress->setEnabled(enabled);
  iForgotPassword->setEnabled(enabled);
}

// Nothing is locked until every check has passed, so each early return leaves the form ready for a
// correction.
void ForgotPasswordView::ForgotPassword() {
  AccountClient &client = AccountClient::shared();
  if (!client.isReachable()) {
    AccountAlerts::errorAlert(QStringLiteral("No internet connection."));
    return;
  }
  const QString t = EmailIDUtil::trimBlanksAndTabs(iEmailAddress->text());
  if (t.size() < 5 || t.contains(u' ')) {
    client.showError(QStringLiteral("Please enter your Email address."));
    return;
  }
  if (!EmailIDUtil::IsValidEmailIDFormat(t)) {
    client.showError(QStringLiteral("Please enter your valid Email address."));
    return;
  }
  // The wait state is entered before the request. Were a response posted during the call itself,
  // entering it afterwards would lock the form again with nothing left to unlock it.
  enableSubViews(false);
  iWaitIndicatorView->showIndicator();
  client.forgotPassword(iEmailAddress->text(), 0);
}

void ForgotPasswordView::ForgotPasswordResponse(const platform::Notification &n) {
  enableSubViews(true);
  iWaitIndicatorView->hideIndicator();
  // Success is signalled by the absence of user info, not by a flag: a notification with even one
  // entry counts as a failure.
  if (n.userInfo.isEmpty()) {
    // Sent: the provider has shown its message.
    window()->hide();
    return;
  }
  // Every host refused, or the request failed: the window stays for another
  // try. The server's refusal is shown here; a transport failure has
  // already been reported by the provider.
  AccountAlerts::errorAlert(n.userInfo.value("message").toString());
}

// Ends the wait and nothing more: the typed address stays in the field and no alert is raised
// here.
void ForgotPasswordView::noInternetConnection() {
  enableSubViews(true);
  iWaitIndicatorView->hideIndicator();
}

ForgotPasswordWindow::ForgotPasswordWindow(QWidget *parent)
    : QDialog(parent), view_(new ForgotPasswordView(this)) {
  setObjectName("ForgotPasswordWindow");
  setWindowTitle(accountText("Forgot_Password_Title"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  resize(360, 300);
}

// ---- Forced password change ----

NResetPasswordView::NResetPasswordView(QWidget *parent) : QWidget(parent) {
  setObjectName("NResetPasswordView");
  auto *message = new QLabel(accountText("Change_Password_Message"), this);
  message->setWordWrap(true);
  nPasswordField = new QLineEdit(this);
  nPasswordField->setObjectName("newPassword");
  nPasswordField->setEchoMode(QLineEdit::Password);
  nPasswordField->setPlaceholderText(accountText("New_Password_Text"));
  confirmPasswordField = new QLineEdit(this);
  confirmPasswordField->setObjectName("confirmPassword");
  confirmPasswordField->setEchoMode(QLineEdit::Password);
  confirmPasswordField->setPlaceholderText(accountText("Confirm_Password_Text"));
  resetButton = new QPushButton(accountText("Set_Password_Text"), this);
  resetButton->setObjectName("setPassword");
  resetButton->setDefault(true);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(logo(this));
  layout->addWidget(message);
  layout->addWidget(nPasswordField);
  layout->addWidget(confirmPasswordField);
  layout->addWidget(resetButton);
  layout->addStretch();
  waitIndicator = new AccountWaitIndicator(this);
  setTabOrder(nPasswordField, confirmPasswordField);
  setTabOrder(confirmPasswordField, resetButton);

  connect(resetButton, &QPushButton::clicked, this, [this] { resetButtonClicked(); });
  auto &nc = platform::NotificationCenter::defaultCenter();
  nc.addObserver(this, ServiceNames::kChangePassword,
                 [this](const platform::Notification &n) { changePasswordComplete(n); });
  nc.addObserver(this, ServiceNames::kNoInternet,
                 [this](const platform::Notification &) { noInternetConnection(); });
  // The provider reports a refused change only in an alert of its own; the
  // request's own result tells this window that the request has ended.
  nc.addObserver(
      this, ServiceNames::kChangePasswordResult.success, [this](const platform::Notification &n) {
        // The reply sits two maps deep, under "VALUE" and then "Signup_Response". A missing level
        // converts to an empty map, which has no "success" key and therefore takes the refusal
        // path below.
        const QVariantMap value = n.userInfo.value("VALUE").toMap();
        const QVariantMap reply = value.value("Signup_Response").toMap();
        // The key's presence is enough, whatever its value. The wait state is left alone here, for
        // changePasswordComplete to end.
        if (reply.contains("success"))
          return; // "change_password" carries it
        // A result that arrives while this window has no request pending neither touches the form
        // nor raises an alert.
        if (!waiting_)
          return;
        requestEnded();
        // A reply with an "error" entry ends the wait without a further alert; an empty one ends
        // it with this general message.
        if (!value.contains("error"))
          changeAlert(QStringLiteral("Your password could not be changed. Please try again."));
      });
  nc.addObserver(this, ServiceNames::kChangePasswordResult.failure,
                 [this](const platform::Notification &) {
                   if (waiting_)
                     requestEnded();
                 });
  resetButton->setFocus();
}

NResetPasswordView::~NResetPasswordView() {
  platform::NotificationCenter::defaultCenter().removeObserver(this);
}

bool NResetPasswordView::isBusy() const {
  return waitIndicator->isShowing();
}

// The one place that changes waiting_, the indicator and the two fields, so that they stay in
// step. Starting a request and each way of ending one go through here.
void NResetPasswordView::showWaitIndicator(bool show) {
  waiting_ = show;
  if (show)
    waitIndicator->showIndicator();
  else
    waitIndicator->hideIndicator();
  nPasswordField->setEnabled(!show);
  confirmPasswordField->setEnabled(!show);
  // The set button stays usable so the user is never locked out of a retry.
  resetButton->setEnabled(true);
  // Moves the button in front of its siblings, the indicator included, which could otherwise cover
  // it and take its clicks.
  resetButton->raise();
}

void NResetPasswordView::resetButtonClicked() {
  AccountClient &client = AccountClient::shared();
  if (!client.isReachable()) {
    changeAlert(QStringLiteral("No internet connection."));
    return;
  }
  const QString stored = client.currentPassword();
  const QString newPassword = nPasswordField->text();
  // This comes before the confirmation check, so reusing the stored password is reported as such
  // even when the two fields differ.
  if (newPassword == stored) {
    changeAlert(QStringLiteral("New password should not be same as old password"));
    return;
  }
  if (newPassword != confirmPasswordField->text()) {
    changeAlert(accountText("PasswordDontMatch_Text"));
    return;
  }
  showWaitIndicator(true);
  client.getUserPromotData();
  // Both values are passed as Base64 of their UTF-8 bytes, so "abc" goes out as "YWJj". The result
  // is pure ASCII, which makes the Latin-1 conversion lossless even for passwords with other
  // characters.
  client.changePassword(QString::fromLatin1(newPassword.toUtf8().toBase64()),
                        QString::fromLatin1(stored.toUtf8().toBase64()));
}

void NResetPasswordView::requestEnded() {
  showWaitIndicator(false);
}

void NResetPasswordView::changePasswordComplete(const platform::Notification &n) {
  showWaitIndicator(false);
  // Without the key the window stays open, its fields already enabled again for another try.
  if (!n.userInfo.contains("success"))
    return;
  AccountClient &client = AccountClient::shared();
  const QString message = n.userInfo.value("message").toString();
  const QString password = EmailIDUtil::trimBlanksAndTabs(nPasswordField->text());
  client.setSessionPassword(password);
  // The keyring keeps the new password only when the user asked to be
  // remembered.
  if (client.appCacheValue(settings::cachedRememberMe.key()) == QLatin1String("YES"))
    client.storePassword(password);
  AccountAlerts::informationAlert(message);
  // Hidden directly, so the window goes away even when no hub is installed. After the hub's
  // dismissal only the local hub pointer is used, so the remaining calls do not rely on this view.
  window()->hide();
  if (AccountWindows *hub = AccountWindows::installed()) {
    hub->DismissResetPasswordWindow();
    hub->showLoginCompletionPopOverWithMessage(
        QStringLiteral("Successfully logged in to Korvel.\nStart capturing."));
    hub->regularActivation(false);
  }
}

void NResetPasswordView::noInternetConnection() {
  showWaitIndicator(false);
}

NResetPassWordWindow::NResetPassWordWindow(QWidget *parent)
    : QDialog(parent), view_(new NResetPasswordView(this)) {
  setObjectName("NResetPassWordWindow");
  setWindowTitle(accountText("Change_Password_Title"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  resize(360, 320);
}
