#pragma once

// Helpers of the tests that run the sharing windows on the Xvfb display:
// screenshots written to screens/ beside the test for a person to look at,
// colour shares of a picture, and clicks with the X pointer.
#include "platform/Appearance.h"
#include "platform/NotificationCenter.h"
#include "ui/ColorManager.h"

#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QWidget>

namespace screen_test {

inline bool onX11() {
  return QGuiApplication::platformName() == QLatin1String("xcb");
}

// What the X server shows of a window, saved as screens/<name>.png.
inline QImage shoot(QWidget *w, const QString &name, int settleMs = 300) {
  QTest::qWait(settleMs); // let the server paint
  const QImage image = QGuiApplication::primaryScreen()
                           ->grabWindow(0, w->x(), w->y(), w->width(), w->height())
                           .toImage();
  QDir().mkpath("screens");
  image.save("screens/" + name + ".png");
  return image;
}

// Share of pixels within tolerance of the colour.
inline double share(const QImage &image, const QColor &color, int tolerance = 12) {
  int hits = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      hits += qAbs(c.red() - color.red()) < tolerance &&
              qAbs(c.green() - color.green()) < tolerance &&
              qAbs(c.blue() - color.blue()) < tolerance;
    }
  return double(hits) / (image.width() * image.height());
}

// The dark or the light appearance, as the desktop's switch gives it: the
// palette, the appearance the windows ask for, and the change notification.
inline void setDark(bool dark) {
  QApplication::setPalette(dark ? testing_support::darkPalette()
                                : QApplication::style()->standardPalette());
  platform::Appearance::instance().setOverride(dark);
  platform::NotificationCenter::defaultCenter().post(NSNotification::appAppearanceChanged(),
                                                     nullptr);
}

// Back to the desktop's own appearance.
inline void resetAppearance() {
  platform::Appearance::instance().setOverride(std::nullopt);
  QApplication::setPalette(QApplication::style()->standardPalette());
}

inline void clickWithXdotool(QWidget *button) {
  const QPoint at = button->mapToGlobal(button->rect().center());
  QProcess::execute("xdotool", {"mousemove", "--sync", QString::number(at.x()),
                                QString::number(at.y()), "click", "1"});
}

} // namespace screen_test
