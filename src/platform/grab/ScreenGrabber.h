#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

namespace platform {

// How a grab ended: with a picture, cancelled by the user, or failed, with
// a reason the user can be shown (one or more whole sentences).
class GrabResult {
public:
  enum class Outcome { Captured, Cancelled, Failed };

  // A null image is no capture: it counts as a failure.
  static GrabResult captured(const QImage &image);
  static GrabResult cancelled();
  static GrabResult failed(const QString &reason);

  Outcome outcome() const { return outcome_; }
  bool isCaptured() const { return outcome_ == Outcome::Captured; }
  bool isCancelled() const { return outcome_ == Outcome::Cancelled; }
  bool isFailed() const { return outcome_ == Outcome::Failed; }
  // The picture (null unless captured).
  const QImage &image() const { return image_; }
  // Why the grab failed (empty unless failed).
  const QString &reason() const { return reason_; }

private:
  Outcome outcome_ = Outcome::Cancelled;
  QImage image_;
  QString reason_;
};

// Takes pixels from the screen. Every grab is asynchronous: the completion
// runs once, on the main thread, with the result: the captured image, a
// cancel by the user, or a failure and its reason. Images carry the device
// pixel ratio of the screen they came from, so their size in points is
// image.deviceIndependentSize().
class ScreenGrabber {
public:
  using Completion = std::function<void(const GrabResult &result)>;

  virtual ~ScreenGrabber() = default;

  // Whether the session lets this program read the screen at all.
  virtual bool canRecordScreen() const = 0;

  // Lets the user drag a region over a frozen picture of every screen.
  // Escape, or a click without a drag, cancels. A second selection while
  // one is open fails.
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
