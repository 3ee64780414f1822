#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

// A maker frame's picture kept compressed: the bytes of the file it came
// from, or a PNG of a picture made in memory (lossless either way). It is
// decoded only when someone needs the pixels (the canvas shows the frame,
// a writer renders it), so fifty 1080p frames cost their files' sizes, not
// 8 MB each. Copies share the bytes. Safe to read on any thread.
class StoredPicture {
public:
  StoredPicture() = default;
  // A picture made in memory.
  static StoredPicture fromImage(const QImage &image);
  // The bytes of an image file and the picture they decode to (given, so
  // the file is decoded once).
  static StoredPicture fromFile(const QByteArray &bytes, const QImage &decoded);

  bool isNull() const { return bytes_.isEmpty(); }
  QSize size() const { return size_; }
  // The decoded picture's size in bytes (what holding it would cost).
  qsizetype sizeInBytes() const { return decodedBytes_; }
  // The pixels (null when there is no picture or it cannot be decoded).
  QImage image() const;

private:
  QByteArray bytes_;
  QSize size_;
  qsizetype decodedBytes_ = 0;
  qreal devicePixelRatio_ = 1.0;
};
