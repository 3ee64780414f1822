// The editor's sizing rules, in their own coordinates (origin bottom-left):
// the worked examples are the test vectors.
#include "editor/EditorSizing.h"

#include <gtest/gtest.h>

namespace {

using namespace EditorSizing;

ScreenGeometry screen(double w, double h, double visibleH) {
  // The visible area lies under a menu bar of (h - visibleH) points.
  return {QRectF(0, 0, w, h), QRectF(0, h - visibleH, w, visibleH)};
}

void expectRect(const QRectF &actual, const QRectF &expected, const char *what) {
  EXPECT_NEAR(actual.x(), expected.x(), 1e-3) << what;
  EXPECT_NEAR(actual.y(), expected.y(), 1e-3) << what;
  EXPECT_NEAR(actual.width(), expected.width(), 1e-3) << what;
  EXPECT_NEAR(actual.height(), expected.height(), 1e-3) << what;
}

struct ImageCase {
  const char *name;
  QSizeF capture;
  QSizeF screenSize;
  Rule rule;
  double LW, LH;
  QRectF window; // as the rules give it
  bool deferred;
  QRectF holder;
  QPointF canvasOrigin;
};

TEST(EditorSizing, ImageModeWorkedExamples) {
  const ImageCase cases[] = {
      {"800x600 on 1440x900",
       {800, 600},
       {1440, 900},
       Rule::A,
       1229,
       720,
       QRectF(90.5, 127.5, 1229, 742),
       true,
       QRectF(0, 0, 1229, 600),
       {214.5, 5}},
      {"1920x1080 on 1440x900",
       {1920, 1080},
       {1440, 900},
       Rule::E1,
       1920 - 150 * 1920.0 / 1080,
       930,
       QRectF(5, 22.5, 1420, 952),
       false,
       QRectF(0, 0, 1920, 1080),
       {0, 5}},
      {"1000x1200 on 1440x900",
       {1000, 1200},
       {1440, 900},
       Rule::B,
       1104,
       1050,
       QRectF(153, -37.5, 1229, 1072),
       false,
       QRectF(0, 0, 1104, 1200),
       {116.5, 5}},
      {"1300x500 on 1920x1080",
       {1300, 500},
       {1920, 1080},
       Rule::D2,
       1300,
       864,
       QRectF(5, 145.5, 1300, 886),
       false,
       QRectF(0, 0, 1300, 739),
       {0, 119.5}},
  };
  for (const ImageCase &c : cases) {
    SCOPED_TRACE(c.name);
    const ImageLayout l = imageLayout(
        c.capture, screen(c.screenSize.width(), c.screenSize.height(), c.screenSize.height() - 25));
    EXPECT_EQ(l.layout.rule, c.rule);
    EXPECT_NEAR(l.layout.width, c.LW, 1e-3);
    EXPECT_NEAR(l.layout.height, c.LH, 1e-3);
    expectRect(l.windowFrame, c.window, "window");
    EXPECT_EQ(l.frameDeferred, c.deferred);
    expectRect(l.holderFrame, c.holder, "holder");
    expectRect(l.canvasFrame, QRectF(c.canvasOrigin, c.capture), "canvas");
    expectRect(l.scrollFrame, QRectF(0, 0, l.frameWidth, c.LH + 22 - 125), "scroll view");
  }
}

TEST(EditorSizing, RuleBoundaries) {
  // Width exactly 1229 takes the rows for wide content; 0.8 SH equal to
  // H + 88 is not rule a.
  EXPECT_NE(layoutSize({1229, 300}, {1920, 1080}).rule, Rule::A);
  EXPECT_EQ(layoutSize({1229, 300}, {1920, 1080}).rule, Rule::D2);
  EXPECT_EQ(layoutSize({800, 632}, {1440, 900}).rule, Rule::C); // 720 == 632 + 88
  EXPECT_EQ(layoutSize({800, 631}, {1440, 900}).rule, Rule::A);
  EXPECT_EQ(layoutSize({1500, 900}, {1920, 1080}).rule, Rule::E3);
  EXPECT_EQ(layoutSize({1500, 950}, {1920, 1200}).rule, Rule::E4);
  EXPECT_EQ(layoutSize({1900, 500}, {1920, 1080}).rule, Rule::D1);
  EXPECT_EQ(layoutSize({1900, 1000}, {1920, 1200}).rule, Rule::E2);
}

TEST(EditorSizing, ATallCaptureNeverGetsAWindowTallerThanTheVisibleArea) {
  const ScreenGeometry s = screen(1440, 900, 875);
  const ImageLayout tall = imageLayout({1000, 1200}, s);
  // The rules alone put it below the screen's bottom edge.
  EXPECT_LT(tall.windowFrame.y(), 0);
  const QRectF visible = s.visibleFrame();
  EXPECT_TRUE(visible.contains(tall.fittedWindowFrame)) << "fitted inside the visible area";
  EXPECT_DOUBLE_EQ(tall.fittedWindowFrame.height(), 875);
  // A window that fits is left as the rules give it.
  const ImageLayout fits = imageLayout({800, 600}, s);
  EXPECT_EQ(fits.fittedWindowFrame, fits.windowFrame);
}

TEST(EditorSizing, FullScreenAndOtherModes) {
  const ScreenGeometry s = screen(1440, 900, 875);
  const FullScreenLayout full = fullScreenLayout({800, 600}, s);
  expectRect(full.canvasFrame, QRectF(320, 75, 800, 600), "full-screen canvas");
  expectRect(full.holderFrame, QRectF(0, 0, 1440, 750), "full-screen holder");
  EXPECT_TRUE(fullScreenLayout({0, 600}, s).canvasFrame.isNull());

  const GifLayout gif = gifLayout(s, 66);
  expectRect(gif.windowFrame, QRectF(0, 0, 1440, 875), "GIF window");
  expectRect(gif.gifGraphicFrame, QRectF(0, 0, 1240, 875 - 66 - 40 - 15 - 22), "GIF canvas");

  const VideoLayout video = videoLayout({1280, 720}, s);
  EXPECT_DOUBLE_EQ(video.windowFrame.width(), 1440);
  EXPECT_DOUBLE_EQ(video.windowFrame.height(), 875);

  // The player keeps the track's size when it fits, else fills the area;
  // the canvas is the aspect-fit of the track in it.
  expectRect(playerFrame({1000, 800}, {640, 480}), QRectF(180, 160, 640, 480), "player");
  expectRect(playerFrame({600, 400}, {1280, 720}), QRectF(0, 0, 600, 400), "player fills");
  expectRect(aspectFit({1280, 720}, QRectF(0, 0, 600, 400)), QRectF(0, 31.25, 600, 337.5),
             "aspect fit");
}

TEST(EditorSizing, LayoutToQtCoordinates) {
  const ScreenGeometry s{QRectF(1920, 0, 1440, 900), QRectF(1920, 25, 1440, 875)};
  EXPECT_EQ(s.visibleFrame(), QRectF(0, 0, 1440, 875));
  EXPECT_EQ(s.toQt(QRectF(90.5, 127.5, 1229, 742)), QRectF(2010.5, 30.5, 1229, 742));
}

} // namespace
