/*
 * Shows a login form and a sign-up form side by side, with one wait state for both. Login and
 * SignUp check their own fields and, if these pass, lock the inputs and show the indicator; input
 * that fails is ignored without a message. A login or a sign-up response ends the wait, whichever
 * side began it. The "Forgot?" link takes another path, straight to the installed AccountWindows
 * hub.
 */
#include "service/windows/SignUpView.h"

#include "service/ServiceNames.h"
#include "service/windows/AccountWaitIndicator.h"
#include "service/windows/AccountWindows.h"
#include "service/windows/EmailIDUtil.h"
#include "service/windows/HeaderLine.h"

#include "ui/FixedGround.h"
#include "ui/KorvelWordmark.h"
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The font and palette are copied, changed in one respect and set back, so their other properties
// stay as the field had them. The name is the object name by which the widget can be looked up.
QLineEdit *field(const QString &placeholder, const char *name, QWidget *parent) {
  auto *f = new QLineEdit(parent);
  f->setObjectName(name);
  f->setPlaceholderText(placeholder);
  QFont font = f->font();
  font.setPointSize(14);
  f->setFont(font);
  QPalette p = f->palette();
  p.setColor(QPalette::PlaceholderText, QColor(128, 129, 132));
  f->setPalette(p);
  return f;
}

QPushButton *imageButton(const QString &title, const QString &image, const char *name,
                         QWidget *parent) {
  auto *b = new QPushButton(title, parent);
  b->setObjectName(name);
  // The image is given as a bare name: "login" becomes ":/images/login.svg".
  b->setIcon(QIcon(QStringLiteral(":/images/%1.svg").arg(image)));
  return b;
}

} // namespace

SignUpView::SignUpView(QWidget *parent) : QWidget(parent) {
  setObjectName("SignUpView");
  // Drawn white in both appearances (paintEvent): dark words and light
  // fields on it, held before the fields copy their palette.
  ui::holdGroundInk(this, Qt::white);
  iHeaderView = new QWidget(this);
  iLogoImage = new KorvelWordmark(iHeaderView);
  auto *header = new QVBoxLayout(iHeaderView);
  header->addWidget(iLogoImage);

  iBaseView = new QWidget(this);
  iLoginEmail = field(QStringLiteral("Dromly username"), "loginEmail", iBaseView);
  iLoginPassword = field(QStringLiteral("Password"), "loginPassword", iBaseView);
  iLoginPassword->setEchoMode(QLineEdit::Password);
  iSignUpUserName = field(QStringLiteral("Choose your username"), "signUpUserName", iBaseView);
  iSignUpEmail = field(QStringLiteral("Your email address"), "signUpEmail", iBaseView);
  iLoginBtn = imageButton(QStringLiteral("Login"), QStringLiteral("login"), "login", iBaseView);
  iSignUpBtn =
      imageButton(QStringLiteral("Sign Up"), QStringLiteral("signup"), "signUp", iBaseView);

  // The "Forgot?" link: system font 10 pt, right-aligned, underlined.
  iForgotPassword = new QPushButton(QStringLiteral("Forgot?"), iBaseView);
  iForgotPassword->setObjectName("forgot");
  iForgotPassword->setFlat(true);
  // Otherwise the dialog could treat the link as its default button and let Return press it.
  iForgotPassword->setAutoDefault(false);
  iForgotPassword->setCursor(Qt::PointingHandCursor);
  QFont linkFont = iForgotPassword->font();
  linkFont.setPointSize(10);
  linkFont.setUnderline(true);
  iForgotPassword->setFont(linkFont);
  iForgotPassword->setStyleSheet(QStringLiteral(
      "QPushButton { color: rgb(236, 43, 94); border: none; text-align: right; padding: 0px; }"));

  // Column 0 is the login side and column 1 the sign-up side. Row 2 holds only the link and stays
  // empty on the right, so that both action buttons line up in row 3.
  auto *grid = new QGridLayout(iBaseView);
  grid->addWidget(iLoginEmail, 0, 0);
  grid->addWidget(iLoginPassword, 1, 0);
  grid->addWidget(iForgotPassword, 2, 0, Qt::AlignRight);
  grid->addWidget(iLoginBtn, 3, 0);
  grid->addWidget(iSignUpUserName, 0, 1);
  grid->addWidget(iSignUpEmail, 1, 1);
  grid->addWidget(iSignUpBtn, 3, 1);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(iHeaderView);
  layout->addWidget(iBaseView);
  layout->addStretch();
  iWaitIndicatorView = new AccountWaitIndicator(this);

  connect(iSignUpBtn, &QPushButton::clicked, this, [this] { SignUp(); });
  connect(iLoginBtn, &QPushButton::clicked, this, [this] { Login(); });
  connect(iForgotPassword, &QPushButton::clicked, this, [this] { ForgotPassword(); });
  // Return in a field runs its side's action.
  connect(iLoginEmail, &QLineEdit::returnPressed, this, [this] { Login(); });
  connect(iLoginPassword, &QLineEdit::returnPressed, this, [this] { Login(); });
  connect(iSignUpEmail, &QLineEdit::returnPressed, this, [this] { SignUp(); });
  connect(iSignUpUserName, &QLineEdit::returnPressed, this, [this] { SignUp(); });

  auto &nc = platform::NotificationCenter::defaultCenter();
  nc.addObserver(this, ServiceNames::kSignUpResponse,
                 [this](const platform::Notification &n) { SignUpResponse(n); });
  nc.addObserver(this, ServiceNames::kLoginResponse,
                 [this](const platform::Notification &) { LoginResponse(); });
  iLoginEmail->setFocus();
  // The view starts idle, since isBusy looks at nothing but the indicator.
  iWaitIndicatorView->hideIndicator();
}

SignUpView::~SignUpView() {
  platform::NotificationCenter::defaultCenter().removeObserver(this);
}

bool SignUpView::isBusy() const {
  return iWaitIndicatorView->isShowing();
}

// Tests a trimmed copy, so the field's own text is left as typed. It needs at least five
// characters, no space inside and a valid format: "a@bc" already fails on its length of four.
bool SignUpView::acceptableEmail(const QString &text) {
  const QString t = EmailIDUtil::trimBlanksAndTabs(text);
  return t.size() > 4 && !t.contains(u' ') && EmailIDUtil::IsValidEmailIDFormat(t);
}

// Counterpart of stopWaiting. The two change the indicator and the inputs together, so that a busy
// view is also a locked one.
void SignUpView::startWaiting() {
  iWaitIndicatorView->showIndicator();
  enableSubViews(false);
}

void SignUpView::stopWaiting() {
  iWaitIndicatorView->hideIndicator();
  enableSubViews(true);
}

void SignUpView::SignUp() {
  // The user name needs at least five characters, counted as typed, without trimming: "abcd" is
  // turned away and "abcde" passes.
  if (iSignUpUserName->text().size() <= 4)
    return;
  if (acceptableEmail(iSignUpEmail->text()))
    startWaiting();
}

void SignUpView::Login() {
  // The password only has to be non-empty; no minimum length is applied on this side.
  if (acceptableEmail(iLoginEmail->text()) && !iLoginPassword->text().isEmpty())
    startWaiting();
}

void SignUpView::SignUpResponse(const platform::Notification &n) {
  stopWaiting();
  // A reply without a "success" entry reads as false, because an invalid variant converts to
  // false. The sign-up fields then keep their text for another attempt.
  if (n.userInfo.value("success").toBool()) {
    // The new address is carried over to the login side, ready for the first login. It has to be
    // copied before the sign-up field is cleared, or an empty text would be copied.
    iLoginEmail->setText(iSignUpEmail->text());
    iSignUpUserName->clear();
    iSignUpEmail->clear();
  }
}

// The notification's content is not looked at: success and failure both unlock the form.
void SignUpView::LoginResponse() {
  stopWaiting();
}

void SignUpView::ForgotPassword() {
  if (AccountWindows *hub = AccountWindows::installed())
    hub->ShowForgotPasswordWindowWithName(QString());
}

void SignUpView::CloseWindow() {
  // Acts on the enclosing top-level window, not just on this view.
  window()->close();
}

void SignUpView::enableSubViews(bool enabled) {
  // A braced list needs a single element type, and pointers to line edits and to buttons do not
  // deduce to one, hence the casts to QWidget. The "Forgot?" link is not in the list, so it stays
  // usable during a wait.
  for (QWidget *w :
       {static_cast<QWidget *>(iSignUpEmail), static_cast<QWidget *>(iLoginEmail),
        static_cast<QWidget *>(iSignUpUserName), static_cast<QWidget *>(iLoginPassword),
        static_cast<QWidget *>(iSignUpBtn), static_cast<QWidget *>(iLoginBtn)})
    w->setEnabled(enabled);
}

void SignUpView::paintEvent(QPaintEvent *event) {
  QPainter painter(this);
  // The header widget is passed along, so it must exist before the first paint; the constructor
  // sees to that.
  HeaderLine::paint(painter, event->rect(), iHeaderView);
}

SignUpWindowController::SignUpWindowController(QWidget *parent)
    : QDialog(parent), view_(new SignUpView(this)) {
  setObjectName("SignUpWindowController");
  setWindowTitle(QStringLiteral("Korvel"));
  auto *layout = new QVBoxLayout(this);
  // With no margins the view fills the whole dialog, leaving no border of another colour around
  // its white ground.
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  resize(560, 360);
}
