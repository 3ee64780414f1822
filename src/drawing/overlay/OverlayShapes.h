#pragma once

#include "drawing/DrawingNotifications.h"

#include <QColor>
#include <QPointF>
#include <QTransform>
#include <QWidget>

// The shape views of the view-based drawing overlay (DrawingCanvasView).
// Each shape is a view of its own that the user drags about; hovering it
// posts DrawingNotifications::ViewSelected and leaving it ViewUnselected,
// with the shape under SelectedViewKey.
namespace DrawingOverlay {

// Hover notices, cursors and dragging, shared by every shape.
class ShapeView : public QWidget {
  Q_OBJECT
public:
  explicit ShapeView(QWidget *parent = nullptr);
  bool isMouseDown() const { return iMouseDown; }

  // The view's frame before any rotation, in the surface's coordinates.
  // Shapes without a rotation show exactly this frame.
  virtual void setShapeFrame(const QRectF &frame);
  QRectF shapeFrame() const { return frame_; }

protected:
  void enterEvent(QEnterEvent *event) override;
  void leaveEvent(QEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  virtual void hoverEntered() {}
  virtual void hoverExited() {}
  virtual void dragStarted() {}
  // The view posted as "SELECTED_VIEW".
  virtual QWidget *selectedView() { return this; }

  bool iMouseDown = false;
  QPointF originPoint; // last pointer position, in the superview
  QRectF frame_;
};

class Rectangle : public ShapeView {
  Q_OBJECT
public:
  // With a selection view (shown on hover once activated).
  Rectangle(const QColor &borderColor, double borderWidth, QWidget *parent = nullptr);
  // Filled with a background colour; no selection view.
  Rectangle(const QColor &borderColor, double borderWidth, const QColor &backgroundColor,
            QWidget *parent = nullptr);

  bool iActivated = false;
  double cornerRadius = 0;
  QColor borderColor() const { return iBorderColor; }
  double borderWidth() const { return iWidth; }
  QColor backgroundColor() const { return iBackgroundColor; }
  QWidget *selectionView() const { return iSelectionView; }

protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void hoverEntered() override;
  void hoverExited() override;

private:
  QColor iBorderColor;
  double iWidth;
  QColor iBackgroundColor;
  QWidget *iSelectionView = nullptr;
};

// A shape drawn along a rotated frame: the frame turns about the middle of
// its leading edge, and the view covers the turned frame.
class RotatedShape : public ShapeView {
  Q_OBJECT
public:
  using ShapeView::ShapeView;
  void setShapeFrame(const QRectF &frame) override;
  void setLayerTransform(const QTransform &transform);
  QTransform layerTransform() const { return transform_; }
  // Frame-local point -> surface point.
  QPointF mapFromFrame(const QPointF &local) const;

protected:
  void paintEvent(QPaintEvent *event) override;
  virtual void paintFrame(QPainter &painter) = 0; // in frame-local coordinates
  void dragStarted() override;

private:
  void updateGeometryFromFrame();
  QTransform transform_;
  QTransform savedTransform_;
};

class Line : public RotatedShape {
  Q_OBJECT
public:
  explicit Line(const QColor &borderColor, QWidget *parent = nullptr);
  QColor borderColor() const { return iBorderColor; }

protected:
  void paintFrame(QPainter &painter) override;

private:
  QColor iBorderColor;
};

class Arrow : public RotatedShape {
  Q_OBJECT
public:
  Arrow(const QColor &borderColor, double borderWidth, QWidget *parent = nullptr);
  QColor borderColor() const { return iBorderColor; }

  // The closed arrow outline of length |to - from|, unrotated, in the
  // arrow's own coordinates. The tail width is not used.
  static QList<QPointF> arrowOutlinePoints(double length, double headWidth, double headLength);
  static QPainterPath bezierPathWithArrowFromPoint_toPoint_tailWidth_headWidth_headLength(
      const QPointF &from, const QPointF &to, double tailWidth, double headWidth,
      double headLength);

protected:
  void paintFrame(QPainter &painter) override;

private:
  QColor iBorderColor;
  double iWidth;
};

} // namespace DrawingOverlay
