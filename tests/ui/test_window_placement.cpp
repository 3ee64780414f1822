// New windows open centred on the screen that holds the pointer; windows
// that have a place (moved, sat on a parent, shown before) keep it.
#include "ui/WindowPlacement.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QScreen>
#include <QTest>
#include <QWidget>

TEST(WindowPlacement, CentresInTheAreaAndStaysInsideIt) {
  const struct {
    QRect area;
    QSize size;
    QPoint at;
  } cases[] = {
      {{0, 0, 1920, 1040}, {600, 400}, {660, 320}},
      {{1920, 0, 1280, 1024}, {600, 400}, {2260, 312}}, // a second screen to the right
      {{0, 30, 800, 570}, {1000, 700}, {0, 30}},        // bigger than the screen: its corner
  };
  for (const auto &c : cases)
    EXPECT_EQ(WindowPlacement::centredIn(c.area, c.size), c.at) << c.area.x();
}

TEST(WindowPlacement, FirstShowCentresOnThePointersScreenAndLaterShowsKeepThePlace) {
  WindowPlacement::install();
  WindowPlacement::install(); // once is enough
  QScreen *screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  QCursor::setPos(screen->geometry().center());
  const QRect area = screen->availableGeometry();

  QWidget window;
  window.resize(300, 200);
  EXPECT_TRUE(WindowPlacement::wantsPlace(&window));
  window.show();
  EXPECT_EQ(window.pos(), WindowPlacement::centredIn(area, {300, 200}));

  // Moved by the user, hidden and shown again: where the user left it.
  window.move(area.topLeft() + QPoint(5, 7));
  window.hide();
  window.show();
  EXPECT_EQ(window.pos(), area.topLeft() + QPoint(5, 7));

  // A window its code placed keeps that place; so do dialogs (Qt centres
  // them), windows on a parent and popups.
  QWidget placed;
  placed.resize(100, 100);
  placed.move(area.topLeft() + QPoint(40, 50));
  placed.show();
  EXPECT_EQ(placed.pos(), area.topLeft() + QPoint(40, 50));
  QDialog dialog;
  EXPECT_FALSE(WindowPlacement::wantsPlace(&dialog));
  QWidget owned(&window, Qt::Window);
  EXPECT_FALSE(WindowPlacement::wantsPlace(&owned));
  QWidget popup(nullptr, Qt::Popup);
  EXPECT_FALSE(WindowPlacement::wantsPlace(&popup));
  QWidget child(&window);
  EXPECT_FALSE(WindowPlacement::wantsPlace(&child));
}
