/*
 * Takes pictures of a whole screen, of a rectangle that may span screens, or of a region the user
 * picks, and hands the outcome to a completion callback. The grabs all end in grabOnScreen, which
 * tries the shared-memory reader first and falls back to Qt's own window grab. A null image means
 * failure; its reason is left in lastFailure_, which resultOf turns into the reported result.
 * Because that string is shared by all grabs, it has to be read before the next grab starts.
 */
#include "platform/grab/X11ScreenGrabber.h"

#include "platform/grab/RegionSelectionOverlay.h"
#include "platform/grab/XcbShmScreenReader.h"

#include <QCursor>
#include <QGuiApplication>
#include <QObject>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include <cmath>
#include <memory>

namespace platform {

X11ScreenGrabber::X11ScreenGrabber(Method method) {
  // With QtOnly, or on another platform, shm_ stays null and the grabs go through
  // QScreen::grabWindow.
  if (method == Method::Auto && QGuiApplication::platformName() == QLatin1String("xcb"))
    shm_ = XcbShmScreenReader::create();
}

X11ScreenGrabber::~X11ScreenGrabber() {
  // The overlay's screen callback uses this object, so an open selection is ended before the
  // object goes.
  if (overlay_)
    overlay_->cancel();
}

bool X11ScreenGrabber::canRecordScreen() const {
  return !QGuiApplication::screens().isEmpty();
}

bool X11ScreenGrabber::isBusy() const {
  return !overlay_.isNull();
}

void X11ScreenGrabber::prepare() {
  if (!shm_)
    return;
  // The segment grows to the largest read it has served: the largest screen.
  QRect largest;
  for (QScreen *screen : QGuiApplication::screens()) {
    // A screen of 1280x720 points at ratio 1.5 counts as 1920x1080 pixels.
    const QRect native(screen->geometry().topLeft(),
                       (QSizeF(screen->geometry().size()) * screen->devicePixelRatio()).toSize());
    if (qint64(native.width()) * native.height() > qint64(largest.width()) * largest.height())
      largest = native;
  }
  // The reader refuses a rectangle that leaves the root window, so it is clipped first.
  if (!largest.isEmpty())
    shm_->prepare(largest.intersected(QRect(QPoint(), shm_->rootSize())));
}

QImage X11ScreenGrabber::grabOnScreen(QScreen *screen, const QRect &local) {
  const qreal dpr = screen->devicePixelRatio();
  if (shm_) {
    // Screens sit in the root window at their native top-left corner; only
    // their sizes are scaled.
    const QPoint origin = screen->geometry().topLeft();
    // For a screen at (1920, 0) with ratio 2, the local rectangle (10, 20, 100x50) becomes (1940,
    // 40, 200x100).
    const QRect native(origin.x() + int(std::lround(local.x() * dpr)),
                       origin.y() + int(std::lround(local.y() * dpr)),
                       int(std::lround(local.width() * dpr)),
                       int(std::lround(local.height() * dpr)));
    QImage image = shm_->read(native);
    // A null image is not yet a failure: the grab goes on to the slower way below.
    if (!image.isNull()) {
      image.setDevicePixelRatio(dpr);
      return image;
    }
  }
  QImage image =
      screen->grabWindow(0, local.x(), local.y(), local.width(), local.height()).toImage();
  if (image.isNull()) {
    lastFailure_ = shm_ ? QObject::tr("The display server gave no picture of the screen, neither "
                                      "through shared memory nor directly.")
                        : QObject::tr("The display server gave no picture of the screen.");
    return image;
  }
  if (image.format() != QImage::Format_RGB32)
    image = std::move(image).convertToFormat(QImage::Format_RGB32);
  image.setDevicePixelRatio(dpr);
  return image;
}

QImage X11ScreenGrabber::grabScreen(QScreen *screen) {
  if (!screen) {
    lastFailure_ = QObject::tr("There is no screen to capture.");
    return {};
  }
  return grabOnScreen(screen, QRect(QPoint(), screen->geometry().size()));
}

QImage X11ScreenGrabber::grabGlobalRect(const QRect &rect) {
  if (rect.isEmpty()) {
    lastFailure_ = QObject::tr("The region to capture is empty.");
    return {};
  }
  // The centre may fall in a gap between screens; the primary screen then sets the pixel ratio.
  QScreen *anchor = QGuiApplication::screenAt(rect.center());
  if (!anchor)
    anchor = QGuiApplication::primaryScreen();
  if (!anchor) {
    lastFailure_ = QObject::tr("There is no screen to capture.");
    return {};
  }
  const qreal dpr = anchor->devicePixelRatio();

  // The common case: the rectangle lies on one screen.
  if (anchor->geometry().contains(rect)) {
    return grabOnScreen(anchor, rect.translated(-anchor->geometry().topLeft()));
  }

  const QSize pixels(int(std::lround(rect.width() * dpr)), int(std::lround(rect.height() * dpr)));
  QImage result(pixels, QImage::Format_RGB32);
  // Parts of the rectangle that no screen covers, or whose screen gave no picture, stay black.
  result.fill(Qt::black);
  result.setDevicePixelRatio(dpr);
  QPainter painter(&result);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  int grabbed = 0;
  // Without this, a rectangle that touches no screen would report the reason of some earlier grab.
  lastFailure_.clear();
  for (QScreen *screen : QGuiApplication::screens()) {
    const QRect part = rect.intersected(screen->geometry());
    if (part.isEmpty())
      continue;
    const QRect local = part.translated(-screen->geometry().topLeft());
    const QImage piece = grabOnScreen(screen, local);
    if (piece.isNull())
      continue;
    // The target is in points from the rectangle's corner, the source in the piece's pixels, so a
    // piece of another ratio is scaled. With the rectangle at x 1800 and the screen at 1920, the
    // piece lands at 120 points.
    painter.drawImage(QRectF(part.translated(-rect.topLeft())), piece, QRectF(piece.rect()));
    ++grabbed;
  }
  painter.end();
  if (grabbed)
    return result;
  // No screen gave a picture: a failure with its reason, not a black image.
  if (lastFailure_.isEmpty())
    lastFailure_ = QObject::tr("There is no screen to capture.");
  return {};
}

GrabResult X11ScreenGrabber::resultOf(const QImage &image) const {
  return image.isNull() ? GrabResult::failed(lastFailure_) : GrabResult::captured(image);
}

void X11ScreenGrabber::selectRegion(Completion done) {
  if (overlay_) { // one selection at a time
    done(GrabResult::failed(QObject::tr("A region selection is already open.")));
    return;
  }
  // A selection over no frozen screen is a failure, not a cancel.
  struct Freeze {
    bool anyScreen = false;
    QString failure;
  };
  // Held jointly by both callbacks below, which may run after this function has returned.
  auto freeze = std::make_shared<Freeze>();
  overlay_ = new RegionSelectionOverlay([this, freeze](QScreen *screen) {
    QImage image = grabScreen(screen);
    if (image.isNull())
      freeze->failure = lastFailure_;
    else
      freeze->anyScreen = true;
    return image;
  });
  // A null image alone does not tell a cancel from a failure; it counts as a cancel only if at
  // least one screen was frozen.
  overlay_->start([freeze, done = std::move(done)](const QImage &image) {
    if (!image.isNull())
      done(GrabResult::captured(image));
    else if (!freeze->anyScreen)
      done(GrabResult::failed(freeze->failure));
    else
      done(GrabResult::cancelled());
  });
}

void X11ScreenGrabber::grabScreenUnderPointer(Completion done) {
  QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
  if (!screen)
    screen = QGuiApplication::primaryScreen();
  done(resultOf(grabScreen(screen)));
}

void X11ScreenGrabber::grabRect(const QRect &rect, Completion done) {
  done(resultOf(grabGlobalRect(rect)));
}

} // namespace platform
