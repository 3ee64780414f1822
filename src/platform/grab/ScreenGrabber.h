#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

namespace platform {

// Takes pixels from the screen. Every grab is asynchronous: the completion
// runs once, on the main thread, with the captured image, or with a null
// image when the user cancelled or the grab failed. Images carry the device
// pixel ratio of the screen they came from, so their size in points is
// image.deviceIndependentSize().
class ScreenGrabber {
public:
  using Completion = std::function<void(const QImage &image)>;

  virtual ~ScreenGrabber() = default;

  // Whether the session lets this program read the screen at all.
  virtual bool canRecordScreen() const = 0;

  // Lets the user drag a region over a frozen picture of every screen.
  // Escape, or a click without a drag, cancels.
  virtual void selectRegion(Completion done) = 0;

  // The whole screen under the pointer.
  virtual void grabScreenUnderPointer(Completion done) = 0;

  // Exactly the rectangle, in global logical coordinates (points).
  virtual void grabRect(const QRect &rect, Completion done) = 0;

  // A region selection or portal request is still open.
  virtual bool isBusy() const = 0;

  // Readies, while the program is idle, what the first grab would otherwise
  // set up and fault in (memory shared with the display server), so that
  // it is as quick as the ones after it. Nothing by default.
  virtual void prepare() {}
};

// The grabber for this session: the X11 one on an X session, the desktop
// portal on a Wayland session.
std::unique_ptr<ScreenGrabber> makeScreenGrabber();

bool isWaylandSession();

// Where a fixed-size region sits on a screen: "Center", "Bottom Left",
// "Bottom Right", "Top Left" or "Top Right"; anything else puts it at the
// screen's top-left corner. Coordinates are global, y grows downward.
QRect placeFixedRegion(const QSize &size, const QString &position, const QRect &screen);

} // namespace platform
