#pragma once

#include <QPointF>
#include <QPushButton>

class NSRotateButtonDelegate {
public:
  virtual ~NSRotateButtonDelegate() = default;
  virtual void rotateImageByDegree(double degrees) = 0;
};

// The rotate handle placed on a selected watermark. Dragging it reports the
// bearing from the press point to the pointer; it never sends a click.
class NSRotateButton : public QPushButton {
  Q_OBJECT
public:
  explicit NSRotateButton(QWidget *parent = nullptr);

  QPointF initialPoint;
  QPointF endPoint;
  NSRotateButtonDelegate *delegate = nullptr;

  // Bearing from a to b in degrees, in (0, 360]: along +x gives 360, +y 90.
  static float pointPairToBearingDegrees(const QPointF &a, const QPointF &b);

protected:
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
};

// An accent-coloured push button with white title text.
class ColorButton : public QPushButton {
  Q_OBJECT
public:
  explicit ColorButton(const QString &title = {}, QWidget *parent = nullptr);
};
