/*
 * Turns a fresh capture into one with an information strip below it, or hands it back untouched
 * when the strip is disabled or cannot be made. The pointer position and the window list decide
 * which window's names are shown; the texts go into an off-screen widget, which is rendered to an
 * image at the capture's pixel ratio and joined to the capture row by row. Sizes are in points
 * until the widget is rendered and in pixels from there on, so the pixel ratio has to travel with
 * the images.
 */
#include "app/capture/ImageInfoManager.h"

#include "app/capture/ImageInfoStrip.h"
#include "platform/grab/ImageMemory.h"
#include "preferences/SharedConstants.h"

#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QScreen>
#include <QSysInfo>

#include <cmath>
#include <cstdio>
#include <cstring>

ImageInfoManager::ImageInfoManager(std::unique_ptr<platform::WindowList> windows)
    : windows_(std::move(windows)) {}

ImageInfoManager::Desk ImageInfoManager::realDesk() {
  Desk desk;
  desk.pointer = QCursor::pos();
  QScreen *screen = QGuiApplication::screenAt(desk.pointer);
  // The pointer can lie outside all screens; the primary screen then stands in. With no screen at
  // all, the rectangles stay empty and the scale stays 1.
  if (!screen)
    screen = QGuiApplication::primaryScreen();
  if (screen) {
    desk.screen = screen->geometry();
    desk.availableScreen = screen->availableGeometry();
    desk.backingScale = screen->devicePixelRatio();
  }
  return desk;
}

QImage ImageInfoManager::mergeAppInfoWithImage(const QImage &capture) {
  const bool enabled = enabledSource ? enabledSource() : SW_PREFERENCES::getImageInfoEnabled();
  if (!enabled || capture.isNull())
    return capture;
  const Desk desk = deskSource ? deskSource() : realDesk();
  // The strip is chosen by width in points, not pixels: 900 pixels at ratio 2 are 450 points and
  // get the compact strip. Exactly 500 points is still compact.
  const QSizeF size = capture.deviceIndependentSize();
  Texts texts = capturedAppInfo(findCapturedAppWindow(size, desk));
  texts.device = deviceText();
  const qreal dpr = capture.devicePixelRatio();
  const QImage strip = size.width() > 500
                           ? makeFullWidthInfoStrip(size, texts, dpr, desk.backingScale)
                           : makeHalfWidthInfoStrip(texts, dpr);
  if (strip.isNull())
    return capture;
  const QImage merged = mergeImageWithInfoStrip(capture, strip);
  // A failed merge costs only the strip; the capture itself is still returned.
  return merged.isNull() ? capture : merged;
}

std::optional<platform::WindowListEntry>
ImageInfoManager::findCapturedAppWindow(const QSizeF &captureSize, const Desk &desk) {
  if (!windows_)
    return std::nullopt;
  const std::optional<qint64> front = windows_->frontmostPid();
  // Without a frontmost process no window is named, not even one under the pointer. The strip is
  // still made, with the device text alone.
  if (!front)
    return std::nullopt;
  const auto list = windows_->onScreenWindows();
  if (!list) {
    std::fputs("Can't get window list\n", stdout);
    return std::nullopt;
  }
  const auto ownedByFront = [&](const platform::WindowListEntry &w) {
    return w.ownerPid && *w.ownerPid == *front;
  };
  const auto firstOwned = [&]() -> std::optional<platform::WindowListEntry> {
    for (const auto &w : *list)
      if (ownedByFront(w))
        return w;
    return std::nullopt;
  };

  const QPoint p = desk.pointer;
  // QRect::bottom() is the last row inside the rectangle: with a usable area of rows 0 to 1039, a
  // pointer at 1040 counts as on the panel. If the frontmost process has no window in the list,
  // both branches fall through to the search under the pointer.
  if (p.y() > desk.availableScreen.bottom()) {
    // The pointer rests on a panel below the usable area.
    if (auto w = firstOwned())
      return w;
  } else if (QSizeF(desk.screen.size()) == captureSize) {
    // A full-screen capture names the frontmost application's front window.
    if (auto w = firstOwned())
      return w;
  }
  // Only layer 0 windows with known bounds and owner qualify here, whereas firstOwned looks at the
  // owner alone.
  const auto underPointer = [&](const platform::WindowListEntry &w) {
    return w.ownerPid && w.bounds && w.layer && *w.layer == 0 && w.bounds->contains(p);
  };
  // Two passes, so that a window of the frontmost process wins over another process's window under
  // the same point, even one listed earlier.
  for (const auto &w : *list)
    if (underPointer(w) && ownedByFront(w))
      return w;
  for (const auto &w : *list)
    if (underPointer(w))
      return w;
  return std::nullopt;
}

ImageInfoManager::Texts
ImageInfoManager::capturedAppInfo(const std::optional<platform::WindowListEntry> &window) {
  Texts t;
  if (!window)
    return t;
  t.appName = window->ownerName;
  t.windowTitle = window->windowName;
  // Linux programs carry no version record the window system could name;
  // the version text stays empty.
  return t;
}

QString ImageInfoManager::deviceText() {
  return QSysInfo::prettyProductName();
}

QImage ImageInfoManager::getImageWithView(QWidget *view, qreal dpr) {
  if (!view || view->size().isEmpty())
    return {};
  // A 360 by 64 point view at ratio 2 becomes 720 by 128 pixels. Setting the ratio before the
  // painter starts lets the view draw in points; the fill is needed because a new QImage holds
  // uninitialised memory.
  QImage image(view->size() * dpr, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(dpr);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  view->render(&painter);
  return image;
}

QImage ImageInfoManager::makeFullWidthInfoStrip(const QSizeF &captureSize, const Texts &texts,
                                                qreal dpr, qreal backingScale) {
  FullWidthImageInfo view(backingScale);
  view.lblAppName->setText(texts.appName);
  view.lblAppVersion->setText(texts.version);
  view.lblDeviceInfo->setText(texts.device);
  view.lblTabName->setText(texts.windowTitle);
  // Rounding up keeps a fractional width covered: 1001 pixels at ratio 2 are 500.5 points, giving
  // a 501 point strip of 1002 pixels. The merge then takes its general path, as the widths differ
  // by one pixel.
  view.resize(int(std::ceil(captureSize.width())), FullWidthImageInfo::kHeight);
  // The view is never shown, so styling and label placement are forced here, after the texts and
  // the size are set.
  view.ensurePolished();
  if (view.layout())
    view.layout()->activate();
  return getImageWithView(&view, dpr);
}

QImage ImageInfoManager::makeHalfWidthInfoStrip(const Texts &texts, qreal dpr) {
  HalfWidthImageInfo view;
  view.lblAppName->setText(texts.appName);
  view.lblAppVersion->setText(texts.version);
  view.lblDeviceInfo->setText(texts.device);
  view.lblTabName->setText(texts.windowTitle);
  view.ensurePolished();
  if (view.layout())
    view.layout()->activate();
  return getImageWithView(&view, dpr);
}

QImage ImageInfoManager::mergeImageWithInfoStrip(const QImage &capture, const QImage &strip) {
  if (capture.isNull() || strip.isNull())
    return {};
  // Pixel sizes: the strip is rendered at the capture's pixel ratio. Rows
  // are copied, not painted: a 4K capture must not cost a full repaint.
  const QImage c = capture.format() == QImage::Format_RGB32
                       ? capture
                       : capture.convertToFormat(QImage::Format_RGB32);
  // Both images must share one format of four bytes per pixel, since the rows below are copied as
  // raw QRgb values.
  const QImage s = strip.convertToFormat(QImage::Format_RGB32);
  const int cw = c.width(), ch = c.height();
  const int sw = s.width(), sh = s.height();
  if (cw == sw) {
    // A full-width strip: its rows go under the capture's own, in the
    // capture's memory when it has room for them (a screen grab's has).
    const QImage merged = platform::withRowsBelow(c, s);
    if (!merged.isNull())
      return merged;
  }
  const int width = std::max(cw, sw);
  QImage merged = platform::makeLargeImage(QSize(width, ch + sh), QImage::Format_RGB32);
  if (merged.isNull())
    return {};
  const QRgb grey = qRgb(232, 232, 232);
  // The narrower image is centred. A capture of 300 by 200 over a strip of 360 by 64 gives a 360
  // by 264 result, with the capture starting at column 30 and the strip at row 200. An odd
  // leftover pixel goes to the right.
  const int cx = (width - cw) / 2, sx = (width - sw) / 2;
  const auto copyRows = [&](const QImage &from, int x0, int y0, int w) {
    for (int y = 0; y < from.height(); ++y) {
      auto *dst = reinterpret_cast<QRgb *>(merged.scanLine(y0 + y));
      // The side margins and the copied pixels together cover the whole row, so the new image
      // needs no fill beforehand.
      if (w < width) {
        std::fill(dst, dst + x0, grey);
        std::fill(dst + x0 + w, dst + width, grey);
      }
      std::memcpy(dst + x0, from.constScanLine(y), size_t(w) * sizeof(QRgb));
    }
  };
  copyRows(c, cx, 0, cw);
  copyRows(s, sx, ch, sw);
  // The new image must take over the capture's ratio, or its size in points would be wrong on a
  // scaled screen.
  merged.setDevicePixelRatio(capture.devicePixelRatio());
  return merged;
}
