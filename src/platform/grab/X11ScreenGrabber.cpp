#include "platform/grab/X11ScreenGrabber.h"

#include "platform/grab/RegionSelectionOverlay.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include <cmath>

namespace platform {

X11ScreenGrabber::~X11ScreenGrabber() {
  if (overlay_)
    overlay_->cancel();
}

bool X11ScreenGrabber::canRecordScreen() const { return !QGuiApplication::screens().isEmpty(); }

bool X11ScreenGrabber::isBusy() const { return !overlay_.isNull(); }

QImage X11ScreenGrabber::grabScreen(QScreen *screen) {
  if (!screen)
    return {};
  const QRect g = screen->geometry();
  QImage image = screen->grabWindow(0, 0, 0, g.width(), g.height()).toImage();
  return image;
}

QImage X11ScreenGrabber::grabGlobalRect(const QRect &rect) {
  if (rect.isEmpty())
    return {};
  QScreen *anchor = QGuiApplication::screenAt(rect.center());
  if (!anchor)
    anchor = QGuiApplication::primaryScreen();
  if (!anchor)
    return {};
  const qreal dpr = anchor->devicePixelRatio();

  // The common case: the rectangle lies on one screen.
  if (anchor->geometry().contains(rect)) {
    const QRect local = rect.translated(-anchor->geometry().topLeft());
    QImage image = anchor->grabWindow(0, local.x(), local.y(), local.width(), local.height()).toImage();
    image.setDevicePixelRatio(dpr);
    return image;
  }

  const QSize pixels(int(std::lround(rect.width() * dpr)), int(std::lround(rect.height() * dpr)));
  QImage result(pixels, QImage::Format_RGB32);
  result.fill(Qt::black);
  result.setDevicePixelRatio(dpr);
  QPainter painter(&result);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  for (QScreen *screen : QGuiApplication::screens()) {
    const QRect part = rect.intersected(screen->geometry());
    if (part.isEmpty())
      continue;
    const QRect local = part.translated(-screen->geometry().topLeft());
    const QPixmap pm = screen->grabWindow(0, local.x(), local.y(), local.width(), local.height());
    painter.drawPixmap(QRectF(part.translated(-rect.topLeft())), pm, QRectF(pm.rect()));
  }
  return result;
}

void X11ScreenGrabber::selectRegion(Completion done) {
  if (overlay_) { // one selection at a time
    done(QImage());
    return;
  }
  overlay_ = new RegionSelectionOverlay();
  overlay_->start([done = std::move(done)](const QImage &image) { done(image); });
}

void X11ScreenGrabber::grabScreenUnderPointer(Completion done) {
  QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
  if (!screen)
    screen = QGuiApplication::primaryScreen();
  done(grabScreen(screen));
}

void X11ScreenGrabber::grabRect(const QRect &rect, Completion done) { done(grabGlobalRect(rect)); }

} // namespace platform
