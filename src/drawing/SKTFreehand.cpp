/*
 * Builds a freehand stroke from drag points and keeps four things in step: the drawn path, the
 * point list used for hit testing and saving, the extremes of the points, and the bounds derived
 * from them. A stroke starts in startPath(), grows by one point per setEndPoint() call, and is
 * rebuilt the same way when read from a dictionary. Code that moves or copies a stroke has to
 * treat all four together. The pen and the eraser differ in their size, cursor and paint colour.
 */
#include "drawing/SKTFreehand.h"

#include "appcore/EditorState.h"
#include "drawing/DrawingTheme.h"

#include <QPainter>
#include <QPixmap>

namespace {
const QString kPoints = QStringLiteral("points");
} // namespace

// Resets the path, the point list and the extremes to a single point. The line width equals
// margin(): a pen of stroke width 5 with factor 3 draws 15 wide.
void SKTFreehandGraphic::startPath(const QPointF &point) {
  SKTBezierPath path;
  path.path.moveTo(point);
  path.path.lineTo(point);
  path.lineWidth = margin();
  path.capStyle = Qt::RoundCap;
  path.joinStyle = Qt::RoundJoin;
  graphicPathRef() = path;
  points_ = {point};
  minPoint_ = maxPoint_ = point;
}

// Once a path exists this changes only the rectangle; the points stay where they are.
// translateForCrop() is what moves a whole stroke.
void SKTFreehandGraphic::setBounds(const QRectF &bounds) {
  SKTGraphic::setBounds(bounds);
  // The stroke's path begins where the stroke is first placed, so that the
  // first drag point has a line to extend.
  if (!graphicPath())
    startPath(beginPoint());
}

// Not a plain calculation: it also updates the direction flags and widens the stored extremes.
// From a start at (10, 10) with margin 15, the point (30, 5) gives the extremes (10, 5) and (30,
// 10) and the rectangle (-5, -10, 50, 35).
QRectF SKTFreehandGraphic::boundsWithBeginPoint_endPoint(const QPointF &begin, const QPointF &q) {
  setFlags(q.x() > begin.x(), q.y() > begin.y());
  minPoint_ = QPointF(std::min(minPoint_.x(), q.x()), std::min(minPoint_.y(), q.y()));
  maxPoint_ = QPointF(std::max(maxPoint_.x(), q.x()), std::max(maxPoint_.y(), q.y()));
  const double m = margin();
  return QRectF(minPoint_.x() - m, minPoint_.y() - m, maxPoint_.x() - minPoint_.x() + 2 * m,
                maxPoint_.y() - minPoint_.y() + 2 * m);
}

void SKTFreehandGraphic::setEndPoint(const QPointF &q) {
  if (!graphicPath())
    startPath(beginPoint());
  graphicPathRef()->path.lineTo(q);
  points_.append(q);
  // Read before the mutation, which replaces the flags and the bounds.
  const QPointF begin = beginPoint();
  changeGeometry([&] { assignBounds(boundsWithBeginPoint_endPoint(begin, q)); });
}

// Hands out the stored path instead of building one; the base class's drawing stores the result
// back as the graphic's path, so the stroke survives a repaint.
std::optional<SKTBezierPath> SKTFreehandGraphic::bezierPathForDrawing(QPainter *) {
  if (!graphicPath())
    startPath(beginPoint());
  return graphicPath();
}

bool SKTFreehandGraphic::isContentsUnderPoint(const QPointF &point) const {
  if (points_.isEmpty())
    return false;
  // The margin is the painted line width, so half of it reaches the edge of the stroke; thin
  // strokes get at least the general hit tolerance.
  const double tolerance = std::max(hitTolerance(), margin() / 2);
  if (points_.size() == 1)
    return distanceToSegment(point, points_[0], points_[0]) <= tolerance;
  for (int i = 1; i < points_.size(); ++i)
    if (distanceToSegment(point, points_[i - 1], points_[i]) <= tolerance)
      return true;
  return false;
}

QVariantMap SKTFreehandGraphic::properties() const {
  QVariantMap map = SKTPointsGraphic::properties();
  // Flat x, y pairs: the points (1, 2) and (3, 4) are stored as 1, 2, 3, 4.
  QVariantList coordinates;
  coordinates.reserve(points_.size() * 2);
  for (const QPointF &p : points_)
    coordinates << p.x() << p.y();
  map.insert(kPoints, coordinates);
  return map;
}

// The list must not be empty. The loop calls boundsWithBeginPoint_endPoint() for its effect on the
// extremes, and the rectangle is assigned once at the end.
void SKTFreehandGraphic::rebuildFromPoints(const QList<QPointF> &points) {
  startPath(points.first());
  for (int i = 1; i < points.size(); ++i) {
    graphicPathRef()->path.lineTo(points[i]);
    points_.append(points[i]);
    boundsWithBeginPoint_endPoint(points.first(), points[i]);
  }
  const double m = margin();
  assignBounds(QRectF(minPoint_.x() - m, minPoint_.y() - m, maxPoint_.x() - minPoint_.x() + 2 * m,
                      maxPoint_.y() - minPoint_.y() + 2 * m));
}

void SKTFreehandGraphic::initWithProperties(const QVariantMap &map) {
  SKTPointsGraphic::initWithProperties(map);
  // Taken now, because rebuildFromPoints() overwrites the bounds and flags that the base class has
  // just read.
  const QPointF begin = beginPoint(), end = endPoint();
  QList<QPointF> points;
  const QVariant value = map.value(kPoints);
  if (value.typeId() == QMetaType::QVariantList) {
    const QVariantList list = value.toList();
    // One bad entry rejects the whole list: an odd count, a non-finite number, or a string, even
    // one that could be converted to a number.
    bool ok = list.size() % 2 == 0;
    for (int i = 0; ok && i + 1 < list.size(); i += 2) {
      const QVariant &x = list[i], &y = list[i + 1];
      ok = x.canConvert<double>() && y.canConvert<double>() && x.typeId() != QMetaType::QString &&
           y.typeId() != QMetaType::QString && std::isfinite(x.toDouble()) &&
           std::isfinite(y.toDouble());
      if (ok)
        points.append(QPointF(x.toDouble(), y.toDouble()));
    }
    if (!ok)
      points.clear();
  }
  // Without usable points the stroke becomes a straight line between the two stored ends.
  if (points.isEmpty())
    points = {begin, end};
  rebuildFromPoints(points);
  // Keep the direction the dictionary gave.
  setFlags(end.x() > begin.x() || (end.x() == begin.x() && pointsRight()),
           end.y() > begin.y() || (end.y() == begin.y() && pointsDown()));
}

void SKTFreehandGraphic::copyFieldsTo(SKTGraphic &other) const {
  SKTPointsGraphic::copyFieldsTo(other);
  // The cast relies on `other` being of the same class, which copy() ensures by creating it from
  // className().
  auto &stroke = static_cast<SKTFreehandGraphic &>(other);
  stroke.points_ = points_;
  stroke.minPoint_ = minPoint_;
  stroke.maxPoint_ = maxPoint_;
  stroke.graphicPathRef() = graphicPath();
}

// Path, points, extremes and bounds take the same offset; leaving one out would separate what is
// drawn from what is hit or saved.
void SKTFreehandGraphic::translateForCrop(double dx, double dy) {
  if (graphicPath())
    graphicPathRef()->path.translate(dx, dy);
  for (QPointF &p : points_)
    p += QPointF(dx, dy);
  minPoint_ += QPointF(dx, dy);
  maxPoint_ += QPointF(dx, dy);
  const QRectF moved = bounds().translated(dx, dy);
  changeGeometry([&] { assignBounds(moved); });
}

namespace {
QCursor shapeCursor(double side, bool round) {
  // At least 2 pixels, so a size of 0 still gives a visible cursor. The pixmap has a 1 pixel
  // border for the outline: side 20 makes it 22 wide with the hot spot at 11.
  const int s = std::max(2, int(std::ceil(side)));
  QPixmap pixmap(s + 2, s + 2);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::black, 0.5));
  painter.setBrush(Qt::white);
  const QRectF r(1, 1, s, s);
  if (round)
    painter.drawEllipse(r);
  else
    painter.drawRect(r);
  painter.end();
  return QCursor(pixmap, pixmap.width() / 2, pixmap.height() / 2);
}
} // namespace

QCursor SKTHandLine::creationCursor() {
  return shapeCursor(4 * double(EditorState::shared().strokeWidth), true);
}

QCursor SKTEraser::creationCursor() {
  return shapeCursor(6 * double(EditorState::shared().eraserSize), false);
}

// The base class strokes with this colour, so the graphic's own stroke colour has no effect on
// what an eraser paints.
QColor SKTEraser::drawingStrokeColor() const {
  return drawing::DrawingTheme::canvasBackgroundGray();
}
