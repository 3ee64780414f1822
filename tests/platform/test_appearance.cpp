/*
 * Drives the light-or-dark answer through the application palette and through an override, and
 * checks when the change signal fires. The tests share one Appearance singleton and one palette,
 * so the fixture resets both after each test. The two signal tests first set a light palette and
 * only then attach a spy, so a flip during setup is not counted.
 */
#include "platform/Appearance.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>
#include <QSignalSpy>

using platform::Appearance;

namespace {
QPalette paletteWithWindow(const QColor &window) {
  QPalette p = QApplication::palette();
  p.setColor(QPalette::Window, window);
  return p;
}

class AppearanceTest : public ::testing::Test {
protected:
  void TearDown() override {
    Appearance::instance().setOverride(std::nullopt);
    // A light grey, so the next test starts light whatever this one left.
    QApplication::setPalette(paletteWithWindow(QColor(239, 239, 239)));
  }
};
} // namespace

TEST_F(AppearanceTest, PaletteDecidesWithoutPortal) {
  EXPECT_TRUE(Appearance::paletteIsDark(paletteWithWindow(QColor(30, 30, 30))));
  EXPECT_FALSE(Appearance::paletteIsDark(paletteWithWindow(QColor(240, 240, 240))));
  EXPECT_FALSE(Appearance::instance().portalAnswer().has_value());
}

TEST_F(AppearanceTest, FollowsPaletteChangesOncePerFlip) {
  Appearance &a = Appearance::instance();
  QApplication::setPalette(paletteWithWindow(QColor(240, 240, 240)));
  ASSERT_FALSE(a.isDark());
  QSignalSpy spy(&a, &Appearance::changed);

  QApplication::setPalette(paletteWithWindow(QColor(20, 20, 20)));
  QApplication::setPalette(paletteWithWindow(QColor(25, 25, 25))); // still dark: no flip
  ASSERT_EQ(spy.count(), 1);
  // The signal carries the new state: true for dark here, false after the flip back.
  EXPECT_TRUE(spy.at(0).at(0).toBool());
  EXPECT_TRUE(a.isDark());

  QApplication::setPalette(paletteWithWindow(QColor(250, 250, 250)));
  ASSERT_EQ(spy.count(), 2);
  EXPECT_FALSE(spy.at(1).at(0).toBool());
}

TEST_F(AppearanceTest, OverrideWinsAndSignalsOnlyRealFlips) {
  Appearance &a = Appearance::instance();
  QApplication::setPalette(paletteWithWindow(QColor(240, 240, 240)));
  QSignalSpy spy(&a, &Appearance::changed);
  a.setOverride(false); // already light
  EXPECT_EQ(spy.count(), 0);
  // The palette is still at 240, so this goes from light to dark, the only flip counted here.
  a.setOverride(true);
  EXPECT_EQ(spy.count(), 1);
  QApplication::setPalette(paletteWithWindow(QColor(10, 10, 10))); // hidden by the override
  EXPECT_EQ(spy.count(), 1);
  a.setOverride(std::nullopt); // the palette is dark now too
  EXPECT_EQ(spy.count(), 1);
  EXPECT_TRUE(a.isDark());
}
