/*
 * Rotates, scales, recolours and masks images, encodes them as PNG, and reads animated GIFs. The
 * rotations share one centred drawing routine and the padded resizes share another. A GIF is read
 * in two passes: giflib first walks its records to check the pixel cost and collect the delays,
 * then Qt decodes no more frames than that walk accepted. Widget snapshots go through the same PNG
 * encoder as files.
 */
#include "drawing/ImageUtilities.h"

#include "drawing/WatermarkManager.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QWidget>
#include <QtDebug>

#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

namespace NSImage {

namespace {

// Quarter turns swap the sides and half turns keep them. Any other angle gets a square of the
// longer side, so 300 x 200 at 45 degrees is drawn on 300 x 300 and its far corners are cut off.
// Negative angles are listed because fmod keeps the sign.
QSize rotatedCanvas(const QSize &size, float a) {
  if (a == -270 || a == -90 || a == 90 || a == 270)
    return QSize(size.height(), size.width());
  if (a == -180 || a == 180)
    return size;
  const int side = std::max(size.width(), size.height());
  return QSize(side, side);
}

// The painter applies these steps to the picture in reverse: it is centred on the origin, rotated,
// scaled, then moved to the middle of the canvas. Changing their order would turn it about another
// point. Positive degrees turn counter-clockwise.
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

// An invalid colour means a transparent background, which resizeImageToFit_size relies on when it
// passes QColor().
QImage canvasWith(const QSize &size, const QColor &color) {
  QImage result(size, QImage::Format_ARGB32_Premultiplied);
  result.fill(color.isValid() ? color : QColor(Qt::transparent));
  return result;
}

// Qt scales 1-bit, indexed and other narrow formats in their own format, so
// a smooth scale of a one-colour 1-bit picture comes out as a grey dither:
// such pictures are widened to 32 bits first.
QImage scalable(const QImage &image) {
  switch (image.format()) {
  case QImage::Format_RGB32:
  case QImage::Format_ARGB32:
  case QImage::Format_ARGB32_Premultiplied:
    return image;
  default:
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
  }
}

bool anyEmpty(const QImage &image, const QSize &size) {
  return size.width() <= 0 || size.height() <= 0 || image.width() <= 0 || image.height() <= 0;
}

// The smaller ratio is used so the whole picture fits, centred on the background. For 100 x 50 in
// 300 x 300 the ratios are 3 and 6: with neverEnlarge it stays 100 x 50 at (100, 125), otherwise
// it becomes 300 x 150 at (0, 75). Empty input returns the picture as it is, not at the requested
// size.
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
  // Whole turns drop out, so 450 degrees is handled as 90 and 720 returns the picture unchanged.
  const float a = std::fmod(degrees, 360.0f);
  if (a == 0)
    return image;
  return drawTransformed(image, rotatedCanvas(image.size(), a), a, 1.0);
}

QImage imageRotatedByDegreesWithDegrees(const QImage &image, float degrees) {
  return imageRotated(image, degrees);
}

QImage imageRotated_inRect(const QImage &image, float degrees, const QRectF &rect) {
  // A zero angle is nudged to 0.01 so that an unrotated picture is still scaled and placed on the
  // square canvas, like one at a slanted angle.
  float a = std::fmod(degrees, 360.0f);
  if (a == 0)
    a = 0.01f;
  // The rectangle sets just the scale, taken from its bounding box at 45 degrees whatever the
  // requested angle; the canvas depends on the picture. An empty bounding box leaves the scale at
  // 1 and avoids dividing by zero.
  const QRectF b = WatermarkManager::getBoundingRectAfterRotationWithRect_angle(rect, 45);
  double k = 1;
  if (b.width() > 0 && b.height() > 0)
    k = std::max(rect.width() / b.width(), rect.height() / b.height()) - 0.015;
  return drawTransformed(image, rotatedCanvas(image.size(), a), a, k);
}

QImage resizeImage_size(const QImage &image, const QSize &size) {
  if (anyEmpty(image, size))
    return image;
  return scalable(image).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage resizeImageAspectFill_size(const QImage &image, const QSize &size) {
  if (anyEmpty(image, size))
    return image;
  // Taking the smaller ratio keeps the picture inside size without padding: 400 x 200 into 100 x
  // 100 gives 100 x 50.
  const double k =
      std::min(double(size.width()) / image.width(), double(size.height()) / image.height());
  const QSize scaled(int(image.width() * k), int(image.height() * k));
  // Truncation can bring a side to 0: 1000 x 1 into 100 x 100 would be 100 x 0, so the original is
  // returned.
  if (scaled.isEmpty())
    return image;
  return scalable(image).scaled(scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage resizeImageToFit_size_color(const QImage &image, const QSize &size, const QColor &color) {
  return fitted(image, size, color, true);
}

// Unlike resizeImageToFit_size_color, this also enlarges a picture smaller than size.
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
  // The format without premultiplied alpha matters: otherwise the colours of translucent pixels
  // would already be darkened before the grey value is computed.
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

// An empty array reports failure, for a null image as well as for a failed encoding; pngWriteTo
// depends on that.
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
  // QSaveFile writes to a temporary file and replaces the target at commit, so a failure at any of
  // these steps leaves an existing file as it was.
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

// The two lists run in parallel: the duration at an index belongs to the image at that index.
QVariantMap GifFrames::toDictionary() const {
  QVariantList imageList, durationList;
  for (const QImage &image : images)
    imageList << image;
  for (int duration : durations)
    durationList << duration;
  return {{QStringLiteral("image"), imageList}, {QStringLiteral("duration"), durationList}};
}

namespace {

const QString kTooLarge = QStringLiteral("The GIF has too many frames or pixels to open.");

QString tooLargeText(const GifFileType *gif, qint64 budget) {
  return QStringLiteral("The GIF is too large to open: its %1 x %2 screen and frames need more "
                        "pixels than the %3 million it may use (at most %4 million for one "
                        "frame).")
      .arg(gif->SWidth)
      .arg(gif->SHeight)
      .arg(budget / 1000000)
      .arg(std::min(budget, MaxGifScreenPixels) / 1000000);
}

// What the file declares, read without decoding a single frame.
struct GifLayout {
  QList<int> delays; // hundredths of a second, per frame
};

struct GifSource {
  const QByteArray *data = nullptr;
  qsizetype position = 0;
};

// Giflib calls this for its input, finding the source through the pointer given to DGifOpen, so
// that source must outlive the decoder. The count is capped at what is left; a short count tells
// giflib the data has ended.
int readGifBytes(GifFileType *gif, GifByteType *buffer, int length) {
  auto *source = static_cast<GifSource *>(gif->UserData);
  const qsizetype left = source->data->size() - source->position;
  const int n = int(std::min<qsizetype>(std::max(length, 0), left));
  std::memcpy(buffer, source->data->constData() + source->position, size_t(n));
  source->position += n;
  return n;
}

// Walks the records of the GIF: each frame's declared size is checked, and
// the running total of what decoding would allocate, before the decoder
// sees the file. A frame is decoded into a picture of the logical screen
// (or of the first frame's extent, position included, when the screen is empty),
// and never into less than its own extent. Frames after a damaged record are
// left out.
std::optional<GifLayout> scanGif(const QByteArray &data, qint64 maxTotalPixels, QString *error) {
  // An empty optional means the size was refused and error, if given, was set. Data that is not a
  // GIF gives an empty layout with no error.
  GifSource source{&data, 0};
  int status = 0;
  GifFileType *gif = DGifOpen(&source, readGifBytes, &status);
  if (!gif)
    return GifLayout{}; // not a GIF: nothing to decode
  GifLayout layout;
  // The sides are widened before multiplying, since 65535 x 65535 does not fit in a 32-bit int.
  qint64 canvas = qint64(gif->SWidth) * gif->SHeight;
  const qint64 screenLimit = std::min(maxTotalPixels, MaxGifScreenPixels);
  qint64 total = 0;
  // The value -1 means no delay was announced; such a frame gets 0. It is reset after each
  // accepted frame so a delay is not carried over to the next.
  int pendingDelay = -1; // from a graphic control extension before the frame
  bool tooLarge = canvas > screenLimit, done = false;
  while (!done && !tooLarge) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR)
      break;
    switch (type) {
    case EXTENSION_RECORD_TYPE: {
      int code = 0;
      GifByteType *block = nullptr;
      if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) {
        done = true;
        break;
      }
      GraphicsControlBlock gcb;
      // The first byte of a block is its length, so it is checked before the four bytes of the
      // control block are read.
      if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4 &&
          DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK)
        pendingDelay = gcb.DelayTime;
      // The remaining sub-blocks must be consumed up to the null block, or the next record type
      // would be read from the middle of this extension.
      while (block && !done)
        done = DGifGetExtensionNext(gif, &block) == GIF_ERROR;
      break;
    }
    case IMAGE_DESC_RECORD_TYPE: {
      if (DGifGetImageDesc(gif) == GIF_ERROR) {
        done = true;
        break;
      }
      // The frame's extent from the screen's corner, at least the screen's
      // own sides: a screen with an empty side grows to the frame's position
      // plus its size.
      const qint64 area =
          std::max<qint64>(gif->SWidth, qint64(gif->Image.Left) + gif->Image.Width) *
          std::max<qint64>(gif->SHeight, qint64(gif->Image.Top) + gif->Image.Height);
      // With an empty screen, the first frame's extent becomes the canvas that later frames are
      // charged for.
      if (canvas == 0)
        canvas = area;
      // A frame costs the larger of the canvas and its own extent. On a 100 x 100 screen, a 50 x
      // 50 frame at left 80 and top 0 reaches 130 x 100, so 13000 pixels are added instead of
      // 10000.
      const qint64 largest = std::max(canvas, area);
      total += largest;
      if (largest > screenLimit || total > maxTotalPixels) {
        tooLarge = true;
        break;
      }
      // The delay is recorded before the compressed data is walked, so a frame with damaged data
      // still counts here and the decoder decides whether it yields a picture.
      layout.delays.append(std::max(pendingDelay, 0));
      pendingDelay = -1;
      // Skip the frame's compressed data without decoding it.
      int codeSize = 0;
      GifByteType *block = nullptr;
      if (DGifGetCode(gif, &codeSize, &block) == GIF_ERROR) {
        done = true;
        break;
      }
      while (block && !done)
        done = DGifGetCodeNext(gif, &block) == GIF_ERROR;
      break;
    }
    case TERMINATE_RECORD_TYPE:
    default:
      done = true;
      break;
    }
  }
  // The message reads the screen size from gif, so it has to be made before DGifCloseFile releases
  // it.
  if (tooLarge && error)
    *error = tooLargeText(gif, maxTotalPixels);
  DGifCloseFile(gif, &status);
  if (tooLarge)
    return std::nullopt;
  return layout;
}

GifFrames readFrames(const QByteArray &data, QString *error, qint64 maxTotalPixels) {
  GifFrames frames;
  const std::optional<GifLayout> layout = scanGif(data, maxTotalPixels, error);
  if (!layout || layout->delays.isEmpty())
    return frames;
  QBuffer buffer;
  buffer.setData(data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "gif");
  // Only the frames the structure vouched for are decoded.
  while (frames.images.size() < layout->delays.size() && reader.canRead()) {
    QImage image = reader.read();
    // A frame that fails to decode ends the loop, and the frames before it are kept.
    if (image.isNull())
      break;
    frames.images.append(image);
    // The size of durations before the append is the current frame's index. Integer division gives
    // whole seconds: 250 hundredths become 2, and 10 become 0.
    frames.durations.append(layout->delays[frames.durations.size()] / 100);
  }
  return frames;
}
} // namespace

GifFrames framesDictionaryWithAnimatedGIFURL(const QString &path, QString *error,
                                             qint64 maxTotalPixels) {
  // A file that cannot be opened gives empty frames and leaves error untouched, so callers should
  // test the frames and not just the message.
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return {};
  // A file four times the frame budget is refused without reading it in.
  if (file.size() > maxTotalPixels * 4) {
    if (error)
      *error = kTooLarge;
    return {};
  }
  return readFrames(file.readAll(), error, maxTotalPixels);
}

GifFrames framesDictionaryWithAnimatedGIFData(const QByteArray &data, QString *error,
                                              qint64 maxTotalPixels) {
  return readFrames(data, error, maxTotalPixels);
}

} // namespace NSImage

namespace NSView {

QImage imageCompressedByFactor_andImage(float, const QImage &image) {
  // The picture is encoded as PNG and decoded again; a null image produces no data and so comes
  // back null.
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

// Returns the snapshot's PNG bytes, empty for a null view.
QByteArray dataRepresentation(QWidget *view) {
  if (!view)
    return {};
  return NSImage::pngData(view->grab().toImage());
}

} // namespace NSView
