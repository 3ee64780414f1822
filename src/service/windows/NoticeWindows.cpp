/*
 * Builds three small account notices and passes their clicks on to the installed AccountWindows
 * hub. The existing-user notice is filled by one setter call, and keeps the e-mail and domain
 * until a button hands them over. The popover panel takes its text once, at construction, and
 * sizes itself to it. The OK notice shows a string and asks the hub to dismiss it. The hub is
 * looked up at each click rather than stored, so these widgets can exist without one.
 */
#include "service/windows/NoticeWindows.h"

#include "service/windows/AccountClient.h"
#include "service/windows/AccountStrings.h"
#include "service/windows/AccountWindows.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Lays the text out with word wrap in a box of the given width and returns the height of the
// result. It needs only font metrics, so it works before any widget has been shown.
int textHeight(const QString &text, const QFont &font, int width, int maxHeight) {
  const QRect r =
      QFontMetrics(font).boundingRect(QRect(0, 0, width, maxHeight), Qt::TextWordWrap, text);
  return r.height();
}

} // namespace

// ---- Existing-user notice ----

ExistingUserView::ExistingUserView(QWidget *parent) : QWidget(parent) {
  setObjectName("ExistingUserView");
  nameLabel = new QLabel(this);
  messageLable = new QLabel(this);
  messageLable->setWordWrap(true);
  bottomView = new QWidget(this);
  loginButton = new QPushButton(accountText("Login_Button_Text"), bottomView);
  loginButton->setObjectName("login");
  loginButton->setDefault(true);
  forgotPasswordButton = new QPushButton(QStringLiteral("Forgot Password"), bottomView);
  forgotPasswordButton->setObjectName("forgotPassword");
  // Push buttons in a dialog are auto-default unless told otherwise, and one that has the focus
  // takes over the Return key. With this off, Return stays with Login.
  forgotPasswordButton->setAutoDefault(false);
  auto *buttons = new QHBoxLayout(bottomView);
  buttons->addStretch();
  buttons->addWidget(forgotPasswordButton);
  buttons->addWidget(loginButton);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(nameLabel);
  layout->addWidget(messageLable);
  layout->addWidget(bottomView);
  // Tab goes from Login to Forgot Password, the reverse of the order in which the row lays them
  // out.
  setTabOrder(loginButton, forgotPasswordButton);

  connect(loginButton, &QPushButton::clicked, this, [this] { loginClicked(); });
  connect(forgotPasswordButton, &QPushButton::clicked, this, [this] { forgotPasswordClicked(); });
}

// Stores the values for the later clicks, then words both labels for the type. Each known type
// sets the text format, both texts and the visibility of Forgot Password, so the view can be
// refilled and nothing of the other type lingers. With a type other than 0 or 1 the stored values
// change but the wording stays as it was.
void ExistingUserView::setName_email_domainUrl_andAlertType(const QString &name,
                                                            const QString &email,
                                                            const QString &domain, int type) {
  userName_ = name;
  email_ = email;
  domainUrl_ = domain;
  alertType_ = type;
  if (type == 0) {
    // An earlier type 1 notice leaves the label in rich-text mode, where the line breaks below
    // would collapse into spaces.
    messageLable->setTextFormat(Qt::PlainText);
    messageLable->setText(QStringLiteral(
        "This email ID is already registed with Korvel. If you wish to login into your account, "
        "please click on the Login button.\n\nIf you have forgotten your password, use the "
        "'Forgot Password' button below."));
    nameLabel->setText(QStringLiteral("Dear %1,").arg(name));
    forgotPasswordButton->show();
  } else if (type == 1) {
    messageLable->setTextFormat(Qt::RichText);
    // Rich text ignores plain newlines, so each one becomes a break tag. Escaping has to come
    // first, or it would turn those tags into visible text.
    const auto para = [](const QString &s) { return s.toHtmlEscaped().replace(u'\n', "<br>"); };
    messageLable->setText(
        para(QStringLiteral("A confirmation email has been sent to:\n")) +
        QStringLiteral("<span style=\"font-family:'HelveticaNeue'; font-weight:bold; "
                       "font-size:17pt;\">%1</span>")
            .arg(email.toHtmlEscaped()) +
        para(QStringLiteral("\n\nWe do this as a security measure to verify your account. Please "
                            "use the login information provided in the email to get started.")));
    nameLabel->setText(QStringLiteral("%1,").arg(name));
    forgotPasswordButton->hide();
  }
  QFont bold(QStringLiteral("HelveticaNeue"));
  bold.setBold(true);
  bold.setPointSize(14);
  const int h = textHeight(messageLable->text(), bold, 457, 117);
  messageLable->setMinimumSize(457, h);
}

void ExistingUserView::loginClicked() {
  // The window is hidden, not deleted, so the stored address and domain are still there for the
  // hub call that follows.
  window()->hide();
  if (AccountWindows *hub = AccountWindows::installed())
    hub->ShowZCLoginWindowControllerWithEmail_andDomainUrl(email_, domainUrl_);
}

void ExistingUserView::forgotPasswordClicked() {
  window()->hide();
  if (AccountWindows *hub = AccountWindows::installed())
    hub->ShowForgotPasswordWindowWithName(email_);
}

ExistingUserAlertWindow::ExistingUserAlertWindow(QWidget *parent)
    : QDialog(parent), view_(new ExistingUserView(this)) {
  setObjectName("ExistingUserAlertWindow");
  setWindowTitle(accountText("Existing_User_Title"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);
  layout->addWidget(view_);
}

// ---- Ready-to-use panel ----

int ReadyToUseController::panelWidthFor(const QString &text) {
  return text.size() <= 50 ? 203 : 320;
}

ReadyToUseController::ReadyToUseController(const QString &instructionText, QWidget *parent)
    : QWidget(parent), instructionText_(instructionText) {
  setObjectName("ReadyToUseController");
  instructionTextField = new QLabel(instructionText, this);
  instructionTextField->setWordWrap(true);
  instructionTextField->setAlignment(Qt::AlignCenter);
  QFont font(QStringLiteral("HelveticaNeue"));
  font.setBold(true);
  font.setPixelSize(15); // the panel's size is in pixels: so is its type
  instructionTextField->setFont(font);
  const int w = panelWidthFor(instructionText);
  // As tall as the wrapped text needs: a longer message gets more lines,
  // never a cut-off one.
  const int h = textHeight(instructionText, font, w, QWIDGETSIZE_MAX);
  // The margins are 5 pixels at each side and 10 above and below, matching the label's position in
  // the next call. A text of 50 characters gives 203 + 10 = 213 pixels of width, one of 51 gives
  // 320 + 10 = 330. No layout is involved, so the label must be placed by hand.
  setFixedSize(w + 10, h + 20);
  instructionTextField->setGeometry(5, 10, w, h);
  setCursor(Qt::PointingHandCursor);
}

void ReadyToUseController::didClickPopOver() {
  AccountWindows *hub = AccountWindows::installed();
  if (!hub)
    return;
  // From here on only the local hub pointer and the shared client are used, no members, so the
  // rest does not depend on this panel outliving its popover.
  hub->closePopover();
  if (AccountClient::shared().sessionID().isEmpty())
    hub->ShowZCLoginWindowController();
}

// The press alone counts as the click; there is no wait for the release.
void ReadyToUseController::mousePressEvent(QMouseEvent *) {
  didClickPopOver();
}

// ---- OK-only notice ----

AlertView::AlertView(QWidget *parent) : QWidget(parent) {
  iImageView = new QLabel(this);
  iImageView->setPixmap(QPixmap(QStringLiteral(":/images/error_message.svg")));
  iInfoLabel = new QLabel(this);
  iInfoLabel->setWordWrap(true);
  iOkButton = new QPushButton(accountText("Ok_Text"), this);
  iOkButton->setDefault(true);
  auto *layout = new QHBoxLayout(this);
  layout->addWidget(iImageView, 0, Qt::AlignTop);
  auto *right = new QVBoxLayout;
  right->addWidget(iInfoLabel);
  right->addWidget(iOkButton, 0, Qt::AlignRight);
  layout->addLayout(right);
  // Dismissal goes through the hub, so the view needs to know nothing about the window that holds
  // it.
  connect(iOkButton, &QPushButton::clicked, this, [] {
    if (AccountWindows *hub = AccountWindows::installed())
      hub->DismissAlertWindowController();
  });
}

void AlertView::SetInfoString(const QString &text) {
  iInfoLabel->setText(text);
}
QString AlertView::infoString() const {
  return iInfoLabel->text();
}

AlertWindowController::AlertWindowController(QWidget *parent)
    : QDialog(parent), view_(new AlertView(this)) {
  setWindowTitle(QStringLiteral("Korvel"));
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(view_);
}
