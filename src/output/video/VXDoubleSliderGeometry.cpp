/*
 * Converts slider values to positions and pointer positions back to values, with no widget
 * involved. layoutSlider produces the layout that knobsAtPoint tests a press against and that
 * dragKnobs uses for its limits. dragKnobs then stores its result through the checked assignments
 * of VXDoubleSliderValues, ready for the next layout.
 */
#include "output/video/VXDoubleSliderGeometry.h"

#include <cmath>
#include <limits>

namespace output::video {

void VXDoubleSliderValues::assignFirst(double value) {
  firstValue = value;
  if (firstValue < minValue || firstValue > secondValue)
    firstValue = minValue;
}

void VXDoubleSliderValues::assignSecond(double value) {
  secondValue = value;
  if (secondValue < firstValue || secondValue > maxValue)
    secondValue = maxValue;
}

void VXDoubleSliderValues::assignPair(double first, double second) {
  // Stored unchecked first, so that the second value is compared with the new first. Going from 10
  // and 20 to 30 and 40, checking 30 against the old 20 would have reset it to the minimum.
  firstValue = first;
  assignSecond(second);
  assignFirst(first);
}

namespace {

// The value's place on the track. A control without a range (a movie
// shorter than one second has the maximum 0) keeps its knobs at the start.
double positionOf(double value, double lineWidth, double maxValue) {
  if (!(maxValue > 0) || !std::isfinite(value))
    return 0;
  // The scale starts at zero, and dragKnobs inverts it with M * x / L; the two must change
  // together.
  return value * lineWidth / maxValue;
}

} // namespace

VXDoubleSliderLayout layoutSlider(const QSizeF &size, const VXDoubleSliderValues &v,
                                  const QSizeF &labelSize) {
  VXDoubleSliderLayout l;
  const double h = size.height();
  l.labelSize = labelSize;
  // A 300 by 40 control gets knobs of 16, a travel L of 284 and a knob origin of 24.
  l.knobSize = 0.4 * h;
  l.lineMaxWidth = size.width() - l.knobSize;
  l.yOrigin = 0.6 * h;
  const double L = l.lineMaxWidth;
  l.x1 = positionOf(v.firstValue, L, v.maxValue);
  l.x2 = positionOf(v.secondValue, L, v.maxValue);
  l.firstKnob = QRectF(l.x1, l.yOrigin, l.knobSize, l.knobSize);
  l.secondKnob = QRectF(l.x2, l.yOrigin, l.knobSize, l.knobSize);

  double fx = l.x1, sx = l.x2;
  if (l.x1 > 8)
    fx = l.x1 - 8;
  if (l.x2 < L - 8)
    sx = l.x2 - 8;
  if (l.x2 > L - 8)
    sx = L - 16;
  const double firstRight = fx + labelSize.width();
  if (firstRight > sx) {
    // Half the overlap, so each label gives way equally. Labels at 105.6 and 119.8, 30 wide,
    // overlap by 15.8 and move to 97.7 and 127.7, just touching. Near an end, the label there
    // stays and the other moves the full overlap.
    const double d = (sx - firstRight) / 2; // negative
    const bool atStart = l.x1<8, atEnd = l.x2> L - 8;
    if (atStart)
      sx -= 2 * d;
    if (atEnd)
      fx += 2 * d;
    if (!atStart && !atEnd) {
      fx += d;
      sx -= d;
    }
  }
  l.firstLabel = QPointF(fx, 0);
  l.secondLabel = QPointF(sx, 0);

  l.lineY = 0.8 * h;
  l.trackFrom = l.knobSize / 2;
  l.trackTo = L + l.knobSize / 2;
  l.selectionFrom = l.x1 + l.knobSize / 2;
  l.selectionTo = l.x2 + l.knobSize / 2;
  return l;
}

QString sliderTimeText(double value) {
  // Tested before the cast, because converting an out-of-range double to an integer is undefined.
  if (!std::isfinite(value) || std::abs(value) >= double(std::numeric_limits<int>::max()))
    return QStringLiteral("--:--");
  const qint64 n = qint64(value); // toward zero
  return QString::asprintf("%02lld:%02lld", n / 60, n % 60);
}

KnobGrab knobsAtPoint(const VXDoubleSliderLayout &l, const QPointF &p) {
  // A point on the edge counts as inside, as a press on a knob's rim does.
  const auto inside = [&p](const QRectF &r) {
    return p.x() >= r.left() && p.x() <= r.right() && p.y() >= r.top() && p.y() <= r.bottom();
  };
  return {inside(l.firstKnob), inside(l.secondKnob)};
}

bool dragKnobs(VXDoubleSliderValues &v, const VXDoubleSliderLayout &l, KnobGrab grab, double x) {
  const double L = l.lineMaxWidth, M = v.maxValue;
  if (!(L > 0) || !(M > 0))
    return grab.first || grab.second; // no track to slide along
  // The smallest value distance in pixels: 1 of 100 on a travel of 284 is 2.84.
  const double gap = v.minimValue * (L / M);
  if (grab.first) {
    const double limit = l.secondKnob.x() - l.firstKnob.width() - gap;
    if (x > 0 && x < limit)
      v.assignFirst(M * x / L);
    else if (x < 0)
      v.assignFirst(0);
  }
  // Both limits come from the layout before this step. When overlapping knobs are both grabbed,
  // the first's limit lies left of the second's, so the drag direction decides which one moves.
  if (grab.second) {
    const double low = l.firstKnob.x() + l.secondKnob.width() + gap;
    if (x > low && x < L)
      v.assignSecond(M * x / L);
    else if (x > L)
      v.assignSecond(M);
  }
  return grab.first || grab.second;
}

} // namespace output::video
