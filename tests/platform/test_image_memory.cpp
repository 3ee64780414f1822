// Screen-sized images and the reserve that keeps memory mapped for them.
#include "platform/grab/ImageMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace {

using platform::makeLargeImage;
using platform::reservedLargeImageBytes;
using platform::reserveLargeImages;
using platform::withRowsBelow;

struct LargeImageReserve : ::testing::Test {
  void TearDown() override { reserveLargeImages(QSize(), QImage::Format_RGB32, 0); }
  const QSize screen{1920, 1200}; // 9 MB of RGB32: a large image
};

TEST_F(LargeImageReserve, ImagesTakeTheReservedBlocksAndGiveThemBack) {
  reserveLargeImages(screen, QImage::Format_RGB32, 2);
  const qsizetype two = reservedLargeImageBytes();
  ASSERT_GE(two, 2 * qsizetype(screen.width()) * screen.height() * 4);
  {
    QImage a = makeLargeImage(screen, QImage::Format_RGB32);
    QImage b = makeLargeImage(QSize(1920, 1080), QImage::Format_RGB32); // smaller fits too
    EXPECT_EQ(reservedLargeImageBytes(), 0);
    QImage c = makeLargeImage(screen, QImage::Format_RGB32); // none left: memory of its own
    for (QImage *image : {&a, &b, &c}) {
      ASSERT_FALSE(image->isNull());
      image->fill(Qt::red);
      EXPECT_EQ(image->pixel(image->width() - 1, image->height() - 1), qRgb(255, 0, 0));
    }
    EXPECT_NE(a.constBits(), b.constBits());
  }
  EXPECT_EQ(reservedLargeImageBytes(), two) << "two blocks are kept, never a third";

  // An image larger than the blocks does not take one.
  const QImage big = makeLargeImage(QSize(4000, 3000), QImage::Format_RGB32);
  EXPECT_FALSE(big.isNull());
  EXPECT_EQ(reservedLargeImageBytes(), two);

  // A block comes back when the last copy goes, on whatever thread.
  QImage d = makeLargeImage(screen, QImage::Format_RGB32);
  QImage copy = d;
  d = QImage();
  EXPECT_EQ(reservedLargeImageBytes(), two / 2);
  std::thread([image = std::move(copy)]() mutable { image = QImage(); }).join();
  EXPECT_EQ(reservedLargeImageBytes(), two);

  reserveLargeImages(screen, QImage::Format_RGB32, 0);
  EXPECT_EQ(reservedLargeImageBytes(), 0);
}

TEST_F(LargeImageReserve, AReserveFilledAsImagesReturnHoldsNothingBefore) {
  reserveLargeImages(screen, QImage::Format_RGB32, 2, platform::ReserveFill::AsImagesReturn);
  EXPECT_EQ(reservedLargeImageBytes(), 0) << "nothing mapped before the first image";
  {
    // A grab and the same grab with a strip below it: both blocks can
    // come back, though the grab alone would need a smaller one.
    QImage grab = makeLargeImage(QSize(1920, 1080), QImage::Format_RGB32);
    QImage strip = makeLargeImage(screen, QImage::Format_RGB32);
    QImage third = makeLargeImage(screen, QImage::Format_RGB32);
    for (QImage *image : {&grab, &strip, &third}) {
      ASSERT_FALSE(image->isNull());
      image->fill(Qt::blue);
    }
    EXPECT_EQ(reservedLargeImageBytes(), 0);
  }
  const qsizetype two = reservedLargeImageBytes();
  EXPECT_GE(two, 2 * qsizetype(screen.width()) * screen.height() * 4) << "two blocks kept";
  EXPECT_LT(two, 3 * qsizetype(screen.width()) * screen.height() * 4) << "never a third";
  {
    // The next images take them.
    QImage a = makeLargeImage(screen, QImage::Format_RGB32);
    QImage b = makeLargeImage(QSize(1920, 1080), QImage::Format_RGB32);
    EXPECT_EQ(reservedLargeImageBytes(), 0);
  }
  EXPECT_EQ(reservedLargeImageBytes(), two);
}

// While a capture's image is still held, a spare block is made ahead for
// the next one: never more than the reserve keeps, nothing without one.
TEST_F(LargeImageReserve, ToppingUpMakesSpareBlocksUpToWhatIsKept) {
  platform::topUpLargeImageReserve(1);
  EXPECT_EQ(reservedLargeImageBytes(), 0) << "no reserve, nothing made";
  reserveLargeImages(screen, QImage::Format_RGB32, 2, platform::ReserveFill::AsImagesReturn);
  QImage held = makeLargeImage(screen, QImage::Format_RGB32);
  ASSERT_FALSE(held.isNull());
  platform::topUpLargeImageReserve(1);
  const qsizetype one = reservedLargeImageBytes();
  EXPECT_GE(one, qsizetype(screen.width()) * screen.height() * 4);
  platform::topUpLargeImageReserve(1);
  EXPECT_EQ(reservedLargeImageBytes(), one) << "already there";
  platform::topUpLargeImageReserve(5);
  EXPECT_EQ(reservedLargeImageBytes(), 2 * one) << "no more than the reserve keeps";
  {
    QImage next = makeLargeImage(screen, QImage::Format_RGB32);
    EXPECT_EQ(reservedLargeImageBytes(), one) << "the next image takes a spare block";
  }
  held = QImage();
  EXPECT_EQ(reservedLargeImageBytes(), 2 * one) << "a third block is let go";
}

TEST_F(LargeImageReserve, SmallImagesNeedNoReserve) {
  reserveLargeImages(QSize(640, 480), QImage::Format_RGB32, 2);
  EXPECT_EQ(reservedLargeImageBytes(), 0);
  const QImage image = makeLargeImage(QSize(640, 480), QImage::Format_RGB32);
  EXPECT_EQ(image.size(), QSize(640, 480));
}

// Rows added under a screen grab: in the grab's own block when it has room,
// without changing what the grab shows, and never twice into the same room.
TEST_F(LargeImageReserve, RowsBelowGoIntoTheRoomUnderAGrab) {
  const int stripRows = 40;
  reserveLargeImages(screen + QSize(0, stripRows), QImage::Format_RGB32, 2);
  const qsizetype two = reservedLargeImageBytes();
  QImage strip(screen.width(), stripRows, QImage::Format_RGB32);
  strip.fill(Qt::blue);
  {
    QImage grab = makeLargeImage(screen, QImage::Format_RGB32);
    grab.fill(Qt::red);
    grab.setDevicePixelRatio(2);
    const QImage merged = withRowsBelow(grab, strip);
    ASSERT_EQ(merged.size(), screen + QSize(0, stripRows));
    EXPECT_EQ(merged.constBits(), grab.constBits()) << "shares the grab's memory";
    EXPECT_EQ(merged.devicePixelRatio(), 2);
    EXPECT_EQ(merged.pixel(5, screen.height() - 1), qRgb(255, 0, 0));
    EXPECT_EQ(merged.pixel(5, screen.height()), qRgb(0, 0, 255));
    EXPECT_EQ(merged.pixel(screen.width() - 1, screen.height() + stripRows - 1), qRgb(0, 0, 255));
    EXPECT_EQ(reservedLargeImageBytes(), two / 2) << "one block for both";

    // A change to the merged image is made to a copy: the grab keeps its rows.
    QImage changed = merged;
    changed.setPixel(0, 0, qRgb(0, 255, 0));
    EXPECT_NE(changed.constBits(), grab.constBits());
    EXPECT_EQ(grab.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(merged.pixel(0, 0), qRgb(255, 0, 0));

    // The room is taken: a second strip under the same grab is a copy, and
    // the first merged image keeps its strip.
    QImage green(screen.width(), stripRows, QImage::Format_RGB32);
    green.fill(Qt::green);
    const QImage again = withRowsBelow(grab, green);
    ASSERT_FALSE(again.isNull());
    EXPECT_NE(again.constBits(), grab.constBits());
    EXPECT_EQ(again.pixel(5, screen.height()), qRgb(0, 255, 0));
    EXPECT_EQ(merged.pixel(5, screen.height()), qRgb(0, 0, 255));

    // The block stays out while either image is alive.
    grab = QImage();
    EXPECT_EQ(merged.pixel(5, 5), qRgb(255, 0, 0));
  }
  EXPECT_EQ(reservedLargeImageBytes(), two) << "the block came back once both went";
}

TEST_F(LargeImageReserve, RowsBelowAreCopiedWithoutRoomOrAMatchingShape) {
  reserveLargeImages(screen, QImage::Format_RGB32, 1);
  QImage grab = makeLargeImage(screen, QImage::Format_RGB32);
  grab.fill(Qt::red);
  // More rows than the block has room for under a full screen (its size is
  // rounded up to whole huge pages: 165 rows here).
  const int rows = 200;
  QImage strip(screen.width(), rows, QImage::Format_RGB32);
  strip.fill(Qt::blue);
  const QImage merged = withRowsBelow(grab, strip);
  ASSERT_EQ(merged.height(), screen.height() + rows);
  EXPECT_NE(merged.constBits(), grab.constBits());
  EXPECT_EQ(merged.pixel(3, 3), qRgb(255, 0, 0));
  EXPECT_EQ(merged.pixel(3, screen.height() + rows - 1), qRgb(0, 0, 255));

  // An ordinary image is copied too; another width or format gives nothing.
  QImage small(100, 10, QImage::Format_RGB32);
  small.fill(Qt::red);
  QImage under(100, 5, QImage::Format_RGB32);
  under.fill(Qt::blue);
  const QImage both = withRowsBelow(small, under);
  ASSERT_EQ(both.size(), QSize(100, 15));
  EXPECT_EQ(both.pixel(0, 14), qRgb(0, 0, 255));
  EXPECT_EQ(small.size(), QSize(100, 10));
  EXPECT_TRUE(withRowsBelow(small, QImage(99, 5, QImage::Format_RGB32)).isNull());
  EXPECT_TRUE(withRowsBelow(small, under.convertToFormat(QImage::Format_ARGB32)).isNull());
}

// An image whose fresh pages come in on helper threads while its rows are
// written band by band: every way it gets its memory gives the same image,
// its block joins the reserve as makeLargeImage's do, and rows under it
// that the helpers had not reached are still there to be written.
TEST_F(LargeImageReserve, ImagesFilledAsTheirPagesComeInAreWholeImages) {
  struct Case {
    const char *name;
    QSize size;
    int keep;                // blocks the reserve keeps
    bool blockFirst;         // one block made ahead (else the image's is fresh)
    qsizetype reservedAfter; // in blocks, once the image is gone
  };
  const QSize small(200, 100);
  for (const Case &c : {
           Case{"a fresh block joins the reserve", screen, 2, false, 1},
           Case{"a block from the reserve", screen, 1, true, 1},
           Case{"a fresh block without a reserve", screen, 0, false, 0},
           Case{"an ordinary image", small, 2, false, 0},
       }) {
    SCOPED_TRACE(c.name);
    reserveLargeImages(screen + QSize(0, 40), QImage::Format_RGB32, c.keep,
                       c.blockFirst ? platform::ReserveFill::Now
                                    : platform::ReserveFill::AsImagesReturn);
    const qsizetype block = qsizetype(screen.width()) * (screen.height() + 40) * 4;
    QImage kept;
    {
      platform::LargeImageInFill fill(c.size, QImage::Format_RGB32);
      QImage &image = fill.image();
      ASSERT_FALSE(image.isNull());
      ASSERT_EQ(image.size(), c.size);
      const int band = 37; // rows written at a time, not a divisor of the height
      for (int top = 0; top < image.height(); top += band) {
        const int rows = std::min(band, image.height() - top);
        fill.waitForRows(top + rows);
        for (int y = top; y < top + rows; ++y) {
          auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
          for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb(x & 255, y & 255, 7);
        }
      }
      kept = image;
    }
    // The helpers are gone: nothing but this image writes its memory.
    for (const QPoint p : {QPoint(0, 0), QPoint(c.size.width() - 1, c.size.height() - 1),
                           QPoint(c.size.width() / 2, c.size.height() / 2)})
      EXPECT_EQ(kept.pixel(p), qRgb(p.x() & 255, p.y() & 255, 7)) << p.x() << "," << p.y();
    if (c.size == screen) {
      QImage strip(screen.width(), 40, QImage::Format_RGB32);
      strip.fill(Qt::blue);
      const QImage merged = withRowsBelow(kept, strip);
      ASSERT_EQ(merged.height(), screen.height() + 40);
      EXPECT_EQ(merged.pixel(9, screen.height() + 39), qRgb(0, 0, 255));
    }
    kept = QImage();
    EXPECT_GE(reservedLargeImageBytes(), c.reservedAfter * block);
    EXPECT_LT(reservedLargeImageBytes(), (c.reservedAfter + 1) * block);
  }
}

// An image given up at once, before any of its rows were waited for: the
// helpers stop and the block can go straight away (run under the address
// sanitizer, a helper still writing would be a use after free).
TEST_F(LargeImageReserve, AnImageGivenUpAtOnceLeavesNoHelperWriting) {
  for (int i = 0; i < 8; ++i) {
    platform::LargeImageInFill fill(screen, QImage::Format_RGB32);
    ASSERT_FALSE(fill.image().isNull());
  }
  const QImage after = makeLargeImage(screen, QImage::Format_RGB32);
  EXPECT_FALSE(after.isNull());
}

} // namespace
