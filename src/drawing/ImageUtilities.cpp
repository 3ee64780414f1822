#include "drawing/ImageUtilities.h"

#include "drawing/WatermarkManager.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QWidget>
#include <QtDebug>

#include <cmath>
#include <cstdio>

namespace NSImage {

namespace {

QSize rotatedCanvas(const QSize &size, float a) {
  if (a == -270 || a == -90 || a == 90 || a == 270)
    return QSize(size.height(), size.width());
  if (a == -180 || a == 180)
    return size;
  const int side = std::max(size.width(), size.height());
  return QSize(side, side);
}

QImage drawTransformed(const QImage &image, const QSize &canvas, float degrees, double scale) {
  QImage result(canvas, QImage::Format_ARGB32_Premultiplied);
  result.fill(Qt::transparent);
  QPainter painter(&result);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.translate(canvas.width() / 2.0, canvas.height() / 2.0);
  painter.scale(scale, scale);
  painter.rotate(-degrees); // y grows downward here
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(QPointF(-image.width() / 2.0, -image.height() / 2.0), image);
  painter.end();
  return result;
}

QImage canvasWith(const QSize &size, const QColor &color) {
  QImage result(size, QImage::Format_ARGB32_Premultiplied);
  result.fill(color.isValid() ? color : QColor(Qt::transparent));
  return result;
}

bool anyEmpty(const QImage &image, const QSize &size) {
  return size.width() <= 0 || size.height() <= 0 || image.width() <= 0 || image.height() <= 0;
}

QImage fitted(const QImage &image, const QSize &size, const QColor &color, bool neverEnlarge) {
  if (anyEmpty(image, size))
    return image;
  const double rx = double(size.width()) / image.width();
  const double ry = double(size.height()) / image.height();
  const double k = (neverEnlarge && rx > 1 && ry > 1) ? 1.0 : std::min(rx, ry);
  const int sw = int(image.width() * k), sh = int(image.height() * k);
  QImage result = canvasWith(size, color);
  QPainter painter(&result);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const int x = size.width() / 2 - sw / 2, y = size.height() / 2 - sh / 2;
  painter.drawImage(QRect(x, y, sw, sh), image);
  painter.end();
  return result;
}

} // namespace

QImage imageRotated(const QImage &image, float degrees) {
  const float a = std::fmod(degrees, 360.0f);
  if (a == 0)
    return image;
  return drawTransformed(image, rotatedCanvas(image.size(), a), a, 1.0);
}

QImage imageRotatedByDegreesWithDegrees(const QImage &image, float degrees) {
  return imageRotated(image, degrees);
}

QImage imageRotated_inRect(const QImage &image, float degrees, const QRectF &rect) {
  float a = std::fmod(degrees, 360.0f);
  if (a == 0)
    a = 0.01f;
  const QRectF b = WatermarkManager::getBoundingRectAfterRotationWithRect_angle(rect, 45);
  double k = 1;
  if (b.width() > 0 && b.height() > 0)
    k = std::max(rect.width() / b.width(), rect.height() / b.height()) - 0.015;
  return drawTransformed(image, rotatedCanvas(image.size(), a), a, k);
}

QImage resizeImage_size(const QImage &image, const QSize &size) {
  if (anyEmpty(image, size))
    return image;
  return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage resizeImageAspectFill_size(const QImage &image, const QSize &size) {
  if (anyEmpty(image, size))
    return image;
  const double k =
      std::min(double(size.width()) / image.width(), double(size.height()) / image.height());
  const QSize scaled(int(image.width() * k), int(image.height() * k));
  if (scaled.isEmpty())
    return image;
  return image.scaled(scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage resizeImageToFit_size_color(const QImage &image, const QSize &size, const QColor &color) {
  return fitted(image, size, color, true);
}

QImage resizeImageAspectFill_size_color(const QImage &image, const QSize &size,
                                        const QColor &color) {
  return fitted(image, size, color, false);
}

QImage resizeImageToFit_size(const QImage &image, const QSize &size) {
  return fitted(image, size, QColor(), true);
}

QImage imageToGreyImage(const QImage &image) {
  if (image.isNull())
    return {};
  const QImage source = image.convertToFormat(QImage::Format_ARGB32);
  QImage result(source.size(), QImage::Format_ARGB32);
  for (int y = 0; y < source.height(); ++y) {
    const QRgb *in = reinterpret_cast<const QRgb *>(source.constScanLine(y));
    QRgb *out = reinterpret_cast<QRgb *>(result.scanLine(y));
    for (int x = 0; x < source.width(); ++x) {
      const int grey = qGray(in[x]);
      out[x] = qRgba(grey, grey, grey, qAlpha(in[x]));
    }
  }
  return result;
}

QImage oval(const QImage &image) {
  QImage result(image.size(), QImage::Format_ARGB32_Premultiplied);
  result.fill(Qt::transparent);
  QPainter painter(&result);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath path;
  path.addEllipse(QRectF(0, 0, image.width(), image.height()));
  painter.setClipPath(path);
  painter.drawImage(0, 0, image);
  painter.end();
  return result;
}

QByteArray pngData(const QImage &image) {
  if (image.isNull())
    return {};
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG"))
    return {};
  return data;
}

bool pngWriteTo(const QImage &image, const QString &path, QString *error) {
  const QByteArray data = pngData(image);
  if (data.isEmpty()) {
    if (error)
      *error = QStringLiteral("The image could not be encoded as PNG.");
    return false;
  }
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
    // The write error's description, as one line on standard output.
    const QString reason = file.errorString().simplified();
    std::printf("%s\n", reason.toLocal8Bit().constData());
    std::fflush(stdout);
    if (error)
      *error = file.errorString();
    return false;
  }
  return true;
}

QVariantMap GifFrames::toDictionary() const {
  QVariantList imageList, durationList;
  for (const QImage &image : images)
    imageList << image;
  for (int duration : durations)
    durationList << duration;
  return {{QStringLiteral("image"), imageList}, {QStringLiteral("duration"), durationList}};
}

namespace {
GifFrames readFrames(QImageReader &reader, QString *error, qint64 maxTotalPixels) {
  GifFrames frames;
  if (!reader.canRead())
    return frames;
  const QSize size = reader.size();
  const int count = reader.imageCount();
  if (size.isValid() && count > 0 &&
      qint64(size.width()) * size.height() * count > maxTotalPixels) {
    if (error)
      *error = QStringLiteral("The GIF has too many frames or pixels to open.");
    return frames;
  }
  qint64 totalPixels = 0;
  while (reader.canRead()) {
    QImage image = reader.read();
    if (image.isNull())
      break;
    totalPixels += qint64(image.width()) * image.height();
    if (totalPixels > maxTotalPixels) {
      if (error)
        *error = QStringLiteral("The GIF has too many frames or pixels to open.");
      return GifFrames();
    }
    const int delayMs = std::max(0, reader.nextImageDelay());
    const int hundredths = int(std::lround(delayMs / 10.0));
    frames.images.append(image);
    frames.durations.append(hundredths / 100);
    if (count > 0 && frames.images.size() >= count)
      break;
  }
  return frames;
}
} // namespace

GifFrames framesDictionaryWithAnimatedGIFURL(const QString &path, QString *error,
                                             qint64 maxTotalPixels) {
  QImageReader reader(path, "gif");
  reader.setDecideFormatFromContent(true);
  return readFrames(reader, error, maxTotalPixels);
}

GifFrames framesDictionaryWithAnimatedGIFData(const QByteArray &data, QString *error,
                                              qint64 maxTotalPixels) {
  QBuffer buffer;
  buffer.setData(data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "gif");
  return readFrames(reader, error, maxTotalPixels);
}

} // namespace NSImage

namespace NSView {

QImage imageCompressedByFactor_andImage(float, const QImage &image) {
  QImage result;
  result.loadFromData(NSImage::pngData(image), "PNG");
  return result;
}

QImage imageRepresentation(QWidget *view) {
  if (!view)
    return {};
  const QImage image = view->grab().toImage();
  qDebug("%lld", qlonglong(image.sizeInBytes()));
  return imageCompressedByFactor_andImage(1.0f, image);
}

QByteArray dataRepresentation(QWidget *view) {
  if (!view)
    return {};
  return NSImage::pngData(view->grab().toImage());
}

} // namespace NSView
