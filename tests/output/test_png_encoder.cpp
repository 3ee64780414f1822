// The PNG encoder behind every capture file: the bytes are a valid PNG
// (chunk CRCs, one zlib stream whose Adler-32 checks out), decode to the
// same pixels, are RGB when the image is opaque, and do not depend on the
// number of threads.
#include "output/image/PngEncoder.h"

#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <zlib.h>

#include <gtest/gtest.h>

namespace {

struct Chunk {
  QByteArray type, data;
};

// The chunks of a PNG, or an empty list when the signature, a length or a
// CRC is wrong.
QList<Chunk> chunks(const QByteArray &png) {
  QList<Chunk> out;
  if (!png.startsWith("\x89PNG\r\n\x1a\n"))
    return {};
  qsizetype at = 8;
  while (at + 12 <= png.size()) {
    const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
    if (at + 12 + qsizetype(length) > png.size())
      return {};
    const QByteArray typeAndData = png.mid(at + 4, 4 + qsizetype(length));
    const quint32 crc = qFromBigEndian<quint32>(png.constData() + at + 8 + length);
    if (crc != crc32_z(0, reinterpret_cast<const Bytef *>(typeAndData.constData()),
                       size_t(typeAndData.size())))
      return {};
    out.push_back({typeAndData.left(4), typeAndData.mid(4)});
    at += 12 + qsizetype(length);
  }
  return at == png.size() ? out : QList<Chunk>();
}

// The inflated image data (zlib checks the Adler-32); empty on any error.
QByteArray inflated(const QList<Chunk> &list, qsizetype expected) {
  QByteArray stream;
  for (const Chunk &c : list)
    if (c.type == "IDAT")
      stream += c.data;
  QByteArray out(expected, '\0');
  uLongf length = uLongf(expected);
  if (uncompress(reinterpret_cast<Bytef *>(out.data()), &length,
                 reinterpret_cast<const Bytef *>(stream.constData()),
                 uLong(stream.size())) != Z_OK ||
      qsizetype(length) != expected)
    return {};
  return out;
}

QImage screenLike(QSize size, QImage::Format format, bool translucent) {
  QImage image(size, format);
  image.fill(translucent ? QColor(10, 80, 160, 128) : QColor(240, 240, 240));
  QPainter p(&image);
  p.setPen(QPen(Qt::red, 3));
  p.drawLine(0, 0, size.width() - 1, size.height() - 1);
  p.setFont(QFont("DejaVu Sans", 9));
  p.setPen(Qt::black);
  for (int y = 12; y < size.height(); y += 14)
    p.drawText(4, y, QStringLiteral("line %1 of text on a capture").arg(y));
  p.end();
  for (int x = 0; x < size.width(); ++x) // a gradient row: every filter gets used
    image.setPixelColor(x, size.height() / 2, QColor(x % 256, (x * 7) % 256, 255 - x % 256));
  return image;
}

bool samePixels(const QByteArray &png, const QImage &source) {
  QImage decoded;
  return decoded.loadFromData(png, "PNG") && decoded.convertToFormat(QImage::Format_ARGB32) ==
                                                 source.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

TEST(PngEncoder, EveryKindOfImageRoundTripsAsAValidPng) {
  struct Case {
    const char *name;
    QImage image;
    int colourType; // 2 RGB, 6 RGBA
  } cases[] = {
      {"opaque RGB32", screenLike({640, 400}, QImage::Format_RGB32, false), 2},
      {"opaque premultiplied", screenLike({333, 257}, QImage::Format_ARGB32_Premultiplied, false),
       2},
      {"translucent premultiplied",
       screenLike({321, 123}, QImage::Format_ARGB32_Premultiplied, true), 6},
      {"translucent straight", screenLike({200, 100}, QImage::Format_ARGB32, true), 6},
      {"RGB888", screenLike({97, 31}, QImage::Format_RGB888, false), 2},
      {"grayscale", screenLike({64, 64}, QImage::Format_Grayscale8, false), 2},
      {"one pixel", QImage(1, 1, QImage::Format_ARGB32_Premultiplied), 6},
      // Many bands of one row each, and one band of a very wide row.
      {"tall and narrow", screenLike({3, 20000}, QImage::Format_RGB32, false), 2},
      {"wide", screenLike({20000, 3}, QImage::Format_RGB32, false), 2},
  };
  cases[6].image.fill(qRgba(0, 0, 0, 0));
  for (const PngEncoder::Filters filters : {PngEncoder::Filters::Up, PngEncoder::Filters::Adaptive})
    for (const Case &c : cases) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(filters == PngEncoder::Filters::Up ? "Up" : "adaptive");
      const QByteArray png =
          PngEncoder::encode(c.image, {PngEncoder::Settings{}.level, 0, filters});
      const QList<Chunk> list = chunks(png);
      ASSERT_GE(list.size(), 3) << "bad signature, length or CRC";
      EXPECT_EQ(list.first().type, "IHDR");
      EXPECT_EQ(list.last().type, "IEND");
      const QByteArray &header = list.first().data;
      EXPECT_EQ(qFromBigEndian<quint32>(header.constData()), quint32(c.image.width()));
      EXPECT_EQ(qFromBigEndian<quint32>(header.constData() + 4), quint32(c.image.height()));
      EXPECT_EQ(int(header[8]), 8);
      EXPECT_EQ(int(header[9]), c.colourType);
      const int bpp = c.colourType == 2 ? 3 : 4;
      const QByteArray data =
          inflated(list, qsizetype(c.image.height()) * (c.image.width() * bpp + 1));
      ASSERT_FALSE(data.isEmpty()) << "the zlib stream or its Adler-32 is broken";
      EXPECT_TRUE(samePixels(png, c.image));
    }
}

TEST(PngEncoder, BytesDoNotDependOnThreadsAndLevelsTradeSizeOnly) {
  const QImage image = screenLike({1500, 1300}, QImage::Format_ARGB32_Premultiplied, false);
  const QByteArray one = PngEncoder::encode(image, {4, 1});
  EXPECT_EQ(PngEncoder::encode(image, {4, 3}), one);
  EXPECT_EQ(PngEncoder::encode(image, {4, 16}), one);
  const QByteArray fast = PngEncoder::encode(image, {1, 0});
  const QByteArray small = PngEncoder::encode(image, {9, 0});
  EXPECT_TRUE(samePixels(fast, image));
  EXPECT_TRUE(samePixels(small, image));
  EXPECT_LE(small.size(), fast.size());
  // Far below the raw pixels (a stored PNG would be larger than them).
  EXPECT_LT(one.size(), qsizetype(image.width()) * image.height() * 3 / 10);
}

TEST(PngEncoder, PremultipliedPixelsAreWrittenStraight) {
  QImage image(4, 1, QImage::Format_ARGB32_Premultiplied);
  const QRgb straight[] = {qRgba(255, 0, 0, 128), qRgba(10, 200, 30, 1), qRgba(0, 0, 0, 0),
                           qRgba(90, 90, 250, 255)};
  for (int x = 0; x < 4; ++x)
    image.setPixel(x, 0, qPremultiply(straight[x]));
  const QList<Chunk> list = chunks(PngEncoder::encode(image));
  const QByteArray row = inflated(list, 1 + 16);
  ASSERT_EQ(row.size(), 17);
  // The samples are the un-premultiplied values.
  QImage decoded;
  ASSERT_TRUE(decoded.loadFromData(PngEncoder::encode(image), "PNG"));
  for (int x = 0; x < 4; ++x)
    EXPECT_EQ(decoded.convertToFormat(QImage::Format_ARGB32).pixel(x, 0),
              qUnpremultiply(image.pixel(x, 0)))
        << x;
  EXPECT_TRUE(PngEncoder::encode(QImage()).isEmpty());
}

TEST(PngEncoder, PngcheckAcceptsTheFile) {
  if (QStandardPaths::findExecutable("pngcheck").isEmpty())
    GTEST_SKIP() << "pngcheck is not installed";
  QTemporaryDir dir;
  for (const bool translucent : {false, true}) {
    const QString path = dir.filePath(translucent ? "rgba.png" : "rgb.png");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(PngEncoder::encode(
        screenLike({2000, 1200}, QImage::Format_ARGB32_Premultiplied, translucent)));
    file.close();
    QProcess check;
    check.start("pngcheck", {"-v", path});
    ASSERT_TRUE(check.waitForFinished(10000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAll().toStdString();
  }
}

// Opacity is judged along the filtering, band by band: one translucent
// pixel anywhere, in any band or in the rows a band takes as its
// dictionary, makes the whole file RGBA with that pixel intact.
TEST(PngEncoder, OneTranslucentPixelAnywhereMakesTheFileRgba) {
  const QSize size(1200, 1500); // several bands of about 1 MiB
  const QPoint places[] = {{0, 0}, {1199, 1499}, {600, 750}, {5, 290}, {1199, 291}};
  for (const QPoint place : places)
    for (const int threads : {1, 4}) {
      SCOPED_TRACE(QStringLiteral("pixel at %1,%2, %3 threads")
                       .arg(place.x())
                       .arg(place.y())
                       .arg(threads)
                       .toStdString());
      QImage image = screenLike(size, QImage::Format_ARGB32_Premultiplied, false);
      image.setPixel(place, qPremultiply(qRgba(200, 100, 50, 90)));
      const QByteArray png = PngEncoder::encode(image, {PngEncoder::Settings{}.level, threads});
      const QList<Chunk> list = chunks(png);
      ASSERT_GE(list.size(), 3);
      EXPECT_EQ(int(list.first().data[9]), 6);
      EXPECT_TRUE(samePixels(png, image));
    }
}
