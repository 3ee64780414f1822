/*
 * Finds the screen to lay the editor out on and converts rectangles between Qt's downward y axis
 * and the layout's upward one.
 */
#include "editor/ScreenInfo.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace {
const ScreenInfo *installed = nullptr;
}

QRectF ScreenGeometry::visibleFrame() const {
  // With a frame 800 high at y 0 and a visible area from 30 to 750, the layout y is 800 - 750 =
  // 50.
  return QRectF(visible.x() - frame.x(), frame.bottom() - visible.bottom(), visible.width(),
                visible.height());
}

QRectF ScreenGeometry::toQt(const QRectF &r) const {
  // The reverse: layout y 50 and height 720 give 0 + 800 - 50 - 720 = 30.
  return QRectF(frame.x() + r.x(), frame.y() + frame.height() - r.y() - r.height(), r.width(),
                r.height());
}

ScreenGeometry ScreenInfo::mainScreen() const {
  QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
  if (!screen)
    screen = QGuiApplication::primaryScreen();
  if (!screen)
    return {};
  return {QRectF(screen->geometry()), QRectF(screen->availableGeometry())};
}

const ScreenInfo &ScreenInfo::get() {
  static const ScreenInfo real;
  return installed ? *installed : real;
}

void ScreenInfo::install(const ScreenInfo *info) {
  // Only the pointer is kept, so the caller's object has to outlive its installation.
  installed = info;
}
