/*
 * Builds the sign-up form, checks its input and turns the server's answer into the next step. A
 * click on the main button runs the local checks, registers for the reply and hands the fields to
 * AccountClient; the answer arrives later as a notification in signUpResponse. That reply either
 * offers other domains on the same form or passes the data on to AccountWindows and hides the
 * window. observing_ records whether the reply handler is registered, and the wait indicator
 * covers the time between request and reply.
 */
#include "service/windows/KVSignUpView.h"

#include "platform/Settings.h"
#include "service/ServiceNames.h"
#include "service/windows/AccountAlerts.h"
#include "service/windows/AccountClient.h"
#include "service/windows/AccountStrings.h"
#include "service/windows/AccountWaitIndicator.h"
#include "service/windows/AccountWindows.h"
#include "service/windows/EmailIDUtil.h"
#include "service/windows/LinkStyle.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The label is rich text so that the star can have its own font. The translated caption is escaped
// first, so a "<" or "&" in it shows as a character and is not read as markup.
QLabel *requiredCaption(const char *key, QWidget *parent) {
  auto *label = new QLabel(parent);
  label->setTextFormat(Qt::RichText);
  label->setText(
      accountText(key).toHtmlEscaped() +
      QStringLiteral("<span style=\"font-family:'HelveticaNeue'; font-size:14pt;\">*</span>"));
  return label;
}

QPushButton *underlinedButton(const QString &title, QWidget *parent) {
  auto *b = new QPushButton(title, parent);
  b->setFlat(true);
  // In a dialog, push buttons are auto-default unless told otherwise, and Return could then open a
  // web page instead of submitting the form.
  b->setAutoDefault(false);
  b->setCursor(Qt::PointingHandCursor);
  QFont f(QStringLiteral("HelveticaNeue"));
  f.setPointSize(12);
  f.setUnderline(true);
  b->setFont(f);
  b->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0px; }"));
  return b;
}

// An invalid address or another scheme, such as "file", is dropped without a message.
void openPage(const QUrl &url) {
  // Only web pages are handed to the browser.
  if (url.isValid() &&
      (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")))
    QDesktopServices::openUrl(url);
}

} // namespace

KVSignUpView::KVSignUpView(QWidget *parent) : QWidget(parent) {
  setObjectName("KVSignUpView");
  nameLabel = requiredCaption("Full_Name_Text", this);
  nameTextField = new QLineEdit(this);
  nameTextField->setObjectName("name");
  emailAddressLabel = requiredCaption("Company_Email_Text", this);
  emailTextField = new QLineEdit(this);
  emailTextField->setObjectName("email");

  domainView = new QWidget(this);
  domainUrlLabel = requiredCaption("Company_Domain_Text", domainView);
  domainUlrTextField = new QLineEdit(domainView);
  domainUlrTextField->setObjectName("domain");
  auto *domainRow = new QHBoxLayout;
  domainRow->addWidget(domainUlrTextField);
  // The product domain is shown as fixed text, so the field holds just the part before it.
  // signUpResponse has to join the two again when it needs the full name.
  auto *suffix = new QLabel(u'.' + AccountClient::shared().productWebDomain(), domainView);
  domainRow->addWidget(suffix);
  errorLabel = new QLabel(domainView);
  errorLabel->setWordWrap(true);
  errorLabel->setStyleSheet(QStringLiteral("color: #c0392b;"));
  suggestionBox_ = new QWidget(domainView);
  domainSuggestionGroup = new QButtonGroup(this);
  auto *suggestionLayout = new QVBoxLayout(suggestionBox_);
  suggestionLayout->setContentsMargins(0, 0, 0, 0);
  for (int i = 0; i < 3; ++i) {
    suggestionButtons_[i] = new QRadioButton(suggestionBox_);
    suggestionButtons_[i]->setObjectName(QStringLiteral("suggestion%1").arg(i + 1));
    // The loop index doubles as the button's id, which idClicked later hands to suggestionClicked
    // as the array index.
    domainSuggestionGroup->addButton(suggestionButtons_[i], i);
    suggestionLayout->addWidget(suggestionButtons_[i]);
  }
  auto *domainLayout = new QVBoxLayout(domainView);
  domainLayout->setContentsMargins(0, 0, 0, 0);
  domainLayout->addWidget(domainUrlLabel);
  domainLayout->addLayout(domainRow);
  domainLayout->addWidget(errorLabel);
  domainLayout->addWidget(suggestionBox_);
  // Both stay hidden until showSuggestions has a refused domain to report.
  errorLabel->hide();
  suggestionBox_->hide();

  checkButton = new QCheckBox(accountText("Accept_Terms_Text"), this);
  checkButton->setObjectName("acceptTerms");
  termsAndConditionButton = underlinedButton(QStringLiteral("Terms of Services"), this);
  policyButton = underlinedButton(QStringLiteral("Privacy Policy"), this);
  auto *terms = new QHBoxLayout;
  terms->addWidget(checkButton);
  terms->addWidget(termsAndConditionButton);
  terms->addWidget(new QLabel(accountText("And_Text"), this));
  terms->addWidget(policyButton);
  terms->addStretch();

  signUpButton = new QPushButton(this);
  signUpButton->setObjectName("createAccount");
  // apply() turns auto-default and default off, so the calls that turn them on must come after it.
  LinkStyle::apply(signUpButton, QStringLiteral("Create My Account"), 13, true);
  // The main action answers Return.
  signUpButton->setAutoDefault(true);
  signUpButton->setDefault(true);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(nameLabel);
  layout->addWidget(nameTextField);
  layout->addWidget(emailAddressLabel);
  layout->addWidget(emailTextField);
  layout->addWidget(domainView);
  layout->addLayout(terms);
  layout->addWidget(signUpButton);
  layout->addStretch();

  iIndicatorView = new AccountWaitIndicator(this);

  // Each call puts the second widget right after the first, so the chain has to be built from
  // front to back. The suggestion buttons are part of it from the start; Tab skips them while they
  // are hidden.
  setTabOrder(nameTextField, emailTextField);
  setTabOrder(emailTextField, domainUlrTextField);
  setTabOrder(domainUlrTextField, suggestionButtons_[0]);
  setTabOrder(suggestionButtons_[0], suggestionButtons_[1]);
  setTabOrder(suggestionButtons_[1], suggestionButtons_[2]);
  setTabOrder(suggestionButtons_[2], checkButton);
  setTabOrder(checkButton, termsAndConditionButton);
  setTabOrder(termsAndConditionButton, policyButton);
  setTabOrder(policyButton, signUpButton);

  connect(signUpButton, &QPushButton::clicked, this, [this] { signUpClicked(); });
  connect(emailTextField, &QLineEdit::editingFinished, this, [this] { didFillEmail(); });
  connect(domainSuggestionGroup, &QButtonGroup::idClicked, this,
          [this](int id) { suggestionClicked(id); });
  connect(termsAndConditionButton, &QPushButton::clicked, this,
          [this] { termsandConditionClicked(); });
  connect(policyButton, &QPushButton::clicked, this, [this] { privacyPolicyClicked(); });

  // This registration lasts as long as the view, unlike the one for the sign-up reply, which is
  // made per request.
  platform::NotificationCenter::defaultCenter().addObserver(
      this, ServiceNames::kNoInternet,
      [this](const platform::Notification &) { noInternetConnection(); });
  nameTextField->setFocus();
}

KVSignUpView::~KVSignUpView() {
  // The registered callbacks capture this, so they have to be gone before the object is.
  platform::NotificationCenter::defaultCenter().removeObserver(this);
}

bool KVSignUpView::isBusy() const {
  return iIndicatorView->isShowing();
}
bool KVSignUpView::suggestionsShown() const {
  // isHidden() reports the box's own state. isVisible() would also be false whenever the window
  // itself is not on screen.
  return !suggestionBox_->isHidden();
}

QStringList KVSignUpView::suggestions() const {
  QStringList out;
  for (QRadioButton *b : suggestionButtons_)
    if (!b->isHidden())
      out << b->text();
  return out;
}

bool KVSignUpView::isValidDomainUrl(const QString &text) {
  return EmailIDUtil::isValidDomain(text);
}

// Runs when the e-mail field loses focus or Return is pressed in it. An empty suggestion leaves
// the domain field as it is.
void KVSignUpView::didFillEmail() {
  // Only an e-mail with exactly one "@" gives a suggestion.
  const QString suggestion = EmailIDUtil::suggestedTenantFromEmail(emailTextField->text());
  if (!suggestion.isEmpty())
    domainUlrTextField->setText(suggestion);
}

// An index outside 0 to 2, or a button without text, leaves the domain field alone.
void KVSignUpView::suggestionClicked(int index) {
  if (index >= 0 && index < 3 && !suggestionButtons_[index]->text().isEmpty())
    domainUlrTextField->setText(suggestionButtons_[index]->text());
}

void KVSignUpView::termsandConditionClicked() {
  openPage(AccountClient::shared().termsOfServiceUrl());
}
void KVSignUpView::privacyPolicyClicked() {
  openPage(AccountClient::shared().privacyPolicyUrl());
}

// The checks run one by one and the first that fails shows its alert and ends the call, so the
// user sees one message at a time and nothing is sent until all of them pass.
void KVSignUpView::signUpClicked() {
  AccountClient &client = AccountClient::shared();
  if (!client.isReachable()) {
    AccountAlerts::errorAlert(QStringLiteral("No internet connection."));
    return;
  }
  const QString email = emailTextField->text();
  // A false result is what leads to the empty-address message, despite the function's name, so the
  // negation must stay.
  if (!EmailIDUtil::IsEmailIDEmpty(email)) {
    AccountAlerts::errorAlert(accountText("EMPTY_COMPANY_EMAILID_ERROR"));
    return;
  }
  if (!EmailIDUtil::IsValidEmailIDFormat(email)) {
    AccountAlerts::errorAlert(accountText("INVALID_EMAILID_ERROR"));
    return;
  }
  if (domainUlrTextField->text().isEmpty()) {
    AccountAlerts::errorAlert(accountText("EMPTY_DOMAIN_ERROR"));
    return;
  }
  if (!isValidDomainUrl(domainUlrTextField->text())) {
    AccountAlerts::errorAlert(accountText("INVALID_DOMAIN_ERROR"));
    return;
  }
  if (nameTextField->text().isEmpty()) {
    AccountAlerts::errorAlert(accountText("Enter_Full_Name_Msg"));
    return;
  }
  if (!checkButton->isChecked()) {
    AccountAlerts::errorAlert(QStringLiteral("Please accept Terms of Service and Privacy Policy."));
    return;
  }
  // The handler is registered before the request goes out, so that the reply finds it in place.
  // The flag prevents a second registration when an earlier attempt got no reply, for instance
  // after the connection was lost.
  if (!observing_) {
    observing_ = true;
    platform::NotificationCenter::defaultCenter().addObserver(
        this, ServiceNames::kSignUpResponse,
        [this](const platform::Notification &n) { signUpResponse(n); });
  }
  iIndicatorView->showIndicator();
  // The domain goes out as typed, without the product domain shown beside the field.
  client.signUp(email, domainUlrTextField->text(), nameTextField->text());
}

void KVSignUpView::showSuggestions(const QStringList &names) {
  errorLabel->setText(QStringLiteral("The domain '%1' is unavailable. Please enter a different "
                                     "domain name or select from following suggestions:")
                          .arg(domainUlrTextField->text()));
  errorLabel->show();
  // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
  // while the old choice is cleared.
  domainSuggestionGroup->setExclusive(false);
  for (int i = 0; i < 3; ++i) {
    QRadioButton *b = suggestionButtons_[i];
    b->setChecked(false);
    // value() gives an empty string past the end of the list. With two names, buttons 0 and 1 get
    // text and are shown, while button 2 is emptied and hidden; names after the third are ignored.
    b->setText(names.value(i));
    b->setVisible(i < names.size());
  }
  domainSuggestionGroup->setExclusive(true);
  // With no names the box stays hidden, but the error text above it is still shown.
  suggestionBox_->setVisible(!names.isEmpty());
}

// Handles one reply per registration: it unregisters first, so the next click on the button
// registers again. A success_type other than the three below just ends the wait and leaves the
// form open.
void KVSignUpView::signUpResponse(const platform::Notification &n) {
  platform::NotificationCenter::defaultCenter().removeObserver(this, ServiceNames::kSignUpResponse);
  observing_ = false;
  iIndicatorView->hideIndicator();

  AccountClient &client = AccountClient::shared();
  AccountWindows *hub = AccountWindows::installed();
  const QString type = n.userInfo.value("success_type").toString();
  const QString tenantDomain = client.productWebDomain();
  // A domain named by the server is only passed on when it is one of ours.
  const QString replyDomain =
      EmailIDUtil::acceptedServerDomain(n.userInfo.value("domain_url").toString(), tenantDomain);

  if (type == QLatin1String("DOMAIN_ALREADY_EXISTING")) {
    showSuggestions(
        EmailIDUtil::acceptedSuggestions(n.userInfo.value("domain_suggestions").toString()));
  } else if (type == QLatin1String("USER_ALREADY_PRESENT")) {
    // The last argument tells the two cases apart: 0 for a user who already exists, 1 for a newly
    // created domain.
    if (hub)
      hub->showExistingUserWindowControllerWithName_andEmail_domainUrl_andType(
          nameTextField->text(), emailTextField->text(), replyDomain, 0);
    window()->hide();
  } else if (type == QLatin1String("DOMAIN_CREATED")) {
    // LoginView reads this setting when it is built, to fill in the login ID, and removes it after
    // a successful sign-in.
    settings::signupEmail.set(emailTextField->text());
    QString domain = replyDomain;
    // If the reply held no accepted domain, the name is put together from the form: a typed "acme"
    // becomes "acme." followed by the product domain.
    if (domain.isEmpty())
      domain = domainUlrTextField->text() + u'.' + tenantDomain;
    if (hub)
      hub->showExistingUserWindowControllerWithName_andEmail_domainUrl_andType(
          QStringLiteral("Thank You!"), emailTextField->text(), domain, 1);
    window()->hide();
  }
}

// Ends the wait without an alert. The reply handler stays registered and observing_ stays true, so
// the next attempt reuses it.
void KVSignUpView::noInternetConnection() {
  iIndicatorView->hideIndicator();
}

// The view is a child of the dialog, which deletes it; window() inside the view therefore means
// this dialog.
KVSignUpWindowController::KVSignUpWindowController(QWidget *parent)
    : QDialog(parent), view_(new KVSignUpView(this)) {
  setObjectName("KVSignUpWindowController");
  setWindowTitle(accountText("Sign_Up_Title"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  resize(480, 420);
}
