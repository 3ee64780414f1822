#pragma once

#include "drawing/SKTPointsGraphic.h"

// A freehand stroke: every point of the creation drag is appended to one
// path with round caps and joins. The bounds hold the stroke's points with
// a margin; begin and end follow the two-point model. Not a graphic class
// of its own: SKTHandLine (pen) and SKTEraser are.
class SKTFreehandGraphic : public SKTPointsGraphic {
  Q_OBJECT
public:
  // The points of the stroke in order, the first one included.
  QList<QPointF> points() const { return points_; }
  QPointF minPoint() const { return minPoint_; }
  QPointF maxPoint() const { return maxPoint_; }

  // Pen: the stroke width; eraser: the eraser size.
  virtual double sizeValue() const = 0;
  virtual double sizeFactor() const = 0; // line width and margin per size
  double margin() const { return sizeFactor() * sizeValue(); }

  void setBounds(const QRectF &bounds) override;
  void setBeginPoint(const QPointF &) override {}
  void setEndPoint(const QPointF &point) override;
  QRectF boundsWithBeginPoint_endPoint(const QPointF &begin, const QPointF &point);
  std::optional<SKTBezierPath> bezierPathForDrawing(QPainter *context = nullptr) override;
  bool isContentsUnderPoint(const QPointF &point) const override;
  void drawHandlesInView(QPainter &) override {}
  bool isDrawingFill() const override { return false; }
  bool canSetDrawingFill() const override { return false; }
  bool isFreehand() const override { return true; }
  QVariantMap properties() const override;
  void initWithProperties(const QVariantMap &properties) override;
  void translateForCrop(double dx, double dy) override;

protected:
  void copyFieldsTo(SKTGraphic &other) const override;

private:
  void startPath(const QPointF &point);
  void rebuildFromPoints(const QList<QPointF> &points);
  QList<QPointF> points_;
  QPointF minPoint_;
  QPointF maxPoint_;
};

class SKTHandLine : public SKTFreehandGraphic {
  Q_OBJECT
public:
  double sizeValue() const override { return strokeWidth(); }
  double sizeFactor() const override { return 3; }
  static QCursor creationCursor();
};

// Paints the canvas's empty grey over the capture.
class SKTEraser : public SKTFreehandGraphic {
  Q_OBJECT
public:
  double sizeValue() const override { return eraserSize(); }
  double sizeFactor() const override { return 5; }
  static QCursor creationCursor();

protected:
  QColor drawingStrokeColor() const override;
};
