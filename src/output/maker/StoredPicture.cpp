/*
 * Keeps a picture as encoded bytes with its size and pixel ratio, and decodes it anew on each
 * image call, trading time for memory.
 */
#include "output/maker/StoredPicture.h"

#include "output/image/PngEncoder.h"

#include <QBuffer>
#include <QImageReader>

StoredPicture StoredPicture::fromImage(const QImage &image) {
  StoredPicture p;
  if (image.isNull())
    return p;
  // The fastest level: the bytes only wait in memory.
  p.bytes_ = PngEncoder::encode(image, {1, 0});
  p.size_ = image.size();
  p.decodedBytes_ = image.sizeInBytes();
  p.devicePixelRatio_ = image.devicePixelRatio();
  return p;
}

// Keeps the file's own bytes without encoding again; the decoded image only supplies the
// measurements.
StoredPicture StoredPicture::fromFile(const QByteArray &bytes, const QImage &decoded) {
  StoredPicture p;
  if (bytes.isEmpty() || decoded.isNull())
    return p;
  p.bytes_ = bytes;
  p.size_ = decoded.size();
  p.decodedBytes_ = decoded.sizeInBytes();
  p.devicePixelRatio_ = decoded.devicePixelRatio();
  return p;
}

QImage StoredPicture::image() const {
  if (bytes_.isEmpty())
    return {};
  QBuffer buffer;
  buffer.setData(bytes_);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  QImage image = reader.read();
  // The ratio is kept apart from the bytes and put back after decoding.
  image.setDevicePixelRatio(devicePixelRatio_);
  return image;
}
