#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QVariantMap>

class QWidget;

// Image operations used across the program (rotation, fitting, the grey
// watermark copy, the oval crop, PNG encoding, animated GIF frames).
namespace NSImage {

// Turned by `degrees` (positive: counter-clockwise on screen). The result
// is h x w for quarter turns, w x h for half turns and a square of the
// larger side otherwise; corners outside it are cut. A multiple of 360
// gives the image itself.
QImage imageRotated(const QImage &image, float degrees);
QImage imageRotatedByDegreesWithDegrees(const QImage &image, float degrees);
// Turned and scaled to be drawn into `rect` (the watermark's drawing).
QImage imageRotated_inRect(const QImage &image, float degrees, const QRectF &rect);

// Stretched to `size` (the image unchanged when either size is empty).
QImage resizeImage_size(const QImage &image, const QSize &size);
// Scaled to fit inside `size`, of the scaled size.
QImage resizeImageAspectFill_size(const QImage &image, const QSize &size);
// `size` filled with `color`, the image centred on it: never enlarged
// (ToFit) or fitted in either direction (AspectFill).
QImage resizeImageToFit_size_color(const QImage &image, const QSize &size, const QColor &color);
QImage resizeImageAspectFill_size_color(const QImage &image, const QSize &size,
                                        const QColor &color);
QImage resizeImageToFit_size(const QImage &image, const QSize &size);

// Grey picture, transparent where the image was transparent.
QImage imageToGreyImage(const QImage &image);
// Clipped to the oval inscribed in the image.
QImage oval(const QImage &image);
QByteArray pngData(const QImage &image);
// Writes the PNG atomically; false with the reason in `error` on failure.
bool pngWriteTo(const QImage &image, const QString &path, QString *error = nullptr);

// The frames of an animated GIF with whole-second durations.
struct GifFrames {
  QList<QImage> images;
  QList<int> durations;
  // {"image": frame images, "duration": whole seconds}
  QVariantMap toDictionary() const;
};
// Before any frame is decoded, the file's structure is read: every frame's
// declared size and the picture it is decoded into (the GIF's logical
// screen, which each frame is composed onto). Reading stops with an error
// (and empty lists) when one frame, or all of them together, would exceed
// `maxTotalPixels`. An unreadable file gives empty lists. A frame without
// a delay of its own lasts 0 seconds.
// Every frame decodes into a picture of the GIF's logical screen: the screen
// and the pixels of all frames together are bounded before decoding.
constexpr qint64 DefaultMaxGifPixels = 96LL * 1024 * 1024; // 384 MiB of frames
constexpr qint64 MaxGifScreenPixels = 3840LL * 2160;       // a 4K screen
GifFrames framesDictionaryWithAnimatedGIFURL(const QString &path, QString *error = nullptr,
                                             qint64 maxTotalPixels = DefaultMaxGifPixels);
GifFrames framesDictionaryWithAnimatedGIFData(const QByteArray &data, QString *error = nullptr,
                                              qint64 maxTotalPixels = DefaultMaxGifPixels);

} // namespace NSImage

// Snapshots of a view.
namespace NSView {

// The view as an image, re-encoded as PNG.
QImage imageRepresentation(QWidget *view);
// PNG bytes of the view at its device pixels.
QByteArray dataRepresentation(QWidget *view);
QImage imageCompressedByFactor_andImage(float factor, const QImage &image);
inline QImage resizeImage_size(const QImage &image, const QSize &size) {
  return NSImage::resizeImage_size(image, size);
}

} // namespace NSView
