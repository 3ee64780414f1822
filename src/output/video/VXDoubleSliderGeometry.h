#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace output::video {

// The range slider's values and their rules, apart from any widget so the
// geometry can be checked number by number. Coordinates are the control's
// own, origin at the bottom left: the labels sit along the bottom edge, the
// knobs along the top.
struct VXDoubleSliderValues {
  double minValue = 0;
  double maxValue = 100;
  double firstValue = 0;
  double secondValue = 100;
  double minimValue = 1; // smallest distance between the two values, in value units

  // Assignment with its check: the value is stored, then replaced by the
  // bound it broke (first: below the minimum or past the second value gives
  // the minimum; second: below the first value or past the maximum gives
  // the maximum).
  void assignFirst(double value);
  void assignSecond(double value);
  // Both values at once, each checked against the other's new value rather
  // than a value left from an earlier annotation.
  void assignPair(double first, double second);
};

struct VXDoubleSliderLayout {
  double knobSize = 0;     // k
  double lineMaxWidth = 0; // L
  double yOrigin = 0;
  double x1 = 0, x2 = 0; // knob left edges
  QRectF firstKnob, secondKnob;
  QPointF firstLabel, secondLabel; // label origins
  QSizeF labelSize{30, 20};
  double lineY = 0; // height of the track
  double trackFrom = 0, trackTo = 0;
  double selectionFrom = 0, selectionTo = 0;
};

// Knob and label positions for a control of `size`.
VXDoubleSliderLayout layoutSlider(const QSizeF &size, const VXDoubleSliderValues &values,
                                  const QSizeF &labelSize = {30, 20});

// Minutes and seconds of a value: "%02d:%02d" of the whole seconds (75 gives
// "01:15", 3600 "60:00"). A value that is not finite, or out of range, is
// shown as "--:--".
QString sliderTimeText(double value);

// Which knobs a press at `point` grabs (both where they overlap).
struct KnobGrab {
  bool first = false;
  bool second = false;
};
KnobGrab knobsAtPoint(const VXDoubleSliderLayout &layout, const QPointF &point);

// A drag to x (control coordinates) with the knobs grabbed: moves the values
// as the rules allow. Returns true when a knob was being dragged (the
// control then reports, whether or not a value changed).
bool dragKnobs(VXDoubleSliderValues &values, const VXDoubleSliderLayout &layout, KnobGrab grab,
               double x);

} // namespace output::video
