/*
 * Small widgets that draw themselves in flat colours and simple shapes. WhiteView asks
 * ColorManager for its colour at each paint, so an appearance notification only has to request a
 * repaint.
 */
#include "ui/PlainViews.h"

#include "platform/NotificationCenter.h"
#include "ui/ColorManager.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

WhiteView::WhiteView(QWidget *parent) : QWidget(parent) {
  platform::NotificationCenter::defaultCenter().addObserver(
      this, NSNotification::appAppearanceChanged(), [this](const platform::Notification &) {
        update(); // redrawn only when marked as needing it
      });
}

WhiteView::~WhiteView() {
  // The registered callback holds this view's pointer, so the registration must not outlive the
  // view.
  platform::NotificationCenter::defaultCenter().removeObserver(this);
}

QColor WhiteView::backgroundColour() const {
  return ColorManager::colorRecordingViewBackground();
}

void WhiteView::paintEvent(QPaintEvent *) {
  QPainter(this).fillRect(rect(), backgroundColour());
}

void OrangeView::paintEvent(QPaintEvent *event) {
  QPainter(this).fillRect(event->rect(), QColor(220, 81, 41));
}

QPainterPath GrayCornerButton::shape(const QRectF &b) {
  QPainterPath path;
  // y grows downward in a button, so the rounded corner is the top-right one.
  const double x = b.x(), y = b.y(), w = b.width(), h = b.height();
  path.moveTo(x, y);
  path.lineTo(x + w - 10, y);
  // Both control points sit on the corner, so the curve bends towards it: in a 100 x 30 button it
  // runs from (90, 0) to (100, 10).
  path.cubicTo(x + w, y, x + w, y, x + w, y + 10);
  path.lineTo(x + w, y + h);
  path.lineTo(x, y + h);
  path.closeSubpath();
  return path;
}

void GrayCornerButton::paintEvent(QPaintEvent *event) {
  QPushButton::paintEvent(event);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillPath(shape(QRectF(rect())), QColor(128, 128, 128));
}

int MyTitleView::titleBarHeight() const {
  const QWidget *w = window();
  const int frameHeight = w ? w->frameGeometry().height() - w->geometry().height() : 0;
  // A frame 628 high around a window 600 high gives 28. Without a frame the difference is 0 and
  // the style's own metric is used.
  return frameHeight > 0 ? frameHeight : style()->pixelMetric(QStyle::PM_TitleBarHeight);
}

void MyTitleView::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(rect()), 4, 4);
  p.setClipPath(clip);
  p.fillRect(QRect(0, 0, width(), titleBarHeight()), QColor(229, 103, 53));
}
