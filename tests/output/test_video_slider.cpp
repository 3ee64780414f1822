// The range slider's rules and geometry, and the time editor's steps, in the
// controls' own coordinates (origin bottom left).

#include "output/video/AnnotateVideoHelperWindow.h"
#include "output/video/VXDoubleSlider.h"
#include "output/video/VXDoubleSliderGeometry.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include <cmath>
#include <limits>

using namespace output::video;

TEST(RangeSlider, NewControlShowsZeroAndHundred) {
  VXDoubleSlider slider;
  slider.resize(300, 40);
  EXPECT_EQ(slider.firstLabel()->text(), "00:00");
  EXPECT_EQ(slider.secondLabel()->text(), "01:40");
  EXPECT_EQ(slider.firstValue(), 0);
  EXPECT_EQ(slider.secondValue(), 100);
}

TEST(RangeSlider, TimeTexts) {
  const struct {
    double value;
    const char *text;
  } cases[] = {{0, "00:00"},     {59.9, "00:59"},
               {75, "01:15"},    {600, "10:00"},
               {3600, "60:00"},  {std::nan(""), "--:--"},
               {1e300, "--:--"}, {std::numeric_limits<double>::infinity(), "--:--"}};
  for (const auto &c : cases)
    EXPECT_EQ(sliderTimeText(c.value), c.text) << c.value;
}

TEST(RangeSlider, AssignmentChecks) {
  // min 0, max 300, second still 100.
  VXDoubleSliderValues v;
  v.maxValue = 300;
  v.assignFirst(150); // past the second value
  EXPECT_EQ(v.firstValue, 0);
  v.assignSecond(160);
  EXPECT_EQ(v.secondValue, 160);

  VXDoubleSliderValues w;
  w.assignFirst(50);
  w.assignSecond(20); // below the first value
  EXPECT_EQ(w.secondValue, 100);
  w.assignSecond(120); // past the maximum
  EXPECT_EQ(w.secondValue, 100);
  w.assignFirst(-1); // below the minimum
  EXPECT_EQ(w.firstValue, 0);

  // The pair is set without the stale second value in the way.
  VXDoubleSliderValues p;
  p.maxValue = 300;
  p.assignPair(150, 160);
  EXPECT_EQ(p.firstValue, 150);
  EXPECT_EQ(p.secondValue, 160);
  p.assignPair(20, 400); // the end still obeys the maximum
  EXPECT_EQ(p.firstValue, 20);
  EXPECT_EQ(p.secondValue, 300);
}

TEST(RangeSlider, LayoutVectors) {
  // H = 40: k = 16, yOrigin 24; width 316 gives L = 300; max 300 maps a
  // value to its own number of points.
  const QSizeF size(316, 40);
  const struct {
    double first, second;
    double x1, x2, label1, label2;
  } cases[] = {
      // both labels at their knobs less 8, apart: no overlap
      {100, 200, 100, 200, 92, 192},
      // first knob at the start (x1 <= 8 keeps its label at x1)
      {0, 200, 0, 200, 0, 192},
      // close in the middle: each label moves by half the overlap
      {100, 110, 100, 110, 92 - 10, 102 + 10},
      // at the start and close: the second label moves by the whole overlap
      {0, 10, 0, 10, 0, 30},
      // near the right end: second label at L - 16, the first moved left by
      // the whole overlap
      {290, 299, 290, 299, 282 - 28, 284},
      // at exactly L - 8 the second label stays at its knob
      {100, 292, 100, 292, 92, 292},
  };
  for (const auto &c : cases) {
    VXDoubleSliderValues v;
    v.maxValue = 300;
    v.assignPair(c.first, c.second);
    const VXDoubleSliderLayout l = layoutSlider(size, v);
    EXPECT_DOUBLE_EQ(l.knobSize, 16);
    EXPECT_DOUBLE_EQ(l.lineMaxWidth, 300);
    EXPECT_DOUBLE_EQ(l.yOrigin, 24);
    EXPECT_DOUBLE_EQ(l.x1, c.x1);
    EXPECT_DOUBLE_EQ(l.x2, c.x2);
    EXPECT_DOUBLE_EQ(l.firstLabel.x(), c.label1) << c.first << "-" << c.second;
    EXPECT_DOUBLE_EQ(l.secondLabel.x(), c.label2) << c.first << "-" << c.second;
    EXPECT_EQ(l.firstKnob, QRectF(c.x1, 24, 16, 16));
    EXPECT_DOUBLE_EQ(l.lineY, 32);
    EXPECT_DOUBLE_EQ(l.trackFrom, 8);
    EXPECT_DOUBLE_EQ(l.trackTo, 308);
  }
}

TEST(RangeSlider, MovieShorterThanOneSecondHasNoDivisionByZero) {
  VXDoubleSliderValues v;
  v.maxValue = 0; // a movie of 0.6 s has no whole second
  v.assignPair(0, 0);
  const VXDoubleSliderLayout l = layoutSlider({316, 40}, v);
  EXPECT_TRUE(std::isfinite(l.x1) && std::isfinite(l.x2));
  EXPECT_EQ(l.x2, 0);
  KnobGrab grab{false, true};
  EXPECT_TRUE(dragKnobs(v, l, grab, 150));
  EXPECT_EQ(v.secondValue, 0);
  EXPECT_TRUE(std::isfinite(v.firstValue) && std::isfinite(v.secondValue));
}

TEST(RangeSlider, DraggingRules) {
  const QSizeF size(316, 40); // L = 300
  VXDoubleSliderValues v;
  v.maxValue = 300;
  v.minimValue = 1;
  v.assignPair(100, 200);
  auto l = layoutSlider(size, v);

  // First knob past the left edge: 0.
  dragKnobs(v, l, {true, false}, -5);
  EXPECT_EQ(v.firstValue, 0);
  // Toward the second knob: moves until x reaches 200 - 16 - 1 = 183.
  l = layoutSlider(size, v);
  dragKnobs(v, l, {true, false}, 182);
  EXPECT_DOUBLE_EQ(v.firstValue, 182);
  l = layoutSlider(size, v);
  dragKnobs(v, l, {true, false}, 183);
  EXPECT_DOUBLE_EQ(v.firstValue, 182); // at the limit the value stays
  // The second knob past the track's end: the maximum.
  dragKnobs(v, l, {false, true}, 350);
  EXPECT_EQ(v.secondValue, 300);
  // The second knob cannot come closer than a knob and a point.
  l = layoutSlider(size, v);
  dragKnobs(v, l, {false, true}, 182 + 16 + 1);
  EXPECT_EQ(v.secondValue, 300);
  dragKnobs(v, l, {false, true}, 182 + 16 + 2);
  EXPECT_DOUBLE_EQ(v.secondValue, 200);
}

TEST(RangeSlider, MouseDragReportsEveryStepToTheDelegate) {
  struct Spy : VXDoubleSliderDelegate {
    QList<QPair<double, double>> calls;
    void controller_didChangeFirstValue_secondValue(VXDoubleSlider *, double f, double s) override {
      calls.append({f, s});
    }
  } spy;
  VXDoubleSlider slider;
  slider.resize(316, 40);
  slider.setMaxValue(300);
  slider.setValues(100, 200);
  slider.setDelegate(&spy);
  ASSERT_TRUE(spy.calls.isEmpty()); // values set in code are not reported
  // The first knob's centre in widget coordinates: x 108, y 40 - 32 = 8.
  const auto send = [&](QEvent::Type type, QPointF p, Qt::MouseButtons buttons) {
    QMouseEvent e(type, p, slider.mapToGlobal(p), Qt::LeftButton, buttons, {});
    QApplication::sendEvent(&slider, &e);
  };
  send(QEvent::MouseButtonPress, {108, 8}, Qt::LeftButton);
  send(QEvent::MouseMove, {50, 8}, Qt::LeftButton);
  send(QEvent::MouseMove, {60, 8}, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, {60, 8}, Qt::NoButton);
  send(QEvent::MouseMove, {10, 8}, Qt::LeftButton); // released: nothing moves
  ASSERT_EQ(spy.calls.size(), 2);
  EXPECT_DOUBLE_EQ(spy.calls[0].first, 50);
  EXPECT_DOUBLE_EQ(spy.calls[1].first, 60);
  EXPECT_DOUBLE_EQ(spy.calls[1].second, 200);
  EXPECT_EQ(slider.firstLabel()->text(), "01:00");
}

// ---- The time editor ----

namespace {

struct TimeSpy : AnnotateVideoTimeDelegate {
  QList<std::tuple<double, double, int>> reports;
  void annotateVideoStartTime_endTime_graphicIndex(double b, double e, int i) override {
    reports.append({b, e, i});
  }
};

} // namespace

TEST(TimeEditor, StepRules) {
  enum Button { BeginUp, BeginDown, EndUp, EndDown };
  const struct {
    double begin, end, movieEnd;
    Button button;
    bool reported;
    double newBegin, newEnd;
  } cases[] = {
      {0, 10, 30, BeginDown, false, 0, 10},    // begin 0: begin - does nothing
      {5, 30, 30, EndUp, false, 5, 30},        // end at the movie's last second
      {10, 10, 30, BeginUp, false, 10, 10},    // begin = end
      {10, 10, 30, EndDown, false, 10, 10},    // begin = end
      {10, 10, 30, BeginDown, true, 9, 10},    // still possible
      {10, 10, 30, EndUp, true, 10, 11},       // still possible
      {9, 10, 30, BeginUp, true, 10, 10},      // may bring them together
      {9.5, 10, 30, BeginUp, true, 10.5, 10},  // a fraction may step past
      {3.6, 8.2, 30, BeginUp, true, 4.6, 8.2}, // after a drag
      {3, 8, 30, EndDown, true, 3, 7},
  };
  for (const auto &c : cases) {
    AnnotateVideoHelperWindow w;
    TimeSpy spy;
    w.setDelegate(&spy);
    w.graphicIndex = 4;
    w.startTimeVideo = 0;
    w.endTimeVideo = c.movieEnd;
    w.startTimeAnnotation = c.begin;
    w.endTimeAnnotation = c.end;
    w.setupUI();
    switch (c.button) {
    case BeginUp:
      w.btnIncrementStartTime()->click();
      break;
    case BeginDown:
      w.btnDecrementStartTime()->click();
      break;
    case EndUp:
      w.btnIncrementEndTime()->click();
      break;
    case EndDown:
      w.btnDecrementEndTime()->click();
      break;
    }
    SCOPED_TRACE(testing::Message() << c.begin << "-" << c.end << " button " << int(c.button));
    EXPECT_EQ(!spy.reports.isEmpty(), c.reported);
    EXPECT_DOUBLE_EQ(w.startTimeAnnotation, c.newBegin);
    EXPECT_DOUBLE_EQ(w.endTimeAnnotation, c.newEnd);
    if (c.reported) {
      EXPECT_EQ(spy.reports.last(), std::make_tuple(c.newBegin, c.newEnd, 4));
    }
  }
}

TEST(TimeEditor, TextsShowWholeSecondsAndSliderDragsReport) {
  AnnotateVideoHelperWindow w;
  TimeSpy spy;
  w.setDelegate(&spy);
  w.endTimeVideo = 30;
  w.startTimeAnnotation = 3.6;
  w.endTimeAnnotation = 8.2;
  w.setupUI();
  EXPECT_EQ(w.txtStartTime()->text(), "00:03");
  EXPECT_EQ(w.txtEndTime()->text(), "00:08");
  EXPECT_TRUE(spy.reports.isEmpty());
  w.btnIncrementStartTime()->click();
  EXPECT_EQ(w.txtStartTime()->text(), "00:04");
  ASSERT_EQ(spy.reports.size(), 1);
  EXPECT_DOUBLE_EQ(std::get<0>(spy.reports[0]), 4.6);
  // A drag on the slider reports the new pair as it comes.
  auto *relay = w.rangeSlider()->delegate();
  ASSERT_TRUE(relay);
  relay->controller_didChangeFirstValue_secondValue(w.rangeSlider(), 5.5, 20.25);
  EXPECT_EQ(w.txtStartTime()->text(), "00:05");
  EXPECT_EQ(w.txtEndTime()->text(), "00:20");
  EXPECT_EQ(spy.reports.last(), std::make_tuple(5.5, 20.25, 0));
}

TEST(TimeEditor, AnnotationAfterOneHundredSecondsKeepsItsBegin) {
  AnnotateVideoHelperWindow w;
  w.endTimeVideo = 300;
  w.startTimeAnnotation = 150;
  w.endTimeAnnotation = 160;
  w.setupUI();
  EXPECT_DOUBLE_EQ(w.rangeSlider()->firstValue(), 150);
  EXPECT_DOUBLE_EQ(w.rangeSlider()->secondValue(), 160);
  // Opening another annotation moves both knobs, without a report.
  TimeSpy spy;
  w.setDelegate(&spy);
  w.startTimeAnnotation = 10;
  w.endTimeAnnotation = 20;
  w.setupUI();
  EXPECT_DOUBLE_EQ(w.rangeSlider()->firstValue(), 10);
  EXPECT_DOUBLE_EQ(w.rangeSlider()->secondValue(), 20);
  EXPECT_TRUE(spy.reports.isEmpty());
}
