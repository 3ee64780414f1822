/*
 * Puts the compose view in a window of its own and asks before closing it. A resize starts a short
 * timer, and the token field is laid out when it runs out. Closing the visible window is refused
 * at first and an alert shown; only the "Close" answer lets it go, through the dismiss handler or
 * a second close().
 */
#include "sharing/ComposeController.h"

#include "platform/Dispatch.h"
#include "platform/Folders.h"
#include "platform/Presenters.h"
#include "sharing/compose/ComposeView.h"

#include <QCloseEvent>
#include <QPointer>
#include <QVBoxLayout>

ComposeController::ComposeController(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ComposeController"));
  setWindowTitle(QStringLiteral("Compose"));
  resize(520, 400);
  setMinimumSize(420, 320);
  view_ = new ComposeView(this);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  // Several resizes in a row lay the token field out once.
  relayout_.setSingleShot(true);
  relayout_.setInterval(50);
  connect(&relayout_, &QTimer::timeout, this, &ComposeController::ChangeFrame);
}

void ComposeController::configure(const QImage &image, int composeType, const QString &teamId) {
  view_->setIAttachmentImage(image);
  view_->SetComposeType_ForID(composeType, teamId);
}

void ComposeController::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  relayout_.start();
}

void ComposeController::ChangeFrame() {
  view_->ResetTokenFieldFrame();
}

void ComposeController::closeEvent(QCloseEvent *event) {
  // A hidden window closes without a question.
  if (closeConfirmed_ || !isVisible()) {
    event->accept();
    return;
  }
  event->ignore();
  // A further close while the alert is open is refused without a second alert.
  if (asking_)
    return;
  asking_ = true;
  platform::Presenters::AlertRequest alert;
  alert.message = QStringLiteral("Are you sure? Closing the 'Compose' window will erase any "
                                 "unshared text and attachments.");
  alert.buttons = {QStringLiteral("Cancel"), QStringLiteral("Close")};
  alert.title = platform::Folders::bundleName();
  alert.iconName = QStringLiteral("error_message");
  QPointer<ComposeController> self(this);
  platform::Presenters::beginAlert(alert, [self](int code) {
    if (!self)
      return;
    self->asking_ = false;
    // Answers count up from kFirstButtonReturn in the order of the buttons, so "Close" is one
    // above "Cancel".
    if (code != platform::Presenters::kFirstButtonReturn + 1)
      return; // Cancel
    // Set first, because close() comes back through closeEvent and would otherwise ask again.
    self->closeConfirmed_ = true;
    if (self->dismiss_)
      self->dismiss_();
    else
      self->close();
  });
}
