/*
 * Paints a rounded grey panel and lays a percentage label and two kinds of spinner over it. The
 * small spinner lives as long as the view and runs between ShowIndicatorWithText and
 * HideIndicator. The large one is created on demand, covers the whole view and is deleted when
 * stopped; it neither shows nor hides the view itself.
 */
#include "ui/WaitIndicatorView.h"

#include "ui/CustomActivityIndicator.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

WaitIndicatorView::WaitIndicatorView(QWidget *parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  label_ = new QLabel(QStringLiteral("0%"), this);
  label_->setAlignment(Qt::AlignCenter);
  label_->setTextInteractionFlags(Qt::NoTextInteraction);
  QFont f = label_->font();
  f.setPointSizeF(8);
  label_->setFont(f);
  SetColor(Qt::white);
  spinner_ = CustomActivityIndicator::initWithSpinnerType(QStringLiteral("CircularSpinner"), this);
  spinner_->setGeometry(0, 0, 30, 30);
  spinner_->setIRadius(9);
  spinner_->setIThickness(2.5);
  spinner_->setHidesWhenStopped(true);
  placeLabel();
  hide();
}

void WaitIndicatorView::placeLabel() {
  label_->setGeometry(0, (height() - 12) / 2, width(), 12);
}

void WaitIndicatorView::resizeEvent(QResizeEvent *) {
  placeLabel();
  // spinner_ is set in the constructor and never replaced, so it needs no check here, unlike
  // activity_.
  spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
  if (activity_)
    activity_->setGeometry(rect());
}

void WaitIndicatorView::ShowIndicatorWithText(bool keepText) {
  if (!keepText)
    label_->clear();
  show();
  raise();
  spinner_->StartAnimating();
  spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
}

void WaitIndicatorView::HideIndicator() {
  hide();
  spinner_->StopAnimating();
  spinner_->setHidesWhenStopped(true);
}

void WaitIndicatorView::SetText(const QString &text) {
  label_->setText(QStringLiteral("%1%").arg(text));
}

void WaitIndicatorView::SetColor(const QColor &color) {
  QPalette p = label_->palette();
  // QLabel draws plain text in the WindowText role, so that is the role to set.
  p.setColor(QPalette::WindowText, color);
  label_->setPalette(p);
}

void WaitIndicatorView::CreateAndStartActivityIndicator() {
  // A second call replaces the running spinner, so at most one exists. activity_ is a QPointer and
  // turns null on delete, which is why StopActivityIndicator can be called twice.
  if (activity_) {
    activity_->StopAnimating();
    delete activity_;
  }
  activity_ = CustomActivityIndicator::initWithSpinnerType(QStringLiteral("CircularSpinner"), this);
  activity_->setGeometry(0, 0, width(), height());
  activity_->StartAnimating();
  activity_->raise();
  // Paints at once instead of waiting for the event loop, so the overlay is drawn even if the
  // caller goes on to block it.
  repaint();
}

void WaitIndicatorView::StopActivityIndicator() {
  if (!activity_)
    return;
  activity_->StopAnimating();
  delete activity_;
}

void WaitIndicatorView::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), 10, 10);
  // The alpha is 0.8 * 255 + 0.5 = 204.5, cut to 204.
  p.fillPath(path, QColor(100, 100, 100, int(0.8 * 255 + 0.5)));
}
