/*
 * Builds the outline of each graphic whose shape follows its bounds, afresh from the current
 * bounds on each call, and stores it with setGraphicPath. The highlighter and the crop frame also
 * paint at that moment if they are given a painter. The magnifier and the watermark limit the
 * rectangle in setBounds before handing it to the base class, so their outlines already reflect
 * those limits.
 */
#include "drawing/SKTShapes.h"

#include "drawing/CallerThreadPainting.h"
#include "drawing/DrawingTheme.h"
#include "drawing/WatermarkManager.h"

#include <QPainter>

namespace {
SKTBezierPath rectPath(const QRectF &r, double lineWidth) {
  SKTBezierPath p;
  p.path.addRect(r);
  p.lineWidth = lineWidth;
  return p;
}
SKTBezierPath ovalPath(const QRectF &r, double lineWidth) {
  SKTBezierPath p;
  p.path.addEllipse(r);
  p.lineWidth = lineWidth;
  return p;
}
// Tests the ellipse itself, so the corners of the bounds miss: in a 100 by 100 box the point 5,5
// is about 64 from the centre, beyond the radius of 50.
bool inOval(const QRectF &r, const QPointF &point) {
  QPainterPath path;
  path.addEllipse(r);
  return path.contains(point);
}
} // namespace

std::optional<SKTBezierPath> SKTRectangle::bezierPathForDrawing(QPainter *) {
  setGraphicPath(rectPath(bounds(), strokeWidth()));
  return graphicPath();
}

std::optional<SKTBezierPath> SKTCircle::bezierPathForDrawing(QPainter *) {
  setGraphicPath(ovalPath(bounds(), strokeWidth()));
  return graphicPath();
}

bool SKTCircle::isContentsUnderPoint(const QPointF &point) const {
  return inOval(bounds(), point);
}

std::optional<SKTBezierPath> SKTHightlighter::bezierPathForDrawing(QPainter *context) {
  SKTBezierPath path = rectPath(bounds(), 1);
  // Without a painter the call only refreshes the stored path.
  if (context)
    drawing::fillRectOnCaller(*context, bounds(), drawing::DrawingTheme::highlighter());
  setGraphicPath(path);
  return path;
}

std::optional<SKTBezierPath> SKTCropView::bezierPathForDrawing(QPainter *context) {
  SKTBezierPath path = rectPath(bounds(), 2);
  if (context) {
    context->save();
    QPen pen(frameColor(), 2, Qt::CustomDashLine, Qt::FlatCap);
    // Dashes and gaps come out 5 units long, 2.5 times the pen width of 2; a new width needs a new
    // divisor.
    pen.setDashPattern({5.0 / 2, 5.0 / 2}); // pattern lengths are in line widths
    pen.setDashOffset(0);
    context->setPen(pen);
    context->setBrush(Qt::NoBrush);
    context->drawPath(path.path);
    context->restore();
  }
  setGraphicPath(path);
  return path;
}

void SKTMagnifier::setBounds(const QRectF &r) {
  // Only the width counts: 30 by 500 becomes 100 by 100, and 3000 by 10 becomes 2000 by 2000.
  const double side = std::min(MaximumSide, std::max(r.width(), MinimumSide));
  SKTGraphic::setBounds(QRectF(r.x(), r.y(), side, side));
}

std::optional<SKTBezierPath> SKTMagnifier::bezierPathForDrawing(QPainter *) {
  setGraphicPath(ovalPath(bounds(), strokeWidth()));
  return graphicPath();
}

bool SKTMagnifier::isContentsUnderPoint(const QPointF &point) const {
  return inOval(bounds(), point);
}

std::optional<SKTBezierPath> SKTPixelate::bezierPathForDrawing(QPainter *) {
  setGraphicPath(rectPath(bounds(), 1));
  return graphicPath();
}

bool SKTPixelate::isContentsUnderPoint(const QPointF &point) const {
  return rectPath(bounds(), 1).path.contains(point);
}

void SKTWatermark::setWatermarkUrl(const QString &reference) {
  SKTGraphic::setWatermarkUrl(reference);
  // Forces the next setBounds to measure the image again, even if the same reference was set; the
  // present bounds stay as they are.
  cachedReference_.clear();
}

void SKTWatermark::setBounds(const QRectF &r) {
  // An all-zero rectangle passes through unchanged; the limits below would turn it into 150 by
  // 150.
  if (r == QRectF(0, 0, 0, 0)) {
    SKTGraphic::setBounds(r);
    return;
  }
  if (cachedReference_.isEmpty() || cachedReference_ != getWatermarkUrl()) {
    const QImage image = WatermarkManager::shared().getWaterMarkImageWithPath(getWatermarkUrl());
    cachedImageSize_ = image.isNull() ? QSizeF() : QSizeF(image.size());
    // Remembered even when no image was found, so a failed non-empty reference is not looked up
    // again until it is set anew.
    cachedReference_ = getWatermarkUrl();
  }
  // With no image size there is no ratio to follow, and the division below would be by zero.
  if (cachedImageSize_.isEmpty()) {
    SKTGraphic::setBounds(r);
    return;
  }
  const double x = std::max(r.x(), 0.0);
  const double y = std::max(r.y(), 0.0);
  const double w = std::min(MaximumWidth, std::max(r.width(), MinimumWidth));
  // The height passed in is ignored. For a 400 by 100 image a width of 1000 gives 250, while a
  // width of 300 gives 75, raised to 150 at the cost of the proportions.
  const double h =
      std::max(MinimumHeight, w * cachedImageSize_.height() / cachedImageSize_.width());
  SKTGraphic::setBounds(QRectF(x, y, w, h));
}

std::optional<SKTBezierPath> SKTWatermark::bezierPathForDrawing(QPainter *) {
  setGraphicPath(rectPath(bounds(), 1));
  return graphicPath();
}
