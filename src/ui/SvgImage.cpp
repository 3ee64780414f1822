/*
 * Decodes SVG bytes with QImageReader, its format fixed to "svg", over a read-only buffer;
 * renderFile loads a file's bytes and hands them to render, and a failed open or read gives a null
 * image.
 */
#include "ui/SvgImage.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

namespace SvgImage {

QImage render(const QByteArray &svg, const QSize &pixels) {
  QByteArray bytes = svg;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::ReadOnly))
    return {};
  QImageReader reader(&buffer, "svg");
  // A size with either side below 1 counts as empty, so 0x20 draws at the drawing's own size.
  if (!pixels.isEmpty())
    reader.setScaledSize(pixels);
  QImage image = reader.read();
  if (image.isNull())
    return {};
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QSize size(const QByteArray &svg) {
  QByteArray bytes = svg;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::ReadOnly))
    return {};
  return QImageReader(&buffer, "svg").size();
}

QImage renderFile(const QString &path, const QSize &pixels) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return {};
  return render(file.readAll(), pixels);
}

} // namespace SvgImage
