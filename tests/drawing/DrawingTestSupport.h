/*
 * Gives drawing tests a fixture that puts the app delegate's shared tool settings to known values
 * before each test, with helpers to build graphics by class name and compare rectangles within a
 * tolerance.
 */
#pragma once

#include "appcore/AppDelegate.h"
#include "drawing/SKTGraphic.h"

#include <gtest/gtest.h>

// Resets the editor's shared tool settings the graphics read.
class DrawingTest : public ::testing::Test {
protected:
  void SetUp() override {
    AppDelegate *app = AppDelegate::getAppDelegate();
    app->strokeWidth = 0;
    app->eraserSize = 0;
    app->pixelateSize = 0;
    app->magnifyRatio = 0;
    app->stepCounter = 0;
    app->stepRadius = 50;
  }
  // A graphic that is not a T makes the cast null. EXPECT_TRUE only records the failure, so the
  // caller still receives the null.
  template <class T = SKTGraphic> std::shared_ptr<T> make(const char *className) {
    auto graphic = std::dynamic_pointer_cast<T>(SKTGraphic::create(QString::fromLatin1(className)));
    EXPECT_TRUE(graphic) << className;
    return graphic;
  }
};

inline void expectRect(const QRectF &actual, const QRectF &expected, double tolerance = 1e-6) {
  EXPECT_NEAR(actual.x(), expected.x(), tolerance);
  EXPECT_NEAR(actual.y(), expected.y(), tolerance);
  EXPECT_NEAR(actual.width(), expected.width(), tolerance);
  EXPECT_NEAR(actual.height(), expected.height(), tolerance);
}
