#pragma once

#include "output/video/VXDoubleSliderGeometry.h"

#include <QColor>
#include <QWidget>

class QLabel;

namespace output::video {

// A round knob of the range slider, filled and rimmed in the brand orange.
// `color` and `borderColor` are kept for whoever sets them; the knob's look
// does not depend on them.
class VXCustomKnob : public QWidget {
  Q_OBJECT
public:
  explicit VXCustomKnob(QWidget *parent = nullptr);
  QColor color{Qt::white};
  QColor borderColor{QColor::fromRgbF(0.83f, 0.83f, 0.83f, 0.5f)};

protected:
  void paintEvent(QPaintEvent *event) override;
};

class VXDoubleSlider;

class VXDoubleSliderDelegate {
public:
  virtual ~VXDoubleSliderDelegate() = default;
  virtual void controller_didChangeFirstValue_secondValue(VXDoubleSlider *slider, double first,
                                                          double second) = 0;
};

// A two-knob range control: a track with the selected stretch between two
// round knobs, each with a minutes-and-seconds label under it. Dragging a
// knob reports every step (valueChanged, then the delegate); setting values
// in code reports nothing.
class VXDoubleSlider : public QWidget {
  Q_OBJECT
public:
  explicit VXDoubleSlider(QWidget *parent = nullptr);

  QColor backgroundLineColor() const { return backgroundLineColor_; }
  void setBackgroundLineColor(const QColor &c);
  QColor selectionLineColor() const { return selectionLineColor_; }
  void setSelectionLineColor(const QColor &c);
  // Stored; the labels are painted black.
  QColor textColor() const { return textColor_; }
  void setTextColor(const QColor &c);

  double minValue() const { return values_.minValue; }
  void setMinValue(double v);
  double maxValue() const { return values_.maxValue; }
  void setMaxValue(double v);
  double firstValue() const { return values_.firstValue; }
  void setFirstValue(double v);
  double secondValue() const { return values_.secondValue; }
  void setSecondValue(double v);
  // Both knobs at once, without clamping against the values shown before.
  void setValues(double first, double second);
  const VXDoubleSliderValues &values() const { return values_; }

  void setDelegate(VXDoubleSliderDelegate *delegate) { delegate_ = delegate; }
  VXDoubleSliderDelegate *delegate() const { return delegate_; }

  // The geometry of the current size and values (control coordinates).
  VXDoubleSliderLayout currentLayout() const;
  QLabel *firstLabel() const { return firstLabel_; }
  QLabel *secondLabel() const { return secondLabel_; }
  VXCustomKnob *firstKnob() const { return firstKnob_; }
  VXCustomKnob *secondKnob() const { return secondKnob_; }

  QSize sizeHint() const override { return {300, 40}; }

Q_SIGNALS:
  void valueChanged();

protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

private:
  void setupLabels();
  void layoutAndDraw();
  void notifyValueChange();
  // Qt's top-down rectangle of a rectangle in control coordinates.
  QRect toWidget(const QRectF &r) const;
  QPointF toControl(const QPointF &widgetPoint) const;

  QColor backgroundLineColor_ = QColor::fromRgbF(0.78f, 0.78f, 0.78f);
  QColor selectionLineColor_ = QColor::fromRgbF(0.231f, 0.6f, 0.988f);
  QColor textColor_ = Qt::black;
  VXDoubleSliderValues values_;
  VXCustomKnob *firstKnob_ = nullptr;
  VXCustomKnob *secondKnob_ = nullptr;
  QLabel *firstLabel_ = nullptr;
  QLabel *secondLabel_ = nullptr;
  KnobGrab grab_;
  VXDoubleSliderDelegate *delegate_ = nullptr;
};

} // namespace output::video
