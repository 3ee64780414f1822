/*
 * Turns slider moves into values in each popover's unit and hands them to a delegate. The base
 * class holds the slider, the label and the conversion, while the subclasses supply range, label
 * format and delegate call. A move updates the label and then reaches notifyDelegate; viewDidLoad
 * goes the other way and shows currentValue, which must be set before it.
 */
#include "drawing/canvas/ToolPopovers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>

#include <cmath>

namespace {
// A QSlider holds integers only, so 2.5 is stored as 25 and a range of 1 to 50 becomes 10 to 500.
constexpr double kSteps = 10.0; // slider units per value unit
}

// Only the pointer to labelFormat is kept, so the text must outlive the popover, as a string
// literal does. It must format exactly one double.
ToolPopoverController::ToolPopoverController(const QString &objectName, double minimum,
                                             double maximum, const char *labelFormat,
                                             QWidget *parent)
    : QWidget(parent), slider_(new QSlider(Qt::Horizontal, this)), label_(new QLabel(this)),
      labelFormat_(labelFormat) {
  setObjectName(objectName);
  slider_->setRange(int(minimum * kSteps), int(maximum * kSteps));
  slider_->setMinimumWidth(160);
  label_->setMinimumWidth(48);
  auto *layout = new QHBoxLayout(this);
  layout->addWidget(slider_);
  layout->addWidget(label_);
  // Connected after setRange, which can move the value from 0 to the minimum: the slot would then
  // call notifyDelegate, still pure virtual during this constructor.
  connect(slider_, &QSlider::valueChanged, this, [this] { sliderValueChange(); });
}

QString ToolPopoverController::format(double value) const {
  return QString::asprintf(labelFormat_, value);
}

double ToolPopoverController::sliderValue() const {
  return slider_->value() / kSteps;
}

void ToolPopoverController::setSliderValue(double value) {
  // Rounded, not cut off: a float 2.3 gives 22.9999995, which must become 23. The slider holds
  // values outside its range at the nearest end.
  slider_->setValue(int(std::lround(value * kSteps)));
}

void ToolPopoverController::viewDidLoad() {
  // Blocked so that showing a value does not report it to the delegate as a move. The label is
  // therefore set by hand.
  const QSignalBlocker block(slider_);
  setSliderValue(double(currentValue));
  label_->setText(format(double(currentValue)));
}

void ToolPopoverController::sliderValueChange() {
  const double value = sliderValue();
  label_->setText(format(value));
  notifyDelegate(value);
}

ThicknessPopoverController::ThicknessPopoverController(QWidget *parent)
    : ToolPopoverController("ThicknessPopoverController", 1, 50, "%0.0f", parent) {}
void ThicknessPopoverController::notifyDelegate(double value) {
  if (delegate)
    delegate->sliderValueChange(float(value));
}

EraserPopoverController::EraserPopoverController(QWidget *parent)
    : ToolPopoverController("EraserPopoverController", 1, 50, "%0.0f", parent) {}
void EraserPopoverController::notifyDelegate(double value) {
  if (delegate)
    delegate->eraserSliderValueChange(float(value));
}

MagnifyPopoverController::MagnifyPopoverController(QWidget *parent)
    : ToolPopoverController("MagnifyPopoverController", 100, 500, "%0.0f%%", parent) {}
void MagnifyPopoverController::notifyDelegate(double value) {
  // The slider works in percent, so 250 reaches the delegate as 2.5.
  if (delegate)
    delegate->magnifySliderValueChange(float(value / 100.0));
}

PixelatePopoverController::PixelatePopoverController(QWidget *parent)
    : ToolPopoverController("PixelatePopoverController", 1, 100, "%0.0f%%", parent) {}
void PixelatePopoverController::notifyDelegate(double value) {
  if (delegate)
    delegate->pixelateSliderValueChange(float(value));
}
