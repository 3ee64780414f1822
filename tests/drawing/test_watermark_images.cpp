/*
 * Tests the folder of saved watermark images and the image helpers around it: rotating, fitting,
 * greying, reading GIF frames and taking snapshots of widgets. The store is one shared object that
 * works on a real folder, so tests that need a known state delete the folder first and clear away
 * what they put in its place. References are file URLs, or a fixed name for the built-in image,
 * and only those that resolve to a place inside the folder may load. GIF input is written with
 * giflib, or byte by byte where the declared sizes have to be huge.
 */
#include "DrawingTestSupport.h"

#include "drawing/ImageUtilities.h"
#include "drawing/WatermarkManager.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QUrl>

#include <gif_lib.h>

#include <cmath>
#include <functional>

using Watermarks = DrawingTest;

namespace {

QImage solid(int w, int h, const QColor &color) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(color);
  return image;
}

void touch(const QString &path, const QDateTime &when) {
  // ReadWrite creates a missing file and keeps the contents of one that exists, so saved images
  // can be given a new time. The file must be open for its time to be set.
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
}

// Writes a GIF of `count` w x h frames with the given delays (hundredths);
// a negative delay leaves that frame without a delay of its own.
QString writeGif(const QString &path, int w, int h, const QList<int> &delays) {
  int error = 0;
  // The false argument lets an existing file be overwritten. On failure the function returns an
  // empty path, which the caller can check.
  GifFileType *gif = EGifOpenFileName(path.toLocal8Bit().constData(), false, &error);
  if (!gif)
    return {};
  GifColorType colors[2] = {{0, 0, 0}, {255, 255, 255}};
  ColorMapObject *map = GifMakeMapObject(2, colors);
  // Delays are stored in an extension block, which belongs to the 89a version of the format.
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, w, h, 1, 0, map);
  for (int i = 0; i < delays.size(); ++i) {
    // The block applies to the image that follows it, so it has to be written before the image
    // descriptor.
    if (delays[i] >= 0) {
      GraphicsControlBlock gcb{};
      gcb.DelayTime = delays[i];
      gcb.TransparentColor = NO_TRANSPARENT_COLOR;
      GifByteType extension[4];
      const size_t length = EGifGCBToExtension(&gcb, extension);
      EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension);
    }
    EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr);
    // Frames alternate between the two colours: even ones are black, odd ones white.
    std::vector<GifPixelType> line(w, GifPixelType(i % 2));
    for (int y = 0; y < h; ++y)
      EGifPutLine(gif, line.data(), w);
  }
  // Closing writes the end of the file, so the GIF is not complete before this.
  EGifCloseFile(gif, &error);
  // giflib made its own copy of the map for the screen, so this one is still ours to free.
  GifFreeMapObject(map);
  return path;
}

// A GIF written byte by byte: a logical screen, then frames of the declared
// sizes whose data decodes to almost nothing.
QByteArray declaredGif(int screenW, int screenH, const QList<QSize> &frames) {
  // GIF stores 16-bit numbers low byte first: 4000 is 0x0FA0 and is written as A0, then 0F.
  auto le16 = [](QByteArray &b, int v) {
    b.append(char(v & 0xff));
    b.append(char((v >> 8) & 0xff));
  };
  QByteArray b("GIF89a");
  le16(b, screenW);
  le16(b, screenH);
  b.append(char(0x80)).append('\0').append('\0'); // global table of two colours
  // The lengths are given because the bytes contain zeros, where a plain string would end.
  b.append(QByteArray("\0\0\0\xff\xff\xff", 6));
  for (const QSize &size : frames) {
    b.append(QByteArray("\x21\xf9\x04\x04\x0a\0\0\0", 8)); // delay 0.1 s
    b.append(',');
    le16(b, 0);
    le16(b, 0);
    // The declared size is independent of the data below, so a few bytes can claim a frame of any
    // size up to 65535 a side.
    le16(b, size.width());
    le16(b, size.height());
    b.append('\0');
    b.append(QByteArray("\x02\x02\x44\x01\0", 5)); // clear, one pixel, end
  }
  b.append(';');
  return b;
}

} // namespace

TEST_F(Watermarks, EmptyStoreListsTheBuiltInImageAndMakesTheFolder) {
  WatermarkManager &store = WatermarkManager::shared();
  // Starts without a folder: asking for the list has to create it and still offer the built-in
  // image.
  QDir(store.watermarkFolderLocalPath()).removeRecursively();
  EXPECT_EQ(store.watermarkList(), QStringList{QStringLiteral("default_watermark")});
  EXPECT_TRUE(QDir(store.watermarkFolderLocalPath()).exists());
  const QImage builtIn = store.getWaterMarkImageWithPath(QStringLiteral("default_watermark"));
  EXPECT_EQ(builtIn.size(), QSize(400, 100));
}

// Covers naming, filtering and order together. Files are named by the second, and the expected
// pattern allows a number at the end for a second save within the same one.
TEST_F(Watermarks, SaveListSortAndFilter) {
  WatermarkManager &store = WatermarkManager::shared();
  const QString folder = store.watermarkFolderLocalPath();
  QDir(folder).removeRecursively();
  const auto first = store.saveWatermarkImage(store.greyWatermarkImage(solid(30, 20, Qt::red)));
  const auto second = store.saveWatermarkImage(store.greyWatermarkImage(solid(40, 20, Qt::blue)));
  ASSERT_TRUE(first.saved);
  ASSERT_TRUE(second.saved);
  EXPECT_NE(first.reference, second.reference); // two saves in one second both stay
  const QString firstPath = QUrl(first.reference).toLocalFile();
  const QString secondPath = QUrl(second.reference).toLocalFile();
  EXPECT_TRUE(QFileInfo(firstPath).fileName().contains(QRegularExpression(
      QStringLiteral("^\\d\\d-\\d\\d-\\d{4}-\\d\\d-\\d\\d-\\d\\d(-\\d+)?\\.png$"))));
  // None of these may be listed: an extension in capitals, another image type, no extension, and a
  // hidden file.
  for (const char *name : {"a.PNG", "b.jpg", "c", ".d.png"})
    touch(folder + QLatin1Char('/') + QLatin1String(name), QDateTime::currentDateTime());
  const QDateTime now = QDateTime::currentDateTime();
  // The times are set by hand because two saves may fall within one second. The first save gets
  // the newer time, so the expected order follows the file times and not the order of saving.
  touch(firstPath, now.addSecs(-10));
  touch(secondPath, now.addSecs(-20));
  touch(folder + QStringLiteral("/e.png"), now.addSecs(-5));

  const QStringList list = store.watermarkList();
  // Three PNG files, newest first at 5, 10 and 20 seconds ago, and then the built-in image at the
  // end.
  ASSERT_EQ(list.size(), 4);
  EXPECT_TRUE(list[0].endsWith(QStringLiteral("/e.png")));
  EXPECT_EQ(list[1], first.reference);
  EXPECT_EQ(list[2], second.reference);
  EXPECT_EQ(list[3], QStringLiteral("default_watermark"));

  const QImage loaded = store.getWaterMarkImageWithPath(first.reference);
  ASSERT_EQ(loaded.size(), QSize(30, 20));
  const QColor pixel = loaded.pixelColor(5, 5);
  // Equal channels show that the grey version was saved, as the source was pure red.
  EXPECT_EQ(pixel.red(), pixel.green());
  EXPECT_EQ(pixel.green(), pixel.blue());
  QFile::remove(firstPath);
  // Once the file is gone its reference gives a null image, so no earlier load is served in its
  // place.
  EXPECT_TRUE(store.getWaterMarkImageWithPath(first.reference).isNull());
}

TEST_F(Watermarks, ReferencesOutsideTheStoreLoadNothing) {
  QTemporaryDir dir;
  const QString outside = dir.filePath(QStringLiteral("x.png"));
  // The outside file is a real, readable image, so a null result below can only come from where it
  // lies.
  ASSERT_TRUE(solid(4, 4, Qt::red).save(outside));
  WatermarkManager &store = WatermarkManager::shared();
  EXPECT_TRUE(store.getWaterMarkImageWithPath(QUrl::fromLocalFile(outside).toString()).isNull());
  EXPECT_TRUE(store.getWaterMarkImageWithPath(outside).isNull());
  EXPECT_TRUE(store.getWaterMarkImageWithPath(QStringLiteral("http://example.com/x.png")).isNull());
  // A link inside the folder that points out of it is refused too.
  const QString link = store.watermarkFolderLocalPath() + QStringLiteral("/link.png");
  // Clears a link left by an earlier run, since QFile::link() does not replace an existing file.
  QFile::remove(link);
  // The path of the link passes any check on its text; only following it to its target shows that
  // it leads out of the folder.
  ASSERT_TRUE(QFile::link(outside, link));
  EXPECT_TRUE(store.getWaterMarkImageWithPath(QUrl::fromLocalFile(link).toString()).isNull());
  QFile::remove(link);
}

TEST_F(Watermarks, FailedSaveIsReported) {
  WatermarkManager &store = WatermarkManager::shared();
  const QString folder = store.watermarkFolderLocalPath();
  ASSERT_TRUE(QDir(folder).removeRecursively());
  {
    // A file with the folder's name keeps the folder from being created, which makes the save fail
    // even for a user who may write anywhere.
    QFile blocker(folder); // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  }
  const auto result = store.saveWatermarkImage(solid(4, 4, Qt::red));
  EXPECT_FALSE(result.saved);
  EXPECT_FALSE(result.error.isEmpty());
  EXPECT_EQ(store.watermarkList(), QStringList{QStringLiteral("default_watermark")});
  // Frees the path again, so that the store can create its folder there later.
  QFile::remove(folder);
}

// The store says on standard output whether a save wrote its file, and a
// PNG write error prints its description there, besides what is returned.
TEST_F(Watermarks, SavesAndWriteErrorsPrintTheirLine) {
  QTemporaryDir dir;
  const QString missingFolder = dir.filePath(QStringLiteral("none/x.png"));
  // Each action runs its own checks and then returns the text expected on standard output, because
  // the line for a write error is known only after the call.
  const struct {
    const char *name;
    std::function<QString()> act; // answers the line expected, or empty
  } cases[] = {
      {"store saves",
       [] {
         EXPECT_TRUE(WatermarkManager::shared().saveWatermarkImage(solid(4, 4, Qt::red)).saved);
         return QStringLiteral("image saved\n");
       }},
      {"store cannot encode",
       [] {
         EXPECT_FALSE(WatermarkManager::shared().saveWatermarkImage(QImage()).saved);
         return QStringLiteral("image not saved\n");
       }},
      {"write into a missing folder",
       [&] {
         QString error;
         EXPECT_FALSE(NSImage::pngWriteTo(solid(4, 4, Qt::red), missingFolder, &error));
         EXPECT_FALSE(error.isEmpty());
         // The printed line has its white space collapsed, so a description of several lines still
         // prints as one.
         return error.simplified() + QLatin1Char('\n');
       }},
      {"nothing to write",
       [&] {
         // With no image there is no write error to describe, so the call fails without printing.
         EXPECT_FALSE(NSImage::pngWriteTo(QImage(), missingFolder));
         return QString();
       }},
  };
  for (const auto &c : cases) {
    ::testing::internal::CaptureStdout();
    // The action must run between starting and ending the capture; both calls surround it for that
    // reason.
    const QString expected = c.act();
    const QString printed = QString::fromStdString(::testing::internal::GetCapturedStdout());
    EXPECT_EQ(printed.toStdString(), expected.toStdString()) << c.name;
  }
}

TEST_F(Watermarks, RotatedBoundingRect) {
  struct Case {
    QRectF rect;
    float angle;
    QRectF expected;
  };
  const float pi = float(M_PI);
  // The rectangle turns about its own centre. A quarter turn of 100 x 50 about (50, 25) gives 50 x
  // 100, with its corner at (50 - 25, 25 - 50) = (25, -25).
  const Case cases[] = {
      {{0, 0, 100, 50}, 0, {0, 0, 100, 50}},
      {{0, 0, 100, 50}, pi / 2, {25, -25, 50, 100}},
  };
  for (const Case &c : cases)
    expectRect(WatermarkManager::getBoundingRectAfterRotationWithRect_angle(c.rect, c.angle),
               c.expected, 1e-3);
  // The angle is in radians, even for 45. The cosine is 0.525 and the sine 0.851, so the width is
  // 52.53 + 42.55 = 95.08 and the height 85.09 + 26.27 = 111.36. As degrees, both would be 106.07.
  const QRectF r =
      WatermarkManager::getBoundingRectAfterRotationWithRect_angle({0, 0, 100, 50}, 45);
  EXPECT_NEAR(r.width(), 95.08, 0.01);
  EXPECT_NEAR(r.height(), 111.36, 0.01);
  EXPECT_NEAR(r.center().x(), 50, 1e-3);
  EXPECT_NEAR(r.center().y(), 25, 1e-3);
}

TEST_F(Watermarks, ImageRotationAndFitting) {
  const QImage image = solid(200, 100, Qt::red);
  // Equal cache keys mean the same shared pixels: a whole number of turns returns the input
  // without redrawing it. Angles here are degrees.
  EXPECT_EQ(NSImage::imageRotated(image, 360).cacheKey(), image.cacheKey());
  EXPECT_EQ(NSImage::imageRotated(image, -720).cacheKey(), image.cacheKey());
  EXPECT_EQ(NSImage::imageRotated(image, 90).size(), QSize(100, 200));
  EXPECT_EQ(NSImage::imageRotated(image, -270).size(), QSize(100, 200));
  EXPECT_EQ(NSImage::imageRotated(image, 180).size(), QSize(200, 100));
  const QImage diagonal = NSImage::imageRotated(image, 45);
  // The result is smaller than the full bounding box of the turned image, which would be (200 +
  // 100) x 0.707 = 212 a side.
  EXPECT_EQ(diagonal.size(), QSize(200, 200));
  EXPECT_EQ(diagonal.pixelColor(0, 0).alpha(), 0); // corner cut
  // This variant draws a new image even for an angle of 0.
  EXPECT_NE(NSImage::imageRotated_inRect(image, 0, {0, 0, 100, 100}).cacheKey(), image.cacheKey());

  // The smaller of the two scales is used, 161 / 400 = 0.4025, and the height of 120.75 is cut
  // down to 120, not rounded.
  EXPECT_EQ(NSImage::resizeImageAspectFill_size(solid(400, 300, Qt::red), {161, 121}).size(),
            QSize(161, 120));
  const QImage small = solid(100, 50, Qt::red);
  // The image is centred at its own size, not enlarged: it starts at ((400 - 100) / 2, (300 - 50)
  // / 2) = (150, 125) and ends before (250, 175). The pixels checked lie on both sides of these
  // edges.
  const QImage toFit = NSImage::resizeImageToFit_size_color(small, {400, 300}, Qt::blue);
  EXPECT_EQ(toFit.size(), QSize(400, 300));
  EXPECT_EQ(toFit.pixelColor(149, 150), QColor(Qt::blue));
  EXPECT_EQ(toFit.pixelColor(150, 125), QColor(Qt::red));
  EXPECT_EQ(toFit.pixelColor(250, 175), QColor(Qt::blue));
  // Here the image is enlarged by the smaller of 4 and 6, to 400 x 200. That leaves bands of 50
  // rows above and below, so red covers rows 50 to 249.
  const QImage fill = NSImage::resizeImageAspectFill_size_color(small, {400, 300}, Qt::blue);
  EXPECT_EQ(fill.pixelColor(200, 49), QColor(Qt::blue));
  EXPECT_EQ(fill.pixelColor(200, 50), QColor(Qt::red));
  EXPECT_EQ(fill.pixelColor(399, 249), QColor(Qt::red));
  // A target without width returns the input itself.
  EXPECT_EQ(NSImage::resizeImage_size(small, {0, 10}).cacheKey(), small.cacheKey());
}

TEST_F(Watermarks, GreyCopyKeepsTransparency) {
  QImage image(10, 10, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  // The left half is opaque and the right half clear. A grey format without alpha would turn the
  // clear half opaque.
  for (int x = 0; x < 5; ++x)
    for (int y = 0; y < 10; ++y)
      image.setPixelColor(x, y, QColor(200, 30, 30));
  const QImage grey = NSImage::imageToGreyImage(image);
  EXPECT_EQ(grey.pixelColor(8, 5).alpha(), 0);
  const QColor opaque = grey.pixelColor(2, 5);
  EXPECT_EQ(opaque.alpha(), 255);
  EXPECT_EQ(opaque.red(), opaque.blue());
}

TEST_F(Watermarks, GifFramesAndDurations) {
  QTemporaryDir dir;
  const QString path = writeGif(dir.filePath(QStringLiteral("a.gif")), 8, 6, {10, 100, 250, 5});
  ASSERT_FALSE(path.isEmpty());
  QString error;
  const NSImage::GifFrames frames = NSImage::framesDictionaryWithAnimatedGIFURL(path, &error);
  EXPECT_TRUE(error.isEmpty());
  ASSERT_EQ(frames.images.size(), 4);
  EXPECT_EQ(frames.images[0].size(), QSize(8, 6));
  // The dictionary holds two parallel lists, with one image and one duration for each frame.
  const QVariantMap dictionary = frames.toDictionary();
  EXPECT_EQ(dictionary.value(QStringLiteral("image")).toList().size(), 4);
  EXPECT_EQ(dictionary.value(QStringLiteral("duration")).toList().size(), 4);

  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  EXPECT_EQ(NSImage::framesDictionaryWithAnimatedGIFData(bytes).images.size(), 4);
  // The signature, screen and colour table take 19 bytes, so a cut at 20 leaves no complete frame.
  EXPECT_TRUE(NSImage::framesDictionaryWithAnimatedGIFData(bytes.left(20)).images.isEmpty());
  EXPECT_TRUE(
      NSImage::framesDictionaryWithAnimatedGIFURL(dir.filePath("none.gif")).images.isEmpty());
}

// Durations are whole seconds of each frame's own delay; a GIF whose
// frames would take more than the budget fails before any is decoded.
TEST_F(Watermarks, GifReaderTable) {
  QTemporaryDir dir;
  const QString delays = writeGif(dir.filePath("d.gif"), 8, 6, {10, 100, 250, 5});
  const QString missing = writeGif(dir.filePath("m.gif"), 8, 6, {10, 100, -1});
  auto read = [](const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  // The cost of a frame is that of the whole screen, not of its own size: sixty frames of 1920 x
  // 1080 come to 124,416,000 pixels although each declares one. The small budget of 144 pixels is
  // passed by four frames of 48, which make 192. The row with the budget of 1 << 40 leaves only
  // the bound on a single screen to refuse it, and the last row declares no screen, so the size
  // shows only in its second frame.
  const struct {
    const char *name;
    QByteArray gif;
    qint64 budget;
    QList<int> durations; // expected; empty with an error
  } cases[] = {
      {"delays 0.1, 1.0, 2.5, 0.05 s", read(delays), NSImage::DefaultMaxGifPixels, {0, 1, 2, 0}},
      {"a frame without a delay of its own",
       read(missing),
       NSImage::DefaultMaxGifPixels,
       {0, 1, 0}},
      {"frames beyond a small budget", read(delays), 8 * 6 * 3, {}},
      // 200 bytes whose eight 1 x 1 frames each decode into a 5600 x 5600
      // screen: about 1 GB of frames.
      {"tiny frames on a huge screen",
       declaredGif(5600, 5600, QList<QSize>(8, QSize(1, 1))),
       NSImage::DefaultMaxGifPixels,
       {}},
      // About 200 bytes: eight 1 x 1 frames on a 4000 x 4000 screen, which
      // decoded into 900 MB over 73 s.
      {"eight tiny frames on a 4000 x 4000 screen",
       declaredGif(4000, 4000, QList<QSize>(8, QSize(1, 1))),
       NSImage::DefaultMaxGifPixels,
       {}},
      {"one frame on a screen past the screen bound, whatever the budget",
       declaredGif(4000, 4000, {QSize(1, 1)}),
       qint64(1) << 40,
       {}},
      {"one frame on a 4K screen",
       declaredGif(3840, 2160, {QSize(1, 1)}),
       NSImage::DefaultMaxGifPixels,
       {0}},
      {"sixty 1080p frames: past the total",
       declaredGif(1920, 1080, QList<QSize>(60, QSize(1, 1))),
       NSImage::DefaultMaxGifPixels,
       {}},
      {"a small first frame, then one declared far larger",
       declaredGif(0, 0, {QSize(1, 1), QSize(20000, 20000)}),
       NSImage::DefaultMaxGifPixels,
       {}},
  };
  for (const auto &c : cases) {
    QString error;
    const NSImage::GifFrames frames =
        NSImage::framesDictionaryWithAnimatedGIFData(c.gif, &error, c.budget);
    // Delays are cut down to whole seconds, so 2.5 becomes 2 and 0.1 becomes 0. A frame without a
    // delay gets 0 and does not take over the 1 of the frame before it.
    EXPECT_EQ(frames.durations, c.durations) << c.name;
    EXPECT_EQ(frames.images.size(), c.durations.size()) << c.name;
    EXPECT_EQ(error.isEmpty(), !c.durations.isEmpty()) << c.name;
    // The text is checked as well, since a GIF that could not be read at all would also give no
    // frames and an error.
    if (c.durations.isEmpty())
      EXPECT_TRUE(error.startsWith("The GIF is too large to open")) << c.name;
  }
}

TEST_F(Watermarks, ViewSnapshot) {
  QLabel label(QStringLiteral("snapshot"));
  label.resize(120, 40);
  const QImage image = NSView::imageRepresentation(&label);
  // The snapshot is in device pixels: at a ratio of 2, a label of 120 x 40 gives an image of 240 x
  // 80.
  EXPECT_EQ(image.size(), QSize(120, 40) * label.devicePixelRatioF());
  QImage fromPng;
  EXPECT_TRUE(fromPng.loadFromData(NSView::dataRepresentation(&label), "PNG"));
  EXPECT_EQ(fromPng.size(), image.size());
}
