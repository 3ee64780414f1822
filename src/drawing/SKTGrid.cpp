/*
 * Snaps points and rectangles to multiples of a spacing and draws the grid's lines. A non-null
 * hidingTimer_ is itself the sign of temporary display: setSpacing creates it, drawing tests it,
 * and its timeout or a change of alwaysShown_ clears it. Setters announce changes through
 * anyChanged.
 */
#include "drawing/SKTGrid.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <cmath>

SKTGrid::SKTGrid(QObject *parent) : QObject(parent), color_(Qt::lightGray) {}

void SKTGrid::setColor(const QColor &color) {
  color_ = color;
  Q_EMIT anyChanged();
}

void SKTGrid::setSpacing(double spacing) {
  if (spacing == spacing_)
    return;
  spacing_ = spacing;
  if (spacing > 0 && !alwaysShown_) {
    if (hidingTimer_) {
      // Restarts the wait: changes at 0 and 600 ms hide the grid at 1600 ms.
      hidingTimer_->start(1000);
    } else {
      hidingTimer_ = new QTimer(this);
      hidingTimer_->setSingleShot(true);
      connect(hidingTimer_, &QTimer::timeout, this, &SKTGrid::stopShowingGridForTimer);
      hidingTimer_->start(1000);
    }
  }
  Q_EMIT anyChanged();
}

void SKTGrid::stopShowingGridForTimer() {
  if (hidingTimer_) {
    // Deferred because this runs inside the timer's own signal.
    hidingTimer_->deleteLater();
    hidingTimer_ = nullptr;
  }
  Q_EMIT anyChanged();
}

void SKTGrid::setAlwaysShown(bool shown) {
  if (shown == alwaysShown_)
    return;
  alwaysShown_ = shown;
  if (hidingTimer_) {
    hidingTimer_->stop();
    hidingTimer_->deleteLater();
    hidingTimer_ = nullptr;
  }
  Q_EMIT anyChanged();
}

void SKTGrid::setConstraining(bool constraining) {
  constraining_ = constraining;
  Q_EMIT anyChanged();
}

// Halves go up: at spacing 9, 13.5 gives 18 and -4.5 gives 0.
double SKTGrid::snap(double value) const { return std::floor(value / spacing_ + 0.5) * spacing_; }

QPointF SKTGrid::constrainedPoint(const QPointF &p) const {
  if (!isUsable() || !constraining_)
    return p;
  return QPointF(snap(p.x()), snap(p.y()));
}

// Edges snap separately, so the size can change: at spacing 9, x 4 to 14 becomes 0 to 18. Needs a
// spacing above zero.
QRectF SKTGrid::alignedRect(const QRectF &r) const {
  const QPointF origin(snap(r.x()), snap(r.y()));
  const QPointF corner(snap(r.x() + r.width()), snap(r.y() + r.height()));
  return QRectF(origin, corner);
}

void SKTGrid::drawRect_inView(const QRectF &r, QPainter &painter) const {
  if (!isUsable() || !(alwaysShown_ || hidingTimer_))
    return;
  QPainterPath path;
  // From 10 to 30 at spacing 9, i runs from 2 to 3: lines at 18 and 27.
  for (double i = std::ceil(r.left() / spacing_); i <= std::floor(r.right() / spacing_); ++i) {
    path.moveTo(i * spacing_, r.top());
    path.lineTo(i * spacing_, r.bottom());
  }
  for (double j = std::ceil(r.top() / spacing_); j <= std::floor(r.bottom() / spacing_); ++j) {
    path.moveTo(r.left(), j * spacing_);
    path.lineTo(r.right(), j * spacing_);
  }
  painter.save();
  // Width 0 is a cosmetic pen, one pixel at any scale.
  painter.setPen(QPen(color_, 0));
  painter.drawPath(path);
  painter.restore();
}
