/*
 * Sizes the overlay to a fixed square and recentres it by listening to the form's own events.
 */
#include "service/windows/AccountWaitIndicator.h"

#include <QEvent>

namespace {
constexpr int kSide = 64;
}

AccountWaitIndicator::AccountWaitIndicator(QWidget *form) : WaitIndicatorView(form) {
  setObjectName("waitIndicator");
  setFocusPolicy(Qt::NoFocus);
  resize(kSide, kSide);
  form->installEventFilter(this);
  centre();
}

bool AccountWaitIndicator::eventFilter(QObject *watched, QEvent *event) {
  // Show is handled as well as Resize, because the form may get its final size only when it
  // appears.
  if (watched == parentWidget() &&
      (event->type() == QEvent::Resize || event->type() == QEvent::Show))
    centre();
  return WaitIndicatorView::eventFilter(watched, event);
}

void AccountWaitIndicator::centre() {
  // A form 400 wide puts the left edge at (400 - 64) / 2 = 168.
  if (QWidget *form = parentWidget())
    move((form->width() - width()) / 2, (form->height() - height()) / 2);
}
