/*
 * Derives a graphic's begin and end points from its bounds and two direction flags, and builds
 * lines and arrows between them. The point setters, and loading from a dictionary, turn a pair of
 * points into bounds and flags together, since neither is enough alone. Handles, hit tests, undo
 * keys and paths all work from the derived points. Opaque arrows also keep a joined outline
 * between draws, rebuilt when a point or the width differs.
 */
#include "drawing/SKTPointsGraphic.h"

#include "drawing/DrawingStrings.h"
#include "drawing/SKTGraphicProperties.h"

#include <QLineF>
#include <QPainter>
#include <QPainterPathStroker>

#include <cmath>

using namespace SKTGraphicProperties;

namespace {
const QString kBegin = QStringLiteral("beginPoint");
const QString kEnd = QStringLiteral("endPoint");
} // namespace

// With bounds at (10, 20) sized 30 by 40, pointing right but not down, the line begins at (10, 60)
// and ends at (40, 20).
QPointF SKTPointsGraphic::beginPoint() const {
  const QRectF b = bounds();
  return {pointsRight_ ? b.x() : b.x() + b.width(), pointsDown_ ? b.y() : b.y() + b.height()};
}

QPointF SKTPointsGraphic::endPoint() const {
  const QRectF b = bounds();
  return {pointsRight_ ? b.x() + b.width() : b.x(), pointsDown_ ? b.y() + b.height() : b.y()};
}

// From (40, 20) to (10, 60) gives the rectangle (10, 20, 30, 40), right false, down true. Equal
// coordinates give false, which loses nothing: that side is then zero long and both flag values
// yield the same point. Either flag pointer may be null.
QRectF SKTPointsGraphic::boundsWithBeginPoint_endPoint_pointsRight_down(const QPointF &b,
                                                                        const QPointF &e,
                                                                        bool *right, bool *down) {
  if (right)
    *right = b.x() < e.x();
  if (down)
    *down = b.y() < e.y();
  return QRectF(std::min(b.x(), e.x()), std::min(b.y(), e.y()), std::abs(e.x() - b.x()),
                std::abs(e.y() - b.y()));
}

void SKTPointsGraphic::setBeginPoint(const QPointF &point) {
  // Read before the change, because the end point is derived from the very bounds and flags about
  // to be overwritten. Moving the begin point past it flips a flag and leaves the end in place.
  const QPointF end = endPoint();
  changeGeometry([&] {
    assignBounds(
        boundsWithBeginPoint_endPoint_pointsRight_down(point, end, &pointsRight_, &pointsDown_));
  });
}

void SKTPointsGraphic::setEndPoint(const QPointF &point) {
  const QPointF begin = beginPoint();
  changeGeometry([&] {
    assignBounds(
        boundsWithBeginPoint_endPoint_pointsRight_down(begin, point, &pointsRight_, &pointsDown_));
  });
}

// For the segment (0, 0) to (10, 0), the point (3, 4) has t 0.3 and distance 4; for (13, 4), t is
// clamped from 1.3 to 1, and the distance to the end is 5.
double SKTPointsGraphic::distanceToSegment(const QPointF &p, const QPointF &a, const QPointF &b) {
  const double dx = b.x() - a.x(), dy = b.y() - a.y();
  const double lengthSquared = dx * dx + dy * dy;
  // Stays 0 when both ends coincide, which avoids dividing by zero and measures the distance to
  // that one point.
  double t = 0;
  if (lengthSquared > 0)
    t = std::clamp(((p.x() - a.x()) * dx + (p.y() - a.y()) * dy) / lengthSquared, 0.0, 1.0);
  return std::hypot(p.x() - (a.x() + t * dx), p.y() - (a.y() + t * dy));
}

// Bounds give way to the two points, which also carry the direction.
QVariantMap SKTPointsGraphic::properties() const {
  QVariantMap map = SKTGraphic::properties();
  map.remove(QStringLiteral("bounds"));
  map.insert(kBegin, stringFromPoint(beginPoint()));
  map.insert(kEnd, stringFromPoint(endPoint()));
  return map;
}

void SKTPointsGraphic::initWithProperties(const QVariantMap &map) {
  SKTGraphic::initWithProperties(map);
  // A point that is missing, not a string or unreadable becomes (0, 0), so loading does not fail.
  auto pointIn = [&](const QString &key) {
    const QVariant v = map.value(key);
    if (v.typeId() == QMetaType::QString)
      if (const auto p = pointFromString(v.toString()))
        return *p;
    return QPointF(0, 0);
  };
  assignBounds(boundsWithBeginPoint_endPoint_pointsRight_down(pointIn(kBegin), pointIn(kEnd),
                                                              &pointsRight_, &pointsDown_));
}

// `other` must be an SKTPointsGraphic: the cast is not checked at run time.
void SKTPointsGraphic::copyFieldsTo(SKTGraphic &other) const {
  SKTGraphic::copyFieldsTo(other);
  static_cast<SKTPointsGraphic &>(other).setFlags(pointsRight_, pointsDown_);
}

QPointF SKTPointsGraphic::handlePoint(int handle) const {
  if (handle == SKTBeginPointHandle)
    return beginPoint();
  if (handle == SKTEndPointHandle)
    return endPoint();
  return {};
}

// The begin handle wins where the two overlap.
int SKTPointsGraphic::handleUnderPoint(const QPointF &point) const {
  if (isHandleAtPoint_underPoint(beginPoint(), point))
    return SKTBeginPointHandle;
  if (isHandleAtPoint_underPoint(endPoint(), point))
    return SKTEndPointHandle;
  return SKTGraphicNoHandle;
}

// The handle comes back unchanged even when dragged past the other point, since the flags take up
// the flip. Other handles move nothing.
int SKTPointsGraphic::resizeByMovingHandle_toPoint(int handle, const QPointF &point) {
  if (handle == SKTBeginPointHandle)
    setBeginPoint(point);
  else if (handle == SKTEndPointHandle)
    setEndPoint(point);
  return handle;
}

void SKTPointsGraphic::drawHandlesInView(QPainter &painter) {
  drawHandleInView_atPoint(painter, beginPoint());
  drawHandleInView_atPoint(painter, endPoint());
}

bool SKTPointsGraphic::isContentsUnderPoint(const QPointF &point) const {
  return distanceToSegment(point, beginPoint(), endPoint()) <= hitTolerance();
}

// An invalid colour is passed on as an empty QVariant, not as a variant holding a colour.
void SKTPointsGraphic::setColor(const QColor &color) {
  setValueForKey(QStringLiteral("strokeColor"), color.isValid() ? QVariant(color) : QVariant());
}

QVariant SKTPointsGraphic::valueForKey(const QString &key) const {
  if (key == kBegin)
    return beginPoint();
  if (key == kEnd)
    return endPoint();
  return SKTGraphic::valueForKey(key);
}

// The points go through the virtual setters, so a subclass's override applies here too. A value
// that does not convert to a point counts as (0, 0).
void SKTPointsGraphic::setValueForKey(const QString &key, const QVariant &value) {
  if (key == kBegin)
    setBeginPoint(value.toPointF());
  else if (key == kEnd)
    setEndPoint(value.toPointF());
  else
    SKTGraphic::setValueForKey(key, value);
}

// Undo follows the points in place of the bounds, because setting them back restores the direction
// flags as well.
QSet<QString> SKTPointsGraphic::keysForValuesToObserveForUndo() const {
  QSet<QString> keys = SKTGraphic::keysForValuesToObserveForUndo();
  keys.remove(QStringLiteral("bounds"));
  keys << kBegin << kEnd;
  return keys;
}

QString SKTPointsGraphic::presentablePropertyNameForKey(const QString &key) {
  if (key == kBegin)
    return drawing::localizedString(QStringLiteral("UndoStrings"), QStringLiteral("Beginpoint"));
  if (key == kEnd)
    return drawing::localizedString(QStringLiteral("UndoStrings"), QStringLiteral("Endpoint"));
  return SKTGraphic::presentablePropertyNameForKey(key);
}

// Moving either point changes the bounds, and changing the bounds moves the points, so the three
// are named together.
QStringList SKTPointsGraphic::keysAffectedByGeometry() const {
  return {QStringLiteral("bounds"), kBegin, kEnd};
}

// ---- Line ----

std::optional<SKTBezierPath> SKTLine::bezierPathForDrawing(QPainter *) {
  SKTBezierPath path;
  path.path.moveTo(beginPoint());
  path.path.lineTo(endPoint());
  path.lineWidth = strokeWidth();
  setGraphicPath(path);
  return path;
}

// ---- Arrows ----

QPolygonF SKTArrowShape::arrowPolygon(const QPointF &b, const QPointF &e) {
  // Outline of an arrow lying along the diagonal from (0, 0) to (1, 1); the corners near (0.95,
  // 0.97) and (0.97, 0.95) are the barbs.
  static const double unit[][2] = {{0, 0}, {0.965, 0.97}, {0.95, 0.97},
                                   {1, 1}, {0.97, 0.95},  {0.97, 0.965}};
  // The matrix turns and scales that diagonal onto the line from b to e. For (0, 0) to (100, 0),
  // m11, m22 and m21 are 50 and m12 is -50: (1, 1) lands on (100, 0) and the barbs on (96, 1) and
  // (96, -1). The head thus grows with the arrow's length.
  const double dx = e.x() - b.x(), dy = e.y() - b.y();
  const double m11 = (dx + dy) / 2, m22 = (dx + dy) / 2;
  const double m12 = (dy - dx) / 2, m21 = (dx - dy) / 2;
  QPolygonF polygon;
  for (const auto &uv : unit)
    polygon << QPointF(m11 * uv[0] + m21 * uv[1] + b.x(), m12 * uv[0] + m22 * uv[1] + b.y());
  return polygon;
}

SKTBezierPath SKTArrowShape::bezierPathWithArrowFromPoint_toPoint_tailWidth_headWidth_headLength(
    const QPointF &begin, const QPointF &end, double, double, double) {
  SKTBezierPath path;
  path.path.addPolygon(arrowPolygon(begin, end));
  path.path.closeSubpath();
  return path;
}

std::optional<SKTBezierPath> SKTArrowShape::bezierPathForDrawing(QPainter *) {
  SKTBezierPath path = bezierPathWithArrowFromPoint_toPoint_tailWidth_headWidth_headLength(
      beginPoint(), endPoint(), 6, 14, 25);
  path.lineWidth = strokeWidth();
  setGraphicPath(path);
  return path;
}

void SKTArrowShape::drawContentsInView_isBeingCreateOrEdited(QPainter &painter, bool beingEdited) {
  const QColor color = strokeColor();
  if (color.alpha() != 255) {
    // See-through: the stroke shows darker over the fill, as drawn apart.
    SKTGraphic::drawContentsInView_isBeingCreateOrEdited(painter, beingEdited);
    return;
  }
  const std::optional<SKTBezierPath> path = bezierPathForDrawing(&painter);
  if (!path)
    return;
  // Colour is left out of the comparison because it does not alter the outline's shape. A new
  // Outline has width -1, which no ordinary stroke width equals, so the first draw builds it.
  if (outline_.width != path->lineWidth || outline_.begin != beginPoint() ||
      outline_.end != endPoint()) {
    QPainterPathStroker stroker(path->pen(color));
    outline_ = {beginPoint(), endPoint(), path->lineWidth,
                stroker.createStroke(path->path).united(path->path)};
  }
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  if (!outline_.path.isEmpty()) {
    painter.fillPath(outline_.path, color);
  } else {
    // With no joined outline, fill and stroke are painted one after the other; in one opaque
    // colour the overlap does not show.
    painter.fillPath(path->path, color);
    painter.strokePath(path->path, path->pen(color));
  }
  painter.restore();
}

QRectF SKTArrowShape::drawingBounds() const {
  // The margin is at least 10 on each side: a stroke width of 4 gives max(2, 3) + 7 = 10, and 20
  // gives 17. A level arrow, whose bounds have no height, still gets a rectangle 21 high.
  double d = isDrawingStroke() ? std::max(strokeWidth() / 2, 3.0) : 3.0;
  d += 7;
  QRectF r = bounds().adjusted(-d, -d, d, d);
  r.setWidth(r.width() + 1);
  r.setHeight(r.height() + 1);
  return r;
}
