/*
 * Draws a busy ring and turns it with a timer. The base class keeps the look, the running flag and
 * the visibility rule; the spinner owns the timer, whose ticks move angle_ and repaint at once.
 * Painting reads the fields afresh, so a new radius or thickness shows with the next repaint.
 */
#include "ui/CustomActivityIndicator.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <cmath>

CustomActivityIndicator::CustomActivityIndicator(QWidget *parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

CustomActivityIndicator *CustomActivityIndicator::initWithSpinnerType(const QString &,
                                                                      QWidget *parent) {
  return new CircularSpinner(parent);
}

void CustomActivityIndicator::StartAnimating() {
  show();
  isAnimating_ = true;
}

void CustomActivityIndicator::StopAnimating() {
  isAnimating_ = false;
  if (hidesWhenStopped_)
    hide();
}

void CustomActivityIndicator::SetColor(const QColor &color) {
  color_ = color;
}

void CustomActivityIndicator::SetAddationalEffect() {}

void CustomActivityIndicator::setHidesWhenStopped(bool hides) {
  hidesWhenStopped_ = hides;
  // Asking to hide while the animation runs changes nothing yet: StopAnimating hides the view
  // later.
  if (!isAnimating_ || !hides)
    setVisible(!hides);
  update();
}

CircularSpinner::CircularSpinner(QWidget *parent) : CustomActivityIndicator(parent) {
  // Seconds per tick, for about one turn a second: 360 / 3 gives 120 steps of 1/120 s, which
  // StartAnimating rounds to 8 ms.
  speed_ = 1.0 / (360.0 / rotationAngle_);
}

CircularSpinner::~CircularSpinner() {
  if (timer_)
    timer_->stop();
}

void CircularSpinner::StartAnimating() {
  show();
  isAnimating_ = true;
  angle_ = 180;
  if (timer_)
    timer_->stop();
  else {
    timer_ = new QTimer(this);
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, &CircularSpinner::UpdateTimer);
  }
  timer_->start(std::max(1, int(std::lround(speed_ * 1000))));
}

void CircularSpinner::StopAnimating() {
  if (timer_) {
    timer_->stop();
    // Deferred, so a stop from within the timer's own timeout is harmless; the null makes the next
    // start build a new timer.
    timer_->deleteLater();
    timer_ = nullptr;
  }
  angle_ = 180;
  CustomActivityIndicator::StopAnimating();
}

void CircularSpinner::UpdateTimer() {
  // Qt's angles grow counter-clockwise, so subtracting turns the ring clockwise; after 0 comes -3,
  // which becomes 360.
  angle_ -= rotationAngle_;
  if (angle_ < 0)
    angle_ = 360;
  repaint();
}

void CircularSpinner::SetAddationalEffect() {
  effect_ = true;
  update();
}

QPainterPath CircularSpinner::BezierToCGPath(const QPainterPath &path) {
  QPainterPath copy = path;
  copy.closeSubpath();
  return copy;
}

void CircularSpinner::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (effect_) {
    p.setPen(QPen(Qt::lightGray, 1));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
  }
  const QPointF centre(width() / 2.0, height() / 2.0);
  // The pen straddles its path, so radius_ is the inner edge: 10 and 3 put the path at 11.5 and
  // ink from 10 to 13.
  const double r = radius_ + thickness_ / 2;
  const QRectF box(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
  const double step = rotationAngle_;
  const int n = int(360 / step);
  for (int k = 0; k < n; ++k) {
    double alpha = 1.0 - double(k) / n;
    if (alpha < 0)
      alpha = 1;
    QColor c = color_;
    c.setAlphaF(float(alpha));
    QPen pen(c, thickness_);
    pen.setCapStyle(k == n - 1 ? Qt::RoundCap : Qt::FlatCap);
    p.setPen(pen);
    const double start = angle_ + k * step - step;
    QPainterPath arc;
    arc.arcMoveTo(box, start);
    arc.arcTo(box, start, step);
    p.drawPath(arc);
  }
}
