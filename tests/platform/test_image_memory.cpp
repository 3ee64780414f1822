// Screen-sized images and the reserve that keeps memory mapped for them.
#include "platform/grab/ImageMemory.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using platform::makeLargeImage;
using platform::reservedLargeImageBytes;
using platform::reserveLargeImages;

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

TEST_F(LargeImageReserve, SmallImagesNeedNoReserve) {
  reserveLargeImages(QSize(640, 480), QImage::Format_RGB32, 2);
  EXPECT_EQ(reservedLargeImageBytes(), 0);
  const QImage image = makeLargeImage(QSize(640, 480), QImage::Format_RGB32);
  EXPECT_EQ(image.size(), QSize(640, 480));
}

} // namespace
