#pragma once

#include "drawing/SKTGraphic.h"

#include <QPolygonF>

// Common ground of the graphics defined by a begin and an end point (line,
// arrows, freehand strokes): the bounds plus two direction flags give the
// points; handles 1 (begin) and 2 (end); "beginPoint" and "endPoint" in the
// property dictionary and in the undo keys. Not a graphic class of its own.
class SKTPointsGraphic : public SKTGraphic {
  Q_OBJECT
public:
  QPointF beginPoint() const;
  QPointF endPoint() const;
  virtual void setBeginPoint(const QPointF &point);
  virtual void setEndPoint(const QPointF &point);
  bool pointsRight() const { return pointsRight_; }
  bool pointsDown() const { return pointsDown_; }

  static QRectF boundsWithBeginPoint_endPoint_pointsRight_down(const QPointF &begin,
                                                               const QPointF &end,
                                                               bool *pointsRight, bool *pointsDown);
  // Distance from p to the segment a-b.
  static double distanceToSegment(const QPointF &p, const QPointF &a, const QPointF &b);

  QVariantMap properties() const override;
  void initWithProperties(const QVariantMap &properties) override;
  QPointF handlePoint(int handle) const override;
  int handleUnderPoint(const QPointF &point) const override;
  int resizeByMovingHandle_toPoint(int handle, const QPointF &point) override;
  void drawHandlesInView(QPainter &painter) override;
  // Hit within strokeWidth / 2 + 2 of the segment, measured square to it,
  // so horizontal and vertical lines can be hit too.
  bool isContentsUnderPoint(const QPointF &point) const override;
  bool canMakeNaturalSize() const override { return false; }
  void setColor(const QColor &color) override;
  QVariant valueForKey(const QString &key) const override;
  void setValueForKey(const QString &key, const QVariant &value) override;
  QSet<QString> keysForValuesToObserveForUndo() const override;
  static QString presentablePropertyNameForKey(const QString &key);

protected:
  QStringList keysAffectedByGeometry() const override;
  void copyFieldsTo(SKTGraphic &other) const override;
  void setFlags(bool right, bool down) {
    pointsRight_ = right;
    pointsDown_ = down;
  }
  double hitTolerance() const { return strokeWidth() / 2 + 2; }

private:
  bool pointsRight_ = false;
  bool pointsDown_ = false;
};

class SKTLine : public SKTPointsGraphic {
  Q_OBJECT
public:
  std::optional<SKTBezierPath> bezierPathForDrawing(QPainter *context = nullptr) override;
  bool isDrawingFill() const override { return false; }
  bool isDrawingStroke() const override { return true; }
};

// An arrow: a thin wedge from the begin point to a barbed tip at the end
// point, filled and stroked in the stroke colour. Not a graphic class of
// its own; SKTArrow and SKTArrowCaption are.
class SKTArrowShape : public SKTPointsGraphic {
  Q_OBJECT
public:
  static QPolygonF arrowPolygon(const QPointF &begin, const QPointF &end);
  static SKTBezierPath bezierPathWithArrowFromPoint_toPoint_tailWidth_headWidth_headLength(
      const QPointF &begin, const QPointF &end, double tailWidth, double headWidth,
      double headLength);
  std::optional<SKTBezierPath> bezierPathForDrawing(QPainter *context = nullptr) override;
  // Filled and stroked in the one stroke colour: when that colour is opaque
  // the two make one shape, drawn in one fill from an outline kept until
  // the arrow's points or width change (stroking the thin wedge each time
  // is the slow part of drawing it).
  void drawContentsInView_isBeingCreateOrEdited(QPainter &painter, bool beingEdited) override;
  QRectF drawingBounds() const override;
  bool isDrawingFill() const override { return true; }
  bool isDrawingStroke() const override { return true; }
  bool canSetDrawingFill() const override { return false; }
  bool canSetDrawingStroke() const override { return false; }
  bool isHitAlongPath() const override { return true; }

protected:
  QColor drawingFillColor() const override { return strokeColor(); }

private:
  struct Outline {
    QPointF begin, end;
    double width = -1;
    QPainterPath path; // empty when the two could not be joined
  };
  Outline outline_;
};

class SKTArrow : public SKTArrowShape {
  Q_OBJECT
};

// An arrow after which the canvas starts a caption text.
class SKTArrowCaption : public SKTArrowShape {
  Q_OBJECT
public:
  bool startsCaption() const override { return true; }
};
