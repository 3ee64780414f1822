/*
 * Builds the results that grabs report, chooses the grabber for the session and places fixed-size
 * regions. The session test decides between the portal and direct X11 access.
 */
#include "platform/grab/ScreenGrabber.h"

#include "platform/grab/PortalScreenGrabber.h"
#include "platform/grab/X11ScreenGrabber.h"

#include <QGuiApplication>
#include <QObject>

namespace platform {

GrabResult GrabResult::captured(const QImage &image) {
  if (image.isNull())
    return failed(QObject::tr("The screen gave no picture."));
  GrabResult r;
  r.outcome_ = Outcome::Captured;
  r.image_ = image;
  return r;
}

GrabResult GrabResult::cancelled() {
  // Relies on outcome_ starting as Cancelled; another default would change what this returns.
  return GrabResult();
}

GrabResult GrabResult::failed(const QString &reason) {
  GrabResult r;
  r.outcome_ = Outcome::Failed;
  r.reason_ = reason.isEmpty() ? QObject::tr("The screen could not be read.") : reason;
  return r;
}

bool isWaylandSession() {
  // The Qt platform in use comes before the environment: a program running on xcb inside a Wayland
  // session counts as X11. The variable decides only for other platforms.
  const QString qpa = QGuiApplication::platformName();
  if (qpa.startsWith(QLatin1String("wayland")))
    return true;
  if (qpa == QLatin1String("xcb"))
    return false;
  return qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
}

std::unique_ptr<ScreenGrabber> makeScreenGrabber() {
  if (isWaylandSession())
    return std::make_unique<PortalScreenGrabber>();
  return std::make_unique<X11ScreenGrabber>();
}

QRect placeFixedRegion(const QSize &size, const QString &position, const QRect &screen) {
  const int w = size.width(), h = size.height();
  QPoint topLeft = screen.topLeft();
  // On a 1920 x 1080 screen at (1920, 0), a centred 800 x 600 region starts at (2480, 240) and a
  // bottom-right one at (3040, 480). The size is not limited to the screen.
  if (position == QLatin1String("Center"))
    topLeft = screen.topLeft() + QPoint((screen.width() - w) / 2, (screen.height() - h) / 2);
  else if (position == QLatin1String("Bottom Left"))
    topLeft = QPoint(screen.left(), screen.top() + screen.height() - h);
  else if (position == QLatin1String("Bottom Right"))
    topLeft = QPoint(screen.left() + screen.width() - w, screen.top() + screen.height() - h);
  else if (position == QLatin1String("Top Left"))
    topLeft = screen.topLeft();
  else if (position == QLatin1String("Top Right"))
    topLeft = QPoint(screen.left() + screen.width() - w, screen.top());
  return QRect(topLeft, size);
}

} // namespace platform
