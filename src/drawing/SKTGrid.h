#pragma once

#include <QColor>
#include <QObject>
#include <QRectF>

class QPainter;
class QTimer;

// Snapping and aligning to a grid, and drawing its lines. After a spacing
// change the grid shows for one second unless it is always shown.
class SKTGrid : public QObject {
  Q_OBJECT
public:
  explicit SKTGrid(QObject *parent = nullptr);

  QColor color() const { return color_; }
  void setColor(const QColor &color);
  double spacing() const { return spacing_; }
  void setSpacing(double spacing);
  bool isAlwaysShown() const { return alwaysShown_; }
  void setAlwaysShown(bool shown);
  bool isConstraining() const { return constraining_; }
  void setConstraining(bool constraining);

  bool isUsable() const { return spacing_ > 0; }
  bool canSetColor() const { return alwaysShown_ && isUsable(); }
  bool canSetSpacing() const { return alwaysShown_ || constraining_; }
  bool canAlign() const { return isUsable(); }
  bool isShowingTemporarily() const { return hidingTimer_ != nullptr; }

  QPointF constrainedPoint(const QPointF &point) const;
  QRectF alignedRect(const QRectF &rect) const;
  void drawRect_inView(const QRectF &rect, QPainter &painter) const;
  void stopShowingGridForTimer();

Q_SIGNALS:
  // Any property changed, or the temporary display ended: redraw.
  void anyChanged();

private:
  double snap(double value) const;
  QColor color_;
  double spacing_ = 9;
  bool alwaysShown_ = false;
  bool constraining_ = false;
  QTimer *hidingTimer_ = nullptr;
};
