/*
 * Covers a parent widget with a translucent veil and a progress bar, starting hidden. It follows
 * the parent's size through an event filter, and showing it refreshes the text, geometry and
 * stacking order.
 */
#include "service/windows/BusyIndicator.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>

BusyIndicator::BusyIndicator(QWidget *parent)
    : QWidget(parent), label_(new QLabel(this)), bar_(new QProgressBar(this)) {
  setObjectName("busyIndicator");
  setAttribute(Qt::WA_TransparentForMouseEvents, false);
  setFocusPolicy(Qt::NoFocus);
  // Equal minimum and maximum put the bar in Qt's indeterminate mode, so no progress value is ever
  // needed.
  bar_->setRange(0, 0);
  bar_->setTextVisible(false);
  bar_->setMaximumWidth(160);
  label_->setAlignment(Qt::AlignCenter);
  auto *layout = new QVBoxLayout(this);
  layout->addStretch();
  layout->addWidget(bar_, 0, Qt::AlignHCenter);
  layout->addWidget(label_, 0, Qt::AlignHCenter);
  layout->addStretch();
  // The parent is dereferenced here, so it must not be null.
  parent->installEventFilter(this);
  setGeometry(parent->rect());
  hide();
}

void BusyIndicator::showIndicator(const QString &text) {
  label_->setText(text);
  label_->setVisible(!text.isEmpty());
  setGeometry(parentWidget()->rect());
  // Siblings created after the overlay would otherwise be stacked above it and stay uncovered.
  raise();
  show();
}

void BusyIndicator::hideIndicator() {
  hide();
}

bool BusyIndicator::eventFilter(QObject *watched, QEvent *event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize)
    setGeometry(parentWidget()->rect());
  return QWidget::eventFilter(watched, event);
}

void BusyIndicator::paintEvent(QPaintEvent *) {
  QPainter p(this);
  // An alpha of 90 out of 255 leaves the form visible at roughly two thirds strength.
  p.fillRect(rect(), QColor(255, 255, 255, 90));
}
