/*
 * Renders a list of graphics off screen through one routine, drawGraphics, into either a PDF
 * writer or an ARGB image. Both targets take their frame from drawingBoundsOfGraphics and shift
 * the painter by minus its origin, so graphics keep their canvas coordinates while the output
 * starts at 0,0. The TIFF and PNG functions encode that image, and the clipboard form bundles the
 * graphics data with the PDF and the encoded images.
 */
#include "drawing/SKTRenderingView.h"

#include "drawing/SKTGraphicProperties.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace SKTRenderingView {

void drawGraphics(QPainter &painter, const SKTGraphicList &graphics, const QRectF &dirtyRect) {
  for (auto it = graphics.crbegin(); it != graphics.crend(); ++it) {
    const QRectF drawingBounds = (*it)->drawingBounds();
    // Rectangles that only touch, or have no width or height, do not intersect, so such a graphic
    // is skipped.
    if (!drawingBounds.intersects(dirtyRect))
      continue;
    painter.save();
    // The clip narrows whatever clip the painter already has; the restore below keeps it from
    // shrinking the next graphic's area.
    painter.setClipRect(drawingBounds, Qt::IntersectClip);
    (*it)->drawContentsInView_isBeingCreateOrEdited(painter, false);
    painter.restore();
  }
}

QByteArray pdfDataWithGraphics(const SKTGraphicList &graphics) {
  const QRectF frame = SKTGraphic::drawingBoundsOfGraphics(graphics);
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  // At 72 dpi one painter unit is one point, so canvas units match the page size given in points.
  writer.setResolution(72);
  // An empty frame still yields a page, 1 by 1 point, where the image function gives up.
  const QSizeF size(std::max(frame.width(), 1.0), std::max(frame.height(), 1.0));
  writer.setPageSize(QPageSize(size, QPageSize::Point));
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  QPainter painter(&writer);
  const QRectF page(QPointF(0, 0), size);
  painter.fillRect(page, Qt::white);
  painter.translate(-frame.x(), -frame.y());
  drawGraphics(painter, graphics, frame);
  // The writer completes the PDF when painting ends, so data is not whole before this.
  painter.end();
  return data;
}

QImage imageWithGraphics_error(const SKTGraphicList &graphics, drawing::DrawingError *error) {
  const QRectF frame = SKTGraphic::drawingBoundsOfGraphics(graphics);
  if (frame.width() <= 0 || frame.height() <= 0) {
    if (error)
      *error = drawing::makeDrawingError(drawing::UnknownWriteError);
    return {};
  }
  // Rounding up keeps a partly covered last pixel: 10.2 by 5 becomes 11 by 5.
  QImage image(int(std::ceil(frame.width())), int(std::ceil(frame.height())),
               QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) {
    if (error)
      *error = drawing::makeDrawingError(drawing::UnknownWriteError);
    return {};
  }
  // A new QImage holds uninitialised pixels.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.translate(-frame.x(), -frame.y());
  drawGraphics(painter, graphics, frame);
  painter.end();
  return image;
}

namespace {
QByteArray encode(const QImage &image, const char *format) {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  // An empty array stands for failure, even if some bytes had reached the buffer.
  if (!writer.write(image))
    return {};
  return data;
}
} // namespace

QByteArray tiffDataWithGraphics_error(const SKTGraphicList &graphics,
                                      drawing::DrawingError *error) {
  // On a null image the error has already been filled in by this call.
  const QImage image = imageWithGraphics_error(graphics, error);
  if (image.isNull())
    return {};
  const QByteArray data = encode(image, "tiff");
  if (data.isEmpty() && error)
    *error = drawing::makeDrawingError(drawing::UnknownWriteError);
  return data;
}

QByteArray pngDataWithGraphics_error(const SKTGraphicList &graphics,
                                     drawing::DrawingError *error) {
  const QImage image = imageWithGraphics_error(graphics, error);
  return image.isNull() ? QByteArray() : encode(image, "png");
}

QMimeData *mimeDataWithGraphics(const SKTGraphicList &graphics) {
  auto *mime = new QMimeData();
  mime->setData(QString::fromLatin1(SKTGraphicProperties::PasteboardMimeType),
                SKTGraphic::pasteboardDataWithGraphics(graphics));
  mime->setData(QStringLiteral("application/pdf"), pdfDataWithGraphics(graphics));
  const QImage image = imageWithGraphics_error(graphics);
  if (!image.isNull()) {
    const QByteArray tiff = encode(image, "tiff");
    // Qt writes TIFF through a plugin that may be absent; the type is then left out rather than
    // offered empty.
    if (!tiff.isEmpty())
      mime->setData(QStringLiteral("image/tiff"), tiff);
    mime->setData(QStringLiteral("image/png"), encode(image, "png"));
  }
  return mime;
}

} // namespace SKTRenderingView
