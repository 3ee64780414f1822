/*
 * Runs sign-in from the form to the server and back. Login checks the fields and then either calls
 * LoginApp directly or, without a domain, asks AccountClient to look one up, in which case
 * getDomainResponse continues to LoginApp. LoginApp locks the form and sends the request;
 * LoginResponse unlocks it, keeps or forgets the password and moves on to the next window. The
 * replies arrive as notifications, so the submitted ID and password wait in the pending members,
 * and the reply handler must be registered before LoginApp runs.
 */
#include "service/windows/LoginView.h"

#include "platform/Settings.h"
#include "service/ServiceNames.h"
#include "service/windows/AccountAlerts.h"
#include "service/windows/AccountClient.h"
#include "service/windows/AccountStrings.h"
#include "service/windows/AccountWaitIndicator.h"
#include "service/windows/AccountWindows.h"
#include "service/windows/EmailIDUtil.h"
#include "service/windows/LinkStyle.h"

#include "ui/KorvelWordmark.h"
#include <QCheckBox>
#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// The app-cache key of the login ID that signed in together with the
// password kept in the keyring (remember me).
const QString kRememberedLoginId = QStringLiteral("REMEMBERED_LOGIN_ID");

const QString kSuccessMessage =
    QStringLiteral("Successfully logged in to Korvel.\nStart capturing.");

QLabel *caption(const char *key, QWidget *parent) {
  auto *label = new QLabel(accountText(key), parent);
  QFont font(AccountStrings::linkFontFamily());
  font.setPointSize(13);
  label->setFont(font);
  return label;
}

QLabel *helpIcon(const char *tooltipKey, QWidget *parent) {
  auto *icon = new QLabel(parent);
  icon->setPixmap(QPixmap(QStringLiteral(":/images/tooltip.svg")).scaled(14, 14));
  icon->setToolTip(accountText(tooltipKey));
  return icon;
}

// Looks for the space character alone; a tab inside the text does not count.
bool hasBlank(const QString &s) {
  return s.contains(u' ');
}

} // namespace

// The order matters near the end: the remember-me default must be in the cache before
// setCredentials reads it, and setCredentials must fill the login ID before it is compared with
// the sign-up e-mail.
LoginView::LoginView(QWidget *parent) : QWidget(parent) {
  setObjectName("LoginView");
  auto &nc = platform::NotificationCenter::defaultCenter();

  // Logo and form block.
  iLogoImageView = new KorvelWordmark(this); // readable in the dark appearance too

  loginView = new QWidget(this);
  // The effect sits on the form block alone, so the logo and version text keep full strength while
  // the form is dimmed. The widget takes ownership of it.
  opacity_ = new QGraphicsOpacityEffect(loginView);
  opacity_->setOpacity(1.0);
  loginView->setGraphicsEffect(opacity_);

  iLoginIDLabel = caption("Login_ID_Text", loginView);
  iPasswordLabel = caption("Password_Text", loginView);
  iLoginID = new QLineEdit(loginView);
  iLoginID->setObjectName("loginId");
  iPassword = new QLineEdit(loginView);
  iPassword->setObjectName("password");
  iPassword->setEchoMode(QLineEdit::Password);

  domainView = new QWidget(loginView);
  iDomainURLLabel = caption("Domain_URL_Text", domainView);
  iDomainURL = new QLineEdit(domainView);
  iDomainURL->setObjectName("domain");
  iDomainImage = helpIcon("Zelcor_Domain_Name_Tooltip", domainView);
  auto *domainLayout = new QGridLayout(domainView);
  domainLayout->setContentsMargins(0, 0, 0, 0);
  domainLayout->addWidget(iDomainURLLabel, 0, 0, 1, 2);
  domainLayout->addWidget(iDomainURL, 1, 0);
  domainLayout->addWidget(iDomainImage, 1, 1);
  // A height limit of 0 is where the reveal animation starts.
  domainView->setMaximumHeight(0);
  domainView->hide();

  iCheckBox = new QCheckBox(accountText("Remember_ID_Text"), loginView);
  iCheckBox->setObjectName("rememberMe");
  QFont captionFont(AccountStrings::linkFontFamily());
  captionFont.setPointSize(13);
  iCheckBox->setFont(captionFont);
  iRememberImage = helpIcon("Remember_ID_Tooltip", loginView);

  iDoLogin = new QPushButton(accountText("Login_Button_Text"), loginView);
  iDoLogin->setObjectName("loginButton");
  // Return submits the form. The links created below give up their default role in
  // LinkStyle::apply, so they do not compete for the key.
  iDoLogin->setDefault(true);

  advanceButton = new QPushButton(loginView);
  advanceButton->setObjectName("advance");
  LinkStyle::apply(advanceButton, QStringLiteral("Advance"), 10, false);
  iForgotPassword = new QPushButton(loginView);
  iForgotPassword->setObjectName("forgotPassword");
  LinkStyle::apply(iForgotPassword, accountText("Forgot_Password"), 10, false);
  iSignupLabel = new QLabel(accountText("Signup_Caption_Text"), loginView);
  iSignUpLink = new QPushButton(loginView);
  iSignUpLink->setObjectName("signUp");
  LinkStyle::apply(iSignUpLink, accountText("Kelmar_Sign_Up_Text"), 13, true);

  auto *form = new QVBoxLayout(loginView);
  form->addWidget(iLoginIDLabel);
  form->addWidget(iLoginID);
  form->addWidget(iPasswordLabel);
  form->addWidget(iPassword);
  form->addWidget(domainView);
  auto *remember = new QHBoxLayout;
  remember->addWidget(iCheckBox);
  remember->addWidget(iRememberImage);
  remember->addStretch();
  remember->addWidget(advanceButton);
  form->addLayout(remember);
  form->addWidget(iDoLogin);
  auto *links = new QHBoxLayout;
  links->addWidget(iForgotPassword);
  links->addStretch();
  links->addWidget(iSignupLabel);
  links->addWidget(iSignUpLink);
  form->addLayout(links);

  iVersionLabel = new QLabel(this);
  iVersionLabel->setAlignment(Qt::AlignCenter);
  QString version = QCoreApplication::applicationVersion();
  if (version.isEmpty())
    version = QStringLiteral("1.0.0");
  // The translated text carries a "%@" placeholder, which is swapped for the version here, since
  // arg() would not recognise it.
  iVersionLabel->setText(accountText("Version_No_%@").replace(QStringLiteral("%@"), version));

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(iLogoImageView);
  layout->addWidget(loginView);
  layout->addStretch();
  layout->addWidget(iVersionLabel);

  iIndicatorView = new AccountWaitIndicator(this);

  // Keyboard order: the fields first, then the controls in reading order.
  setTabOrder(iLoginID, iPassword);
  setTabOrder(iPassword, iDomainURL);
  setTabOrder(iDomainURL, iCheckBox);
  setTabOrder(iCheckBox, iDoLogin);
  setTabOrder(iDoLogin, advanceButton);
  setTabOrder(advanceButton, iForgotPassword);
  setTabOrder(iForgotPassword, iSignUpLink);

  connect(iDoLogin, &QPushButton::clicked, this, [this] { Login(); });
  connect(advanceButton, &QPushButton::clicked, this, [this] { advanceButtonClicked(false); });
  connect(iCheckBox, &QCheckBox::clicked, this, [this] { rememberMeClicked(); });
  connect(iSignUpLink, &QPushButton::clicked, this, [this] { SignUpLinkSelected(); });
  connect(iForgotPassword, &QPushButton::clicked, this, [this] { ForgotPasswordLinkSelected(); });

  // Remember me defaults to on (in memory) until the user says otherwise.
  AccountClient &client = AccountClient::shared();
  // Empty means that no choice was ever stored. A stored "NO" is not empty and is left alone.
  if (client.appCacheValue(settings::cachedRememberMe.key()).isEmpty())
    client.setAppCacheValue(settings::cachedRememberMe.key(), "YES");

  iLoginID->setFocus();
  setCredentials();

  // These three handlers last as long as the view; the one for the login reply is added when a
  // sign-in starts and removed when it is answered.
  nc.addObserver(this, ServiceNames::kGetDomain,
                 [this](const platform::Notification &n) { getDomainResponse(n); });
  nc.addObserver(this, ServiceNames::kDomainNotAvailable,
                 [this](const platform::Notification &) { advanceButtonClicked(true); });
  nc.addObserver(this, ServiceNames::kNoInternet,
                 [this](const platform::Notification &) { noInternetConnection(); });

  // A new account's e-mail wins; the password remembered for another
  // account is not offered with it.
  const QString signupEmail = settings::signupEmail.get();
  if (!signupEmail.isEmpty() && signupEmail != iLoginID->text()) {
    iLoginID->setText(signupEmail);
    iPassword->clear();
  }
}

LoginView::~LoginView() {
  // The callbacks capture this, so none may outlive the view.
  platform::NotificationCenter::defaultCenter().removeObserver(this);
}

bool LoginView::isBusy() const {
  return iIndicatorView->isShowing();
}

double LoginView::formOpacity() const {
  return opacity_->opacity();
}

void LoginView::setCredentials() {
  AccountClient &client = AccountClient::shared();
  // Just the exact text "YES" turns it on; other values leave the box unchecked and the fields
  // untouched.
  const bool remember =
      client.appCacheValue(settings::cachedRememberMe.key()) == QLatin1String("YES");
  if (remember) {
    // The login ID and the password that signed in together, or neither.
    const QString id = client.appCacheValue(kRememberedLoginId);
    // A missing password is treated as an empty one, so the test below covers both.
    const QString password = client.storedPassword().value_or(QString());
    if (!id.isEmpty() && !password.isEmpty()) {
      iLoginID->setText(id);
      iPassword->setText(password);
    }
    // The domain is filled in even when there was no complete pair of ID and password.
    iDomainURL->setText(client.serverURL());
  }
  // setChecked() does not emit clicked, so rememberMeClicked does not run and nothing is written
  // back to the store.
  iCheckBox->setChecked(remember);
}

void LoginView::rememberMeClicked() {
  AccountClient &client = AccountClient::shared();
  const bool on = iCheckBox->isChecked();
  client.setAppCacheValue(settings::cachedRememberMe.key(), on ? "YES" : "NO");
  // Saved at once, so the choice holds even if no sign-in follows.
  client.saveStore();
  // Turning remember me off forgets the password kept between launches.
  if (!on)
    forgetRememberedLogin();
}

void LoginView::forgetRememberedLogin() {
  AccountClient &client = AccountClient::shared();
  client.forgetStoredPassword();
  // The store is saved only when there was an ID to clear.
  if (!client.appCacheValue(kRememberedLoginId).isEmpty()) {
    client.setAppCacheValue(kRememberedLoginId, QString());
    client.saveStore();
  }
}

// Safe to call repeatedly: the flag stays set after a failed check or a lost connection, and the
// existing registration then serves the next attempt. LoginResponse clears it.
void LoginView::observeLoginResponse() {
  if (observingLogin_)
    return;
  observingLogin_ = true;
  platform::NotificationCenter::defaultCenter().addObserver(
      this, ServiceNames::kZCLoginResponse,
      [this](const platform::Notification &n) { LoginResponse(n); });
}

// Each failed check shows one alert and stops. Past the checks there are two ways on: a known
// domain goes straight to LoginApp, an empty one starts a lookup whose answer arrives later.
void LoginView::Login() {
  observeLoginResponse();
  AccountClient &client = AccountClient::shared();
  if (!client.isReachable()) {
    AccountAlerts::errorAlert(QStringLiteral("No internet connection."));
    return;
  }
  const QString id = EmailIDUtil::trimBlanksAndTabs(iLoginID->text());
  // Blanks and tabs at the ends are already gone here, so " ab " counts as two characters and is
  // refused, while "abc" passes.
  if (id.size() < 3 || hasBlank(id)) {
    AccountAlerts::errorAlert(accountText("Enter_Valid_ID_Msg"));
    return;
  }
  // The password is measured untrimmed, because blanks may belong to it.
  if (iPassword->text().size() < 3) {
    AccountAlerts::errorAlert(accountText("Valid_Password_Msg"));
    return;
  }
  QString domain = EmailIDUtil::trimBlanksAndTabs(iDomainURL->text());
  // A domain equal to the one already stored is used as it stands; other input is brought into the
  // expected form first.
  if (domain != client.serverURL())
    domain = EmailIDUtil::formattedDomain(domain);
  if (domain.isEmpty()) {
    // The form is not locked during the lookup. It ends in getDomainResponse, or in
    // advanceButtonClicked(true) when no domain is available.
    client.getDomainWithEmail(id);
    ShowWaitIndicator();
    return;
  }
  if (domain.size() >= 3 && !hasBlank(domain)) {
    // LoginApp reads the domain from the field, so the formatted text has to be written back
    // before the call.
    iDomainURL->setText(domain);
    LoginApp();
    return;
  }
  AccountAlerts::errorAlert(accountText("Valid_DomainURL_Msg"));
}

// Reached from Login, from getDomainResponse and from ManualLogin. It takes its values from the
// fields, not from parameters, so callers must fill them first.
void LoginView::LoginApp() {
  AccountClient &client = AccountClient::shared();
  const QString id = EmailIDUtil::trimBlanksAndTabs(iLoginID->text());
  const QString domain = EmailIDUtil::trimBlanksAndTabs(iDomainURL->text());
  ShowWaitIndicator();
  client.setUserID(id);
  client.setServerURL(domain);
  // Kept exactly as sent: a later silent sign-in must send what the server
  // accepted, blanks included.
  pendingPassword_ = iPassword->text();
  pendingLoginId_ = id;

  // Dims and locks the form while the request is out; restoreForm reverses all of it.
  opacity_->setOpacity(0.4);
  enableSubViews(false);
  submitting_ = true;

  // The checks are repeated because ManualLogin does not go through Login's, and because the
  // fields can still be edited while a domain lookup is running.
  QString refusal;
  if (id.size() < 3 || hasBlank(id))
    refusal = QStringLiteral("Enter valid email address.");
  else if (iPassword->text().size() < 3)
    refusal = QStringLiteral("Enter valid password.");
  else if (iDomainURL->text().size() < 3)
    refusal = QStringLiteral("Enter valid domain URL.");
  if (!refusal.isEmpty()) {
    // Nothing was sent, so no answer will come: back to the form at once.
    client.showError(refusal);
    pendingPassword_.clear();
    restoreForm();
    return;
  }

  enableSubViews(false);
  client.setUserID(iLoginID->text());
  client.setServerURL(iDomainURL->text());
  ShowWaitIndicator();
  client.login(id, iPassword->text());
}

// The second half of a sign-in that began without a domain. The reply handler was already
// registered by Login.
void LoginView::getDomainResponse(const platform::Notification &n) {
  AccountClient &client = AccountClient::shared();
  const QString found = n.userInfo.value("domain_url").toString();
  const QString accepted = EmailIDUtil::acceptedServerDomain(found, client.productWebDomain());
  if (accepted.isEmpty()) {
    // A missing or foreign domain is never signed in to: the user types it.
    iIndicatorView->hideIndicator();
    AccountAlerts::errorAlert(QStringLiteral("Please enter domail URL."));
    advanceButtonClicked(false);
    return;
  }
  // Must happen before LoginApp, which picks the domain up from this field.
  iDomainURL->setText(accepted);
  LoginApp();
}

// A call from the notification ends the wait even if the row is already open. The reveal itself
// runs once per view.
void LoginView::advanceButtonClicked(bool fromNotification) {
  if (fromNotification)
    iIndicatorView->hideIndicator();
  if (domainRevealed_)
    return;
  domainRevealed_ = true;
  domainView->show();
  delete reveal_;
  reveal_ = new QVariantAnimation(this);
  reveal_->setDuration(revealDurationMs_);
  reveal_->setStartValue(0);
  // The animation raises the row's height limit evenly from 0 to its natural height. With the
  // default 2000 ms and a natural height of 50, the limit is about 25 after one second.
  reveal_->setEndValue(domainView->sizeHint().height());
  connect(reveal_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant &v) { domainView->setMaximumHeight(v.toInt()); });
  connect(reveal_, &QVariantAnimation::finished, this, [this] { finishDomainReveal(); });
  reveal_->start();
}

void LoginView::finishDomainReveal() {
  // Lifts the limit altogether, so the row is not cut off if it needs more height later. The link
  // has done its work and goes away.
  domainView->setMaximumHeight(QWIDGETSIZE_MAX);
  domainView->show();
  advanceButton->hide();
}

// The way out for a reply, a refusal and a lost connection alike. It leaves the pending ID and
// password to its callers.
void LoginView::restoreForm() {
  submitting_ = false;
  opacity_->setOpacity(1.0);
  enableSubViews(true);
  iIndicatorView->hideIndicator();
}

// Unlocks the form and unregisters whatever the result, then splits into success and failure.
void LoginView::LoginResponse(const platform::Notification &n) {
  AccountClient &client = AccountClient::shared();
  AccountWindows *hub = AccountWindows::installed();
  // ManualLogin does nothing while this status is set, so any reply to a sign-in makes it possible
  // again.
  client.setManualLogoutStatus(false);
  restoreForm();
  if (hub)
    hub->notifyStatusBar();
  platform::NotificationCenter::defaultCenter().removeObserver(this,
                                                               ServiceNames::kZCLoginResponse);
  observingLogin_ = false;

  // Copied so that the members can be emptied at once; from here on the password lives in a local
  // variable and goes no further unless the sign-in succeeded.
  const QString password = pendingPassword_;
  const QString loginId = pendingLoginId_;
  pendingPassword_.clear();
  pendingLoginId_.clear();

  if (n.userInfo.value("success").toBool()) {
    // The password is kept only now that it is known to be right.
    client.setSessionPassword(password);
    // The box decides with its state at the time of the reply. ID and password are stored
    // together, since setCredentials accepts them just as a pair.
    if (iCheckBox->isChecked()) {
      client.storePassword(password);
      client.setAppCacheValue(kRememberedLoginId, loginId);
      client.saveStore();
    } else {
      forgetRememberedLogin();
    }

    window()->hide();
    // The new account's e-mail has served its purpose; left in place, it would replace the
    // remembered ID the next time the form is built.
    settings::signupEmail.remove();
    if (hub) {
      // A first sign-in leads to the reset-password window instead of the success message and
      // regular activation.
      if (client.firstTimeLogin()) {
        hub->ShowResetPasswordWindow();
      } else {
        hub->showLoginCompletionPopOverWithMessage(kSuccessMessage);
        hub->regularActivation(false);
      }
      hub->DismissZCLoginWindowController();
      hub->DismissSignUpController();
    }
    return;
  }

  // This code ends here without an alert; the form is already usable again.
  if (n.userInfo.value("code").toInt() == -1003)
    return;
  const QString message = n.userInfo.value("message").toString();
  // A message that mentions "URL", in capitals, is taken to concern the domain, so that field is
  // opened and focused before the alert appears.
  if (message.contains(QLatin1String("URL"))) {
    if (!domainRevealed_)
      advanceButtonClicked(false);
    iDomainURL->setFocus();
  }
  AccountAlerts::errorAlert(message);
}

// No alert is shown here. The reply handler stays registered for the next attempt.
void LoginView::noInternetConnection() {
  pendingPassword_.clear();
  restoreForm();
}

void LoginView::ShowWaitIndicator() {
  iIndicatorView->showIndicator();
}

void LoginView::enableSubViews(bool enabled) {
  // The casts give the list a single element type. advanceButton is not in the list, so it stays
  // enabled during a submission.
  for (QWidget *w : {static_cast<QWidget *>(iDoLogin), static_cast<QWidget *>(iLoginID),
                     static_cast<QWidget *>(iPassword), static_cast<QWidget *>(iDomainURL),
                     static_cast<QWidget *>(iCheckBox), static_cast<QWidget *>(iSignUpLink),
                     static_cast<QWidget *>(iForgotPassword)})
    w->setEnabled(enabled);
}

void LoginView::SignUpLinkSelected() {
  if (AccountWindows *hub = AccountWindows::installed())
    hub->showNewSignupWindowController();
}

void LoginView::ForgotPasswordLinkSelected() {
  if (AccountWindows *hub = AccountWindows::installed())
    hub->ShowForgotPasswordWindowWithName(iLoginID->text());
}

// The password is cleared because it may belong to a different account than the new e-mail.
void LoginView::setEmail_andDomainUrl(const QString &email, const QString &domain) {
  iLoginID->setText(email);
  iDomainURL->setText(domain);
  iPassword->clear();
}

void LoginView::SetSignupCrediantials_andURL(const QString &email, const QString &domain) {
  setEmail_andDomainUrl(email, domain);
}

// Fills in the domain from the login ID, but never replaces one that is already there.
void LoginView::PopulateDomainUrl() {
  if (iLoginID->text().isEmpty() || !iDomainURL->text().isEmpty())
    return;
  const QString domain =
      EmailIDUtil::domainFromLoginId(iLoginID->text(), AccountClient::shared().productWebDomain());
  if (!domain.isEmpty())
    iDomainURL->setText(domain);
}

// Signs in without a click, using the filled-in fields. It needs remember me on, no manual logout
// and three non-empty fields; otherwise it does nothing. Because it skips Login, it has to
// register the reply handler itself.
void LoginView::ManualLogin() {
  if (iCheckBox->isChecked() && !AccountClient::shared().manualLogoutStatus() &&
      !iLoginID->text().isEmpty() && !iPassword->text().isEmpty() &&
      !iDomainURL->text().isEmpty()) {
    observeLoginResponse();
    LoginApp();
  }
}

// A click beside the controls takes the focus away from the field being edited.
void LoginView::mousePressEvent(QMouseEvent *event) {
  if (QWidget *focus = window()->focusWidget())
    focus->clearFocus();
  QWidget::mousePressEvent(event);
}

// The dialog owns the view as its child, so LoginResponse hides this whole window through
// window().
LoginWindowController::LoginWindowController(QWidget *parent)
    : QDialog(parent), view_(new LoginView(this)) {
  setObjectName("LoginWindowController");
  setWindowTitle(accountText("Login_Title"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  resize(300, 440);
}
