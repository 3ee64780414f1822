#pragma once

#include "platform/grab/ScreenGrabber.h"

#include <QPointer>

#include <memory>

class QScreen;

namespace platform {

class RegionSelectionOverlay;
class XcbShmScreenReader;

// Reads the pixels of the X server's root window: through shared memory
// when the server offers it, else through QScreen::grabWindow. X11 lets
// every client of the display read the screen, so the permission test only
// asks for a screen.
class X11ScreenGrabber : public ScreenGrabber {
public:
  enum class Method { Auto, QtOnly };
  explicit X11ScreenGrabber(Method method = Method::Auto);
  ~X11ScreenGrabber() override;

  bool canRecordScreen() const override;
  void selectRegion(Completion done) override;
  void grabScreenUnderPointer(Completion done) override;
  void grabRect(const QRect &rect, Completion done) override;
  bool isBusy() const override;
  // Makes the shared segment for the largest screen and has it filled.
  void prepare() override;

  // The rectangle (global points) of every screen it touches, composed at
  // the device pixel ratio of the screen under its centre.
  QImage grabGlobalRect(const QRect &rect);
  // The whole of one screen at its own device pixel ratio.
  QImage grabScreen(QScreen *screen);
  // Whether grabs go through shared memory.
  bool usesSharedMemory() const { return shm_ != nullptr; }

private:
  // The grab's picture, or the failure that left it null.
  GrabResult resultOf(const QImage &image) const;

  // A rectangle of one screen, in its logical coordinates, as Format_RGB32
  // at the screen's pixel ratio.
  QImage grabOnScreen(QScreen *screen, const QRect &local);

  std::unique_ptr<XcbShmScreenReader> shm_;
  QPointer<RegionSelectionOverlay> overlay_;
  QString lastFailure_;
};

} // namespace platform
