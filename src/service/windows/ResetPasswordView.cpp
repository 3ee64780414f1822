/*
 * Shows a white form with a header, a message and two masked password fields, and switches it
 * between idle and waiting. showWaitIndicator locks the inputs and shows the indicator; the
 * reset-response notification leads to ChangePasswordResponse, which undoes both. The subscription
 * lasts from constructor to destructor.
 */
#include "service/windows/ResetPasswordView.h"

#include "platform/NotificationCenter.h"
#include "service/ServiceNames.h"
#include "service/windows/AccountWaitIndicator.h"
#include "service/windows/HeaderLine.h"
#include "ui/FixedGround.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The product name in the logo line, drawn in the accent colour.
QString highlightedAppName(const QString &text) {
  // Escaping comes first so that the inserted span survives as markup. The name holds no character
  // that escaping alters, so it is still found afterwards; each match is coloured, and matching is
  // case-sensitive.
  const QString name = QStringLiteral("Korvel");
  QString html = text.toHtmlEscaped();
  html.replace(name,
               QStringLiteral("<span style=\"color: rgb(232, 78, 19);\">%1</span>").arg(name));
  return html;
}

} // namespace

ResetPasswordView::ResetPasswordView(QWidget *parent) : QWidget(parent) {
  setObjectName("ResetPasswordView");
  ui::holdGroundInk(this, Qt::white); // drawn white in both appearances
  iHeaderView = new QWidget(this);
  iLogoImage = new QLabel(iHeaderView);
  iLogoImage->setPixmap(QPixmap(QStringLiteral(":/images/error_message.svg")));
  iLogoName = new QLabel(iHeaderView);
  // The format is set explicitly so that the span is read as markup without relying on the label's
  // auto-detection.
  iLogoName->setTextFormat(Qt::RichText);
  iLogoName->setText(highlightedAppName(QStringLiteral("Korvel")));
  auto *header = new QHBoxLayout(iHeaderView);
  header->addWidget(iLogoImage);
  header->addWidget(iLogoName);
  header->addStretch();

  iMessage = new QLabel(
      QStringLiteral("Reset your password by entering and confirming your new password below"),
      this);
  iMessage->setWordWrap(true);
  iNewPassword = new QLineEdit(this);
  iNewPassword->setObjectName("newPassword");
  iNewPassword->setEchoMode(QLineEdit::Password);
  iConfirmPassword = new QLineEdit(this);
  iConfirmPassword->setObjectName("confirmPassword");
  iConfirmPassword->setEchoMode(QLineEdit::Password);
  iSetPassword = new QPushButton(QStringLiteral("Reset Password"), this);
  iSetPassword->setObjectName("setPassword");
  iSetPassword->setIcon(QIcon(QStringLiteral(":/images/reset_password.svg")));

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(iHeaderView);
  layout->addWidget(iMessage);
  layout->addWidget(iNewPassword);
  layout->addWidget(iConfirmPassword);
  layout->addWidget(iSetPassword);
  layout->addStretch();
  iWaitIndicatorView = new AccountWaitIndicator(this);

  connect(iSetPassword, &QPushButton::clicked, this, [this] { ResetPassword(); });
  platform::NotificationCenter::defaultCenter().addObserver(
      this, ServiceNames::kResetPasswordResponse,
      [this](const platform::Notification &) { ChangePasswordResponse(); });
  // isBusy reports the indicator's state, so hiding it here makes the view start out idle.
  iWaitIndicatorView->hideIndicator();
}

ResetPasswordView::~ResetPasswordView() {
  // The observer captures this view by raw pointer and must not outlive it.
  platform::NotificationCenter::defaultCenter().removeObserver(this);
}

bool ResetPasswordView::isBusy() const {
  return iWaitIndicatorView->isShowing();
}

void ResetPasswordView::showWaitIndicator() {
  enableSubViews(false);
  iWaitIndicatorView->showIndicator();
}

// Runs for any response, whatever its content, and keeps the text typed in both fields.
void ResetPasswordView::ChangePasswordResponse() {
  enableSubViews(true);
  iWaitIndicatorView->hideIndicator();
}

// The button is switched together with the fields, so a click cannot get through during the wait.
void ResetPasswordView::enableSubViews(bool enabled) {
  iNewPassword->setEnabled(enabled);
  iConfirmPassword->setEnabled(enabled);
  iSetPassword->setEnabled(enabled);
}

// Qt paints children after their parent, so what is drawn here lies beneath the labels and fields.
void ResetPasswordView::paintEvent(QPaintEvent *event) {
  QPainter painter(this);
  HeaderLine::paint(painter, event->rect(), iHeaderView);
}

ResetPasswordWindow::ResetPasswordWindow(QWidget *parent)
    : QDialog(parent), view_(new ResetPasswordView(this)) {
  setObjectName("ResetPasswordWindow");
  setWindowTitle(QStringLiteral("Korvel"));
  // Without margins the view's white ground reaches the edges of the dialog.
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  resize(380, 300);
}
