#pragma once

#include "platform/grab/ScreenGrabber.h"

#include <QPointer>

class QScreen;

namespace platform {

class RegionSelectionOverlay;

// Reads the pixels of the X server's root window through QScreen::grabWindow.
// X11 lets every client of the display read the screen, so the permission
// test only asks for a screen.
class X11ScreenGrabber : public ScreenGrabber {
public:
  X11ScreenGrabber() = default;
  ~X11ScreenGrabber() override;

  bool canRecordScreen() const override;
  void selectRegion(Completion done) override;
  void grabScreenUnderPointer(Completion done) override;
  void grabRect(const QRect &rect, Completion done) override;
  bool isBusy() const override;

  // The rectangle (global points) of every screen it touches, composed at
  // the device pixel ratio of the screen under its centre.
  static QImage grabGlobalRect(const QRect &rect);
  // The whole of one screen at its own device pixel ratio.
  static QImage grabScreen(QScreen *screen);

private:
  QPointer<RegionSelectionOverlay> overlay_;
};

} // namespace platform
