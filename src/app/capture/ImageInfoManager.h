#pragma once

#include "platform/grab/WindowList.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

// Adds the image-info strip under a fresh capture when the "IncludeInfoKey"
// setting asks for it: which application and window the capture shows, its
// version and the system. Captures wider than 500 points get the full strip,
// narrower ones the compact strip.
class ImageInfoManager {
public:
  struct Texts {
    QString appName, version, device, windowTitle;
  };
  // Where the capture was taken; the real one reads the pointer and screens.
  struct Desk {
    QPoint pointer;        // global points, y down
    QRect screen;          // geometry of the screen the capture belongs to
    QRect availableScreen; // its area without panels
    qreal backingScale = 1;
  };

  explicit ImageInfoManager(
      std::unique_ptr<platform::WindowList> windows = platform::makeX11WindowList());

  // Tests replace the desk and the setting.
  std::function<Desk()> deskSource;
  std::function<bool()> enabledSource;

  QImage mergeAppInfoWithImage(const QImage &capture);

  std::optional<platform::WindowListEntry> findCapturedAppWindow(const QSizeF &captureSize,
                                                                 const Desk &desk);
  static Texts capturedAppInfo(const std::optional<platform::WindowListEntry> &window);
  static QString deviceText();
  QImage makeFullWidthInfoStrip(const QSizeF &captureSize, const Texts &texts, qreal dpr,
                                qreal backingScale);
  QImage makeHalfWidthInfoStrip(const Texts &texts, qreal dpr);
  // The capture above the strip. A capture wider than the strip keeps its
  // full width: the strip row is widened (grey) instead of cutting it.
  static QImage mergeImageWithInfoStrip(const QImage &capture, const QImage &strip);
  static QImage getImageWithView(QWidget *view, qreal dpr);

private:
  static Desk realDesk();
  std::unique_ptr<platform::WindowList> windows_;
};
