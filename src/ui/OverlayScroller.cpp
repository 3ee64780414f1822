/*
 * Replaces the scroll bar's painting with a plain track and knob, while the style still decides
 * where the knob lies and how long it is.
 */
#include "ui/OverlayScroller.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionSlider>

OverlayScroller::OverlayScroller(QWidget *parent) : QScrollBar(Qt::Vertical, parent) {
  setFixedWidth(scrollerWidth());
}

QSize OverlayScroller::sizeHint() const {
  return QSize(scrollerWidth(), QScrollBar::sizeHint().height());
}

QRect OverlayScroller::knobRect() const {
  QStyleOptionSlider opt;
  initStyleOption(&opt);
  return style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, this);
}

QRectF OverlayScroller::knobShapeRect() const {
  const QRect k = knobRect();
  return QRectF((k.width() - 7) / 2.0, k.y(), 7, k.height());
}

void OverlayScroller::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  // With an empty range there is nothing to scroll, so the track stays without a knob.
  if (maximum() <= minimum())
    return;
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath knob;
  // The radius is half the knob's width of 7, which makes its ends half circles.
  knob.addRoundedRect(knobShapeRect(), 3.5, 3.5);
  p.fillPath(knob, QColor(170, 170, 170));
}
