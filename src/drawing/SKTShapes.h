#pragma once

// The graphics whose geometry is their bounds rectangle.

#include "drawing/SKTGraphic.h"

#include <QSizeF>

class SKTRectangle : public SKTGraphic {
  Q_OBJECT
public:
  std::optional<SKTBezierPath> bezierPathForDrawing(QPainter *context = nullptr) override;
};

class SKTCircle : public SKTGraphic {
  Q_OBJECT
public:
  std::optional<SKTBezierPath> bezierPathForDrawing(QPainter *context = nullptr) override;
  bool isContentsUnderPoint(const QPointF &point) const override;
};

// Paints the theme's highlighter colour over its bounds, whatever colours
// it carries.
class SKTHightlighter : public SKTGraphic {
  Q_OBJECT
public:
  std::optional<SKTBezierPath> bezierPathForDrawing(QPainter *context = nullptr) override;
  bool isDrawingFill() const override { return false; }
  bool isDrawingStroke() const override { return false; }
  bool canSetDrawingFill() const override { return false; }
};

// The dashed orange crop frame.
class SKTCropView : public SKTGraphic {
  Q_OBJECT
public:
  std::optional<SKTBezierPath> bezierPathForDrawing(QPainter *context = nullptr) override;
  bool isDrawingFill() const override { return false; }
  bool isDrawingStroke() const override { return false; }
  bool isCrop() const override { return true; }
  static QColor frameColor() { return QColor(232, 78, 19); }
};

// A round magnifier; the canvas draws the enlarged background in it.
// Always a square of side 100 to 2000.
class SKTMagnifier : public SKTGraphic {
  Q_OBJECT
public:
  static constexpr double MinimumSide = 100;
  static constexpr double MaximumSide = 2000;
  void setBounds(const QRectF &bounds) override;
  std::optional<SKTBezierPath> bezierPathForDrawing(QPainter *context = nullptr) override;
  bool isContentsUnderPoint(const QPointF &point) const override;
  bool isDrawingFill() const override { return false; }
  bool isDrawingStroke() const override { return false; }
  bool isMagnifier() const override { return true; }
};

// An area the canvas pixellates with the factor pixelateSize / 3 (blocks of
// twice pixelateSize points).
class SKTPixelate : public SKTGraphic {
  Q_OBJECT
public:
  std::optional<SKTBezierPath> bezierPathForDrawing(QPainter *context = nullptr) override;
  bool isContentsUnderPoint(const QPointF &point) const override;
  bool isDrawingFill() const override { return false; }
  bool isDrawingStroke() const override { return false; }
  bool isPixelate() const override { return true; }
};

// A watermark image; the canvas draws it into the bounds. The width is
// 150 to 200000 and the height follows the image (at least 150).
class SKTWatermark : public SKTGraphic {
  Q_OBJECT
public:
  static constexpr double MinimumWidth = 150;
  static constexpr double MaximumWidth = 200000;
  static constexpr double MinimumHeight = 150;
  void setBounds(const QRectF &bounds) override;
  std::optional<SKTBezierPath> bezierPathForDrawing(QPainter *context = nullptr) override;
  bool isDrawingFill() const override { return false; }
  bool isDrawingStroke() const override { return false; }
  bool canSetDrawingFill() const override { return false; }
  bool isWatermark() const override { return true; }
  void translateForCrop(double, double) override {} // stays over the image
  void setWatermarkUrl(const QString &reference) override;

private:
  QString cachedReference_;
  QSizeF cachedImageSize_;
};
