// The region selection view and the recorders' layout rules, with the
// numbers the recorders are specified by.
#include "recording/CamPresets.h"
#include "recording/DrawMouseBoxView.h"
#include "recording/RecordingGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace recording;
namespace g = recording::geometry;

namespace {

// Keeps the reported rectangles in order, so a test can check how many reports came as well as
// what they held.
struct Recorder : DrawMouseBoxViewDelegate {
  QList<QRectF> selected;
  int entered = 0, exited = 0;
  void drawMouseBoxView_didSelectRect_andWindow(DrawMouseBoxView *, const QRectF &r,
                                                QWidget *) override {
    selected << r;
  }
  void mouseEnteredBox(DrawMouseBoxView *) override { ++entered; }
  void mouseExitedBox(DrawMouseBoxView *) override { ++exited; }
};

// Points go in with y growing upwards from the bottom of an 800x600 view. The delegate is declared
// before the view and so outlives it.
class RegionView : public ::testing::Test {
protected:
  void SetUp() override { view.setDelegate(&delegate); }
  Recorder delegate;
  DrawMouseBoxView view{QRect(0, 0, 800, 600), QImage()};
};

TEST_F(RegionView, LabelsFollowThePointerBeforeThePress) {
  view.mouseMovedAt({400, 300});
  // The instruction ends 3 points left of the pointer (225 + 172 = 397) with its top 2 below it
  // (245 + 53 = 298). The coordinates start 3 points to its right.
  EXPECT_EQ(view.instructionFrame(), QRectF(225, 245, 172, 53));
  EXPECT_EQ(view.coordinateFrame(), QRectF(403, 300, 100, 20));
  EXPECT_EQ(view.coordinateText(), "400,300");
  EXPECT_TRUE(view.showsInstruction());
  view.mouseDownAt({400, 300});
  EXPECT_FALSE(view.showsInstruction()); // gone for good
  view.mouseUpAt({400, 300});
  view.mouseMovedAt({10, 10});
  EXPECT_FALSE(view.showsInstruction());
}

TEST_F(RegionView, DragSpansTheSelectionAndReleaseReportsIt) {
  view.mouseDownAt({100, 100});
  view.mouseDraggedAt({40, 30});
  // Dragging down and left moves the origin to the pointer; the size stays positive: 100 - 40 = 60
  // wide, 100 - 30 = 70 high.
  EXPECT_EQ(view.selectionRect(), QRectF(40, 30, 60, 70));
  view.mouseUpAt({40, 30});
  ASSERT_EQ(delegate.selected.size(), 1);
  EXPECT_EQ(delegate.selected[0], QRectF(40, 30, 60, 70));
  EXPECT_FALSE(view.showsSizeLabel());
}

TEST_F(RegionView, ReleaseBeyondTheScreenIsClampedLikeTheDrag) {
  view.mouseDownAt({700, 500});
  view.mouseDraggedAt({900, 650});
  EXPECT_EQ(view.selectionRect(), QRectF(700, 500, 100, 100));
  EXPECT_EQ(view.coordinateText(), "800,600");
  view.mouseUpAt({950, -40});
  ASSERT_EQ(delegate.selected.size(), 1);
  // The release point decides, not the last drag: (950,-40) is clamped to (800,0), so the
  // selection now runs down from the press at y 500 to 0.
  EXPECT_EQ(delegate.selected[0], QRectF(700, 0, 100, 500));
}

// A click still produces a report, so a delegate has to expect a rectangle without height.
TEST_F(RegionView, ClickWithoutDragReportsAnEmptyRectangle) {
  view.mouseDownAt({50, 50});
  view.mouseUpAt({50, 50});
  ASSERT_EQ(delegate.selected.size(), 1);
  EXPECT_EQ(delegate.selected[0].height(), 0);
}

TEST_F(RegionView, AfterTheReleaseNothingMoreIsReported) {
  EXPECT_TRUE(view.isTracking());
  view.mouseDownAt({10, 10});
  view.mouseDraggedAt({100, 100});
  view.mouseUpAt({100, 100});
  // The release ends tracking; the later move must leave both the label and the selection as they
  // were.
  EXPECT_FALSE(view.isTracking());
  const QRectF before = view.coordinateFrame();
  view.mouseMovedAt({300, 300});
  EXPECT_EQ(view.coordinateFrame(), before);
  EXPECT_EQ(view.selectionRect(), QRectF(10, 10, 90, 90)); // keeps its last value
}

TEST_F(RegionView, DragRedrawsOnlyTheOldAndNewSelection) {
  view.mouseDownAt({100, 100});
  view.mouseDraggedAt({150, 150});
  view.mouseDraggedAt({200, 180});
  // Qt's top-left origin: the union (100,100)-(200,180) flipped in 600.
  const QRect dirty = view.lastDirtyRect();
  // The old selection lies inside the new one, so the union is 100x80, or 8000 square points. The
  // limit of 24000 leaves room for edges and labels but fails a redraw of the whole view.
  EXPECT_TRUE(dirty.contains(QRect(100, 600 - 180, 100, 80)));
  EXPECT_LT(dirty.width() * dirty.height(), 800 * 600 / 20);
}

// The band is at most 60 high and centred: a height of 200 leaves 140, hence 70 below it. The font
// follows the height, not the width, since 200 gives 30 at both widths, and stays within 10 to 48.
// The text is empty at a side of 50 and present at 51, while the frame is returned either way.
TEST(SizeLabel, BandFontAndTextFollowTheSelection) {
  const struct {
    QRectF selection;
    QRectF frame;
    float font;
    QString text;
  } cases[] = {
      {{10, 20, 100, 60}, {10, 20, 100, 60}, 10.f, "100X60"},    // 60 high: whole height
      {{10, 20, 100, 200}, {10, 90, 100, 60}, 30.f, "100X200"},  // band from y + 70
      {{10, 20, 300, 400}, {10, 190, 300, 60}, 48.f, "300X400"}, // font clamped high
      {{10, 20, 100, 40}, {10, 20, 100, 40}, 10.f, ""},          // clamped low, no text
      {{0, 0, 51, 51}, {0, 0, 51, 51}, 10.f, "51X51"},
      {{0, 0, 50, 200}, {0, 70, 50, 60}, 30.f, ""}, // width 50: empty
  };
  for (const auto &c : cases) {
    const g::SizeLabel label = g::sizeLabel(c.selection);
    EXPECT_EQ(label.frame, c.frame);
    EXPECT_FLOAT_EQ(label.fontSize, c.font);
    EXPECT_EQ(label.text, c.text);
  }
}

// On the left the bar starts at x 0, 10 above the frame's bottom. On the right it starts 5 past
// the frame (429 + 200 + 5 = 634) and 90 below its bottom. When the bottom is under 190 it goes 5
// above the top instead: 189 + 100 + 5 = 294.
TEST(RecorderLayout, BarSitsBesideTheFrame) {
  const double W = 1920;
  const struct {
    QRectF frame;
    QPointF origin;
  } cases[] = {
      {{430, 300, 200, 100}, {0, 310}},    // room on the left
      {{429, 300, 200, 100}, {634, 210}},  // right of the frame, under it
      {{429, 190, 200, 100}, {634, 100}},  // bottom at 190: still under it
      {{429, 189, 200, 100}, {634, 294}},  // 189: above the frame
      {{429, 300, 1300, 100}, {449, 210}}, // no room on the right: the region's x
  };
  for (const auto &c : cases)
    EXPECT_EQ(g::barOrigin(c.frame, W), c.origin) << c.frame.x() << "," << c.frame.y();
}

TEST(RecorderLayout, FrameAndFilmStrips) {
  const QRectF frame = g::frameAroundRegion({100, 200, 300, 100});
  // The frame adds 20 points at each side and 3 above and below, so the strips lie outside the
  // recorded region.
  EXPECT_EQ(frame, QRectF(80, 197, 340, 106));
  const g::FrameStrips s = g::frameStrips(frame);
  EXPECT_EQ(s.left, QRectF(80, 197, 20, 106));
  EXPECT_EQ(s.right, QRectF(400, 197, 20, 106));
  EXPECT_EQ(s.bottom, QRectF(80, 197, 340, 3));
  EXPECT_EQ(s.top, QRectF(80, 300, 340, 3));
  const QList<QRectF> six = g::filmSquares(106);
  ASSERT_EQ(six.size(), 6);
  // The sixth square starts at 102, so a strip 106 high has it and one 100 high does not. It may
  // run past the end: 102 + 12 = 114.
  EXPECT_EQ(six[5], QRectF(4, 102, 12, 12));
  EXPECT_EQ(g::filmSquares(100).size(), 5);
  EXPECT_TRUE(g::filmSquares(0).isEmpty());
}

// The window is the picture plus 40 by 12. Height is limited to the screen's less 200, which wins
// over the 480 minimum width: 1334 becomes 568, and 750 shrinks in step to 319.34. The widest
// picture is held to 1366 - 40 = 1326, giving 372.94 high.
TEST(RecorderLayout, WebcamWindowTakesThePictureShape) {
  const struct {
    QSizeF picture;
    QSizeF screen;
    QSizeF window;
  } cases[] = {
      {{1920, 1080}, {1440, 900}, {1284.44, 712}}, // capped at 700 high
      {{320, 240}, {1440, 900}, {520, 372}},       // raised to 480 wide
      {{640, 480}, {1440, 900}, {680, 492}},
      // Portrait: the 480 minimum would make it taller than the screen.
      {{750, 1334}, {1366, 768}, {359.34, 580}},
      {{3840, 1080}, {1366, 768}, {1366, 384.94}}, // wider than the screen
  };
  for (const auto &c : cases) {
    const QSizeF w = g::cameraWindowSize(g::cameraPictureSize(c.picture, c.screen));
    EXPECT_NEAR(w.width(), c.window.width(), 0.01);
    EXPECT_NEAR(w.height(), c.window.height(), 0.01);
    EXPECT_LE(w.height(), c.screen.height());
    EXPECT_LE(w.width(), c.screen.width());
  }
}

// The values follow 20 * 10^(dB / 20): 0 dB gives 20, and each 20 dB less divides by ten. One
// channel or two makes no difference to the scale.
TEST(RecorderLayout, LevelMeterScale) {
  EXPECT_FLOAT_EQ(g::meterValue(2, 0), 20);
  EXPECT_NEAR(g::meterValue(1, -20), 2, 1e-5);
  EXPECT_NEAR(g::meterValue(2, -40), 0.2, 1e-6);
  EXPECT_EQ(g::meterValue(0, -3), 0); // no channel at all
}

TEST(CamPresets, ListsOnlyWhatTheCameraCanShow) {
  CameraInfo camera;
  camera.id = "/dev/video0";
  camera.formats = {{QSize(1920, 1080), 30}, {QSize(1280, 720), 30}, {QSize(640, 480), 30}};
  QStringList names;
  for (const auto &e : presets::available(camera))
    names << e.name;
  // 320x240 is left out because the camera has no such format, and asking for it by name yields an
  // invalid size. "High" gives the largest format.
  EXPECT_EQ(names, (QStringList{"Default(Highest)", "640x480", "1280x720"}));
  EXPECT_EQ(presets::sizeFor("High", camera), QSize(1920, 1080));
  EXPECT_FALSE(presets::sizeFor("320x240", camera).isValid());

  CameraInfo phone = camera;
  phone.modelId = "iOS Device";
  // An iOS model id brings the named qualities even though formats are known; a camera without
  // formats gets the same list.
  for (const CameraInfo &c : {phone, CameraInfo()}) {
    names.clear();
    for (const auto &e : presets::available(c))
      names << e.name;
    EXPECT_EQ(names, (QStringList{"Default(Highest)", "Medium", "Low"}));
  }
  EXPECT_EQ(presets::sizeFor("Low", phone), QSize(640, 480));
}

// Equal rates collapse to one number, different ones show as a range, both with two decimals.
TEST(CamPresets, FormatAndRateLabels) {
  EXPECT_EQ(presets::frameRateLabel(30, 30), "FPS: 30.00");
  EXPECT_EQ(presets::frameRateLabel(15, 30), "FPS: 15.00-30.00");
  EXPECT_EQ(presets::videoFormatLabel("YUYV", QSize(1280, 720)), "YUYV, 1280 x 720");
}

} // namespace
