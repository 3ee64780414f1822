/*
 * Moves and paints the overlay's shapes from one piece of shared state, frame_, a rectangle in the
 * parent's coordinates from which the widget geometry is derived. A press stores the pointer
 * position, and each later move shifts frame_ by the step since the last one through the virtual
 * setShapeFrame, so plain and rotated shapes share the drag code. Rotated shapes turn frame_ about
 * a pivot, and their geometry, painting and point mapping must agree on that pivot. Hover events
 * run the subclass hook first, then post a notification carrying the widget.
 */
#include "drawing/overlay/OverlayShapes.h"

#include "platform/NotificationCenter.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace DrawingOverlay {

namespace {
const QColor kSelectionColor(236, 43, 94);

void postHover(const char *name, QWidget *view) {
  QVariantMap info;
  // The widget is stored as a QObject pointer because the editor's observer reads it back as one
  // and then casts it to QWidget.
  info.insert(QString::fromLatin1(DrawingNotifications::SelectedViewKey),
              QVariant::fromValue<QObject *>(view));
  platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(name), nullptr, info);
}
} // namespace

// ---------------------------------------------------------------------------
// ShapeView

ShapeView::ShapeView(QWidget *parent) : QWidget(parent) {
  // With tracking on, moves also arrive while no button is down; mouseMoveEvent drops those by
  // testing iMouseDown.
  setMouseTracking(true);
  setGeometry(0, 0, 0, 0); // sized by the surface while dragging
}

void ShapeView::setShapeFrame(const QRectF &frame) {
  frame_ = frame;
  // Only the widget geometry is rounded. frame_ keeps its fractions, so a frame at x 10.4 dragged
  // by 3 is at 13.4 while the widget sits at 13.
  setGeometry(frame.toRect());
}

void ShapeView::enterEvent(QEnterEvent *) {
  hoverEntered();
  postHover(DrawingNotifications::ViewSelected, selectedView());
  setCursor(Qt::ClosedHandCursor);
}

void ShapeView::leaveEvent(QEvent *) {
  hoverExited();
  postHover(DrawingNotifications::ViewUnselected, selectedView());
  setCursor(Qt::ArrowCursor);
}

void ShapeView::mousePressEvent(QMouseEvent *event) {
  if (event->button() != Qt::LeftButton)
    return;
  iMouseDown = true;
  // The pointer is measured in the parent because the widget moves under it. Pressed at local 10
  // in a widget at x 100, it is at 110; five pixels on, it is at 115 and the step is 5. Local
  // positions would jump back after each move.
  originPoint =
      parentWidget() ? QPointF(mapToParent(event->position().toPoint())) : event->globalPosition();
  dragStarted();
}

void ShapeView::mouseMoveEvent(QMouseEvent *event) {
  if (!iMouseDown)
    return;
  setCursor(Qt::ClosedHandCursor);
  const QPointF now =
      parentWidget() ? QPointF(mapToParent(event->position().toPoint())) : event->globalPosition();
  const QPointF delta = now - originPoint;
  setShapeFrame(frame_.translated(delta));
  // The reference point follows the pointer, so delta is one step and not the whole drag; leaving
  // it at the press point would add earlier steps again.
  originPoint = now;
}

void ShapeView::mouseReleaseEvent(QMouseEvent *) {
  iMouseDown = false;
}

// ---------------------------------------------------------------------------
// Rectangle

Rectangle::Rectangle(const QColor &borderColor, double borderWidth, QWidget *parent)
    : ShapeView(parent), iBorderColor(borderColor), iWidth(borderWidth) {
  iSelectionView = new QWidget(this);
  // The tint covers the whole shape, so without this attribute it would take the hover and press
  // events the shape needs.
  iSelectionView->setAttribute(Qt::WA_TransparentForMouseEvents);
  iSelectionView->setGeometry(0, 0, 0, 0);
  QPalette palette = iSelectionView->palette();
  QColor translucent = kSelectionColor;
  translucent.setAlphaF(0.3);
  palette.setColor(QPalette::Window, translucent);
  iSelectionView->setPalette(palette);
  iSelectionView->setAutoFillBackground(true);
  iSelectionView->hide();
}

// iSelectionView stays null here, which is why the resize and hover handlers test it first.
Rectangle::Rectangle(const QColor &borderColor, double borderWidth, const QColor &backgroundColor,
                     QWidget *parent)
    : ShapeView(parent), iBorderColor(borderColor), iWidth(borderWidth),
      iBackgroundColor(backgroundColor) {}

void Rectangle::paintEvent(QPaintEvent *) {
  if (iMouseDown)
    return; // nothing while the mouse is down on it
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // A stroke is centred on its path, so the rectangle shrinks by half the border. With a width of
  // 4 in a 100 by 50 widget the path is 96 by 46 at (2, 2), and the border just reaches the edge.
  const QRectF r = QRectF(rect()).adjusted(iWidth / 2, iWidth / 2, -iWidth / 2, -iWidth / 2);
  painter.setPen(QPen(iBorderColor, iWidth));
  painter.setBrush(iBackgroundColor.isValid() ? QBrush(iBackgroundColor) : QBrush(Qt::NoBrush));
  if (cornerRadius > 0)
    painter.drawRoundedRect(r, cornerRadius, cornerRadius);
  else
    painter.drawRect(r);
}

void Rectangle::resizeEvent(QResizeEvent *) {
  if (iSelectionView)
    iSelectionView->setGeometry(rect());
}

void Rectangle::hoverEntered() {
  if (iSelectionView && iActivated)
    iSelectionView->show();
}

void Rectangle::hoverExited() {
  if (iSelectionView && iActivated)
    iSelectionView->hide();
}

// ---------------------------------------------------------------------------
// Rotated shapes

void RotatedShape::setShapeFrame(const QRectF &frame) {
  frame_ = frame;
  updateGeometryFromFrame();
}

void RotatedShape::setLayerTransform(const QTransform &transform) {
  transform_ = transform;
  updateGeometryFromFrame();
}

// The frame turns about the middle of its leading edge: the press point.
QPointF RotatedShape::mapFromFrame(const QPointF &local) const {
  // Example: a 100 by 6 frame at (10, 20) turned by 90 degrees has its pivot at (0, 3). Local
  // (100, 3) becomes (100, 0) from the pivot, turns to (0, 100) and lands at (10, 123).
  const QPointF pivot(0, frame_.height() / 2);
  return frame_.topLeft() + pivot + transform_.map(local - pivot);
}

void RotatedShape::updateGeometryFromFrame() {
  const QPointF pivot(0, frame_.height() / 2);
  const QRectF local(-pivot, frame_.size());
  const QRectF turned = transform_.mapRect(local).translated(frame_.topLeft() + pivot);
  // The box is rounded outwards and grown by a pixel so that antialiased edges are not clipped.
  setGeometry(turned.toAlignedRect().adjusted(-1, -1, 1, 1));
  // Two transforms can give the same bounding box, and then setGeometry alone would not repaint
  // the shape.
  update();
}

void RotatedShape::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPointF pivot(0, frame_.height() / 2);
  // These steps must match mapFromFrame: go to the pivot, relative to the widget's own corner,
  // turn there, then step back to the frame's corner. The transform is combined, since replacing
  // it would lose the first translation.
  painter.translate(frame_.topLeft() + pivot - QPointF(pos()));
  painter.setTransform(transform_, true);
  painter.translate(-pivot);
  paintFrame(painter);
}

void RotatedShape::dragStarted() {
  savedTransform_ = transform_;
}

// ---------------------------------------------------------------------------
// Line and arrow

Line::Line(const QColor &borderColor, QWidget *parent)
    : RotatedShape(parent), iBorderColor(borderColor) {}

void Line::paintFrame(QPainter &painter) {
  // The line is its frame filled in, so the frame's height is the line's thickness.
  painter.fillRect(QRectF(QPointF(0, 0), frame_.size()), iBorderColor);
}

Arrow::Arrow(const QColor &borderColor, double borderWidth, QWidget *parent)
    : RotatedShape(parent), iBorderColor(borderColor), iWidth(borderWidth) {}

QList<QPointF> Arrow::arrowOutlinePoints(double length, double headWidth, double headLength) {
  const float L = float(length);
  const double h = headLength, W = headWidth;
  // For length 100 and a 16 by 14 head, the tail runs from x 1 to 84 between y 6 and 10, and the
  // head spans y 1 to 15 with its tip at (99, 8). The one-unit inset leaves room for half of the 2
  // wide pen in paintFrame.
  return {{1, 10},        {L - h - 2, 10}, {L - h - 2, W - 1}, {L - 1, W / 2}, {L - h - 2, 1},
          {L - h - 2, 6}, {1, 6}};
}

QPainterPath Arrow::bezierPathWithArrowFromPoint_toPoint_tailWidth_headWidth_headLength(
    const QPointF &from, const QPointF &to, double, double headWidth, double headLength) {
  const float length = std::hypot(float(to.x() - from.x()), float(to.y() - from.y()));
  QPainterPath path;
  const QList<QPointF> points = arrowOutlinePoints(length, headWidth, headLength);
  path.moveTo(points.first());
  for (int i = 1; i < points.size(); ++i)
    path.lineTo(points[i]);
  path.closeSubpath();
  return path;
}

void Arrow::paintFrame(QPainter &painter) {
  // The arrow runs along the frame's length, so that its tip ends where the
  // drag ended (the frame's diagonal would overshoot it).
  const QPainterPath outline = bezierPathWithArrowFromPoint_toPoint_tailWidth_headWidth_headLength(
      QPointF(0, 0), QPointF(frame_.width(), 0), 6, 16, 14);
  QPen pen(iBorderColor, 2);
  pen.setJoinStyle(Qt::RoundJoin);
  painter.setPen(pen);
  painter.setBrush(iBorderColor);
  painter.drawPath(outline);
}

} // namespace DrawingOverlay
