#include "drawing/canvas/CanvasEffects.h"

#include <gtest/gtest.h>

#include <QColor>

using namespace CanvasEffects;

namespace {
// A gradient whose colour names the pixel: red = x, green = y (mod 256),
// blue fixed, so any misplaced or stretched sample shows.
QImage gradient(int w, int h, double dpr = 1.0) {
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img.setPixel(x, y, qRgb(x % 256, y % 256, 77));
  img.setDevicePixelRatio(dpr);
  return img;
}

// Every block of the cut is uniform: no pixel keeps its own value.
bool isBlocky(const QImage &img, int block, int originX, int originY) {
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const int bx = ((x + originX) / block) * block - originX;
      const int by = ((y + originY) / block) * block - originY;
      const int rx = std::max(bx, 0), ry = std::max(by, 0);
      if (img.pixel(x, y) != img.pixel(rx, ry))
        return false;
    }
  return true;
}

int differingPixels(const QImage &a, const QImage &source, int ox, int oy) {
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      n += a.pixel(x, y) != source.pixel(x + ox, y + oy);
  return n;
}
} // namespace

struct PixelateCase {
  const char *name;
  QRectF area;
  QRect expectedPixels; // the part of the image covered
};

void PrintTo(const PixelateCase &c, std::ostream *os) {
  *os << c.name;
}

class PixelateAreas : public ::testing::TestWithParam<PixelateCase> {};

TEST_P(PixelateAreas, HidesEveryVisiblePixelClippedToTheImage) {
  const QImage bg = gradient(200, 120);
  const PixelateCase c = GetParam();
  const QImage out = pixelateImageArea(bg, c.area, 10.0f / 3.0f);
  ASSERT_FALSE(out.isNull()) << c.name;
  EXPECT_EQ(QSize(out.size()), c.expectedPixels.size()) << c.name;
  EXPECT_TRUE(isBlocky(out, 3, c.expectedPixels.x(), c.expectedPixels.y())) << c.name;
  // Nearly every pixel changed (a block's average equals at most one of
  // its pixels per channel pattern).
  const int changed = differingPixels(out, bg, c.expectedPixels.x(), c.expectedPixels.y());
  EXPECT_GT(changed, out.width() * out.height() / 2) << c.name;
  // The cached path gives the same pixels.
  PixellateCache cache;
  EXPECT_EQ(cache.area(bg, c.area, 10.0f / 3.0f), out) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Canvas, PixelateAreas,
    ::testing::Values(
        PixelateCase{"inside", QRectF(20, 20, 60, 40), QRect(20, 20, 60, 40)},
        PixelateCase{"whole image", QRectF(0, 0, 200, 120), QRect(0, 0, 200, 120)},
        PixelateCase{"full width", QRectF(0, 30, 200, 30), QRect(0, 30, 200, 30)},
        PixelateCase{"full height", QRectF(50, 0, 30, 120), QRect(50, 0, 30, 120)},
        PixelateCase{"above top", QRectF(10, -30, 40, 50), QRect(10, 0, 40, 20)},
        PixelateCase{"left of image", QRectF(-25, 10, 45, 30), QRect(0, 10, 20, 30)},
        PixelateCase{"past bottom right", QRectF(180, 100, 50, 50), QRect(180, 100, 20, 20)},
        PixelateCase{"larger than image", QRectF(-10, -10, 400, 400), QRect(0, 0, 200, 120)}),
    [](const auto &info) {
      std::string s = info.param.name;
      for (char &ch : s)
        if (!isalnum(static_cast<unsigned char>(ch)))
          ch = '_';
      return s;
    });

TEST(CanvasPixelate, SmallSizesStillHideAndOutsideGivesNothing) {
  const QImage bg = gradient(64, 64);
  // Size 1 would be a third of a pixel: the block is still 2 pixels.
  EXPECT_EQ(blockSizeForFactor(1.0f / 3.0f), 2);
  const QImage out = pixelateImageArea(bg, QRectF(0, 0, 64, 64), 1.0f / 3.0f);
  EXPECT_TRUE(isBlocky(out, 2, 0, 0));
  EXPECT_GT(differingPixels(out, bg, 0, 0), 64 * 64 / 2);
  EXPECT_TRUE(pixelateImageArea(bg, QRectF(100, 100, 10, 10), 3).isNull());
  EXPECT_TRUE(pixelateImageArea(bg, QRectF(-20, 5, 20, 10), 3).isNull());
}

TEST(CanvasPixelate, HighResolutionCutsThePixelsUnderTheArea) {
  const QImage bg = gradient(400, 240, 2.0); // 200 x 120 points
  const QImage out = pixelateImageArea(bg, QRectF(10, 20, 30, 40), 10.0f / 3.0f);
  EXPECT_EQ(out.size(), QSize(60, 80));
  EXPECT_DOUBLE_EQ(out.devicePixelRatio(), 2.0);
  // The block averages come from pixels 20..80 x 40..120.
  const QRgb first = out.pixel(0, 0);
  EXPECT_NEAR(qRed(first), 19, 1);   // block of pixels 18..20
  EXPECT_NEAR(qGreen(first), 40, 1); // rows 39..41
}

TEST(CanvasPixelate, CacheComputesOnlyTheTilesUnderTheAreas) {
  const QImage bg = gradient(400, 300);
  PixellateCache cache(64); // block 3: tiles of 66 pixels, 7 x 5 of them
  const float factor = 10.0f / 3.0f;
  // A small area inside one tile computes that tile only.
  EXPECT_EQ(cache.area(bg, QRectF(70, 70, 20, 20), factor),
            pixelateImageArea(bg, QRectF(70, 70, 20, 20), factor));
  EXPECT_EQ(cache.computedTileCount(), 1);
  // Straddling a tile corner: the three neighbours are added.
  EXPECT_EQ(cache.area(bg, QRectF(60, 60, 20, 20), factor),
            pixelateImageArea(bg, QRectF(60, 60, 20, 20), factor));
  EXPECT_EQ(cache.computedTileCount(), 4);
  // Dragging within computed tiles computes nothing more.
  for (int dx = 0; dx < 20; dx += 5)
    cache.area(bg, QRectF(66 + dx, 66, 30, 30), factor);
  EXPECT_EQ(cache.computedTileCount(), 4);
  // Edge tiles are cut by the image and still match the whole computation,
  // at the right and bottom edges and for an area larger than the image.
  for (const QRectF &r : {QRectF(380, 280, 40, 40), QRectF(-10, -10, 500, 400)}) {
    const QImage fromCache = cache.area(bg, r, factor);
    EXPECT_EQ(fromCache, pixelateImageArea(bg, r, factor));
    EXPECT_TRUE(isBlocky(fromCache, 3, std::max(0, int(r.x())), std::max(0, int(r.y()))));
  }
  EXPECT_EQ(cache.computedTileCount(), 7 * 5);
  // Another block size is a separate image, filled lazily too.
  cache.area(bg, QRectF(0, 0, 10, 10), 20.0f / 3.0f);
  EXPECT_EQ(cache.computeCount(), 2);
  EXPECT_EQ(cache.computedTileCount(), 7 * 5 + 1);
  // Nothing of the area on the image: nothing computed.
  EXPECT_TRUE(cache.area(bg, QRectF(500, 10, 10, 10), factor).isNull());
  EXPECT_EQ(cache.computedTileCount(), 7 * 5 + 1);
}

TEST(CanvasPixelate, CacheOnAHighResolutionBackground) {
  const QImage bg = gradient(400, 240, 2.0);
  PixellateCache cache(50);
  for (const QRectF &r : {QRectF(10, 20, 30, 40), QRectF(170, 100, 60, 60), QRectF(-5, 0, 30, 5)})
    EXPECT_EQ(cache.area(bg, r, 10.0f / 3.0f), pixelateImageArea(bg, r, 10.0f / 3.0f));
}

TEST(CanvasMagnifier, ShowsTheCentreEnlarged) {
  const QImage bg = gradient(1000, 800);
  const QImage out = magnifiedImageArea(bg, QRectF(100, 100, 200, 200), 2.0);
  ASSERT_EQ(out.size(), QSize(200, 200));
  // Source (150,150,100,100): the output's centre is the source's centre.
  EXPECT_NEAR(qRed(out.pixel(100, 100)), 200, 1);
  EXPECT_NEAR(qGreen(out.pixel(100, 100)), 200, 1);
  EXPECT_NEAR(qRed(out.pixel(2, 2)), 151, 2);
  EXPECT_NEAR(qRed(out.pixel(197, 197)), 249, 2);
  // Ratio 1 shows the area unchanged.
  const QImage same = magnifiedImageArea(bg, QRectF(10, 20, 50, 50), 1.0);
  EXPECT_EQ(qRed(same.pixel(5, 5)), 15);
  EXPECT_EQ(qGreen(same.pixel(5, 5)), 25);
}

TEST(CanvasMagnifier, NearTheTopLeftLooksAtTheRightSpot) {
  const QImage bg = gradient(300, 300);
  // Centre (-10, -10): the source square (-35..15) is mostly outside.
  const QImage out = magnifiedImageArea(bg, QRectF(-60, -60, 100, 100), 2.0);
  ASSERT_EQ(out.size(), QSize(100, 100));
  // The output's point (u, v) shows source (-35 + u / 2, -35 + v / 2).
  EXPECT_EQ(qAlpha(out.pixel(20, 20)), 0); // (-25, -25): off the image
  const QRgb at = out.pixel(90, 80);       // (10, 5)
  EXPECT_NEAR(qRed(at), 10, 1);
  EXPECT_NEAR(qGreen(at), 5, 1);
  // High resolution, k = 2: the same area is cut from twice the pixels.
  const QImage hi = gradient(600, 600, 2.0);
  const QImage out2 = magnifiedImageArea(hi, QRectF(100, 100, 100, 100), 2.0);
  EXPECT_EQ(out2.size(), QSize(200, 200));
  EXPECT_NEAR(qRed(out2.pixel(100, 100)), 300 % 256, 2);
}

TEST(CanvasMagnifier, SourceOffTheImageGivesNothing) {
  const QImage bg = gradient(100, 100);
  EXPECT_TRUE(magnifiedImageArea(bg, QRectF(500, 500, 100, 100), 2.0).isNull());
  const QImage round = oval(magnifiedImageArea(bg, QRectF(10, 10, 80, 80), 2.0));
  EXPECT_EQ(qAlpha(round.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(round.pixel(40, 40)), 255);
}

// The magnifier's picture is computed once and kept until the background,
// the area or the ratio changes (a drag over it redraws, never recomputes).
TEST(CanvasMagnifier, CacheKeepsThePictureUntilItsInputsChange) {
  const QImage bg = gradient(300, 200);
  const QImage other = gradient(300, 200).mirrored(); // a new capture
  int ownerA = 0, ownerB = 0;
  const struct {
    const char *step;
    const void *owner;
    const QImage *background;
    QRectF area;
    double ratio;
    bool computes;
  } steps[] = {
      {"first draw", &ownerA, &bg, {20, 20, 100, 100}, 2.0, true},
      {"drawn again", &ownerA, &bg, {20, 20, 100, 100}, 2.0, false},
      {"another magnifier", &ownerB, &bg, {20, 20, 100, 100}, 2.0, true},
      {"the first again", &ownerA, &bg, {20, 20, 100, 100}, 2.0, false},
      {"moved", &ownerA, &bg, {24, 22, 100, 100}, 2.0, true},
      {"new ratio", &ownerA, &bg, {24, 22, 100, 100}, 3.0, true},
      {"new background", &ownerA, &other, {24, 22, 100, 100}, 3.0, true},
      {"off the image", &ownerA, &other, {900, 900, 100, 100}, 3.0, true},
      {"still off", &ownerA, &other, {900, 900, 100, 100}, 3.0, false},
  };
  MagnifierCache cache;
  for (const auto &s : steps) {
    const int before = cache.computeCount();
    const QImage picture = cache.picture(s.owner, *s.background, s.area, s.ratio);
    EXPECT_EQ(cache.computeCount() - before, s.computes ? 1 : 0) << s.step;
    // Always the picture the magnifier shows now (cut while drawing, so a
    // pixel may differ from the two-step cut by rounding only).
    const QImage expected = oval(magnifiedImageArea(*s.background, s.area, s.ratio));
    ASSERT_EQ(picture.size(), expected.size()) << s.step;
    int differing = 0;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) {
        const QRgb p = picture.pixel(x, y), q = expected.pixel(x, y);
        differing += std::abs(qRed(p) - qRed(q)) > 2 || std::abs(qGreen(p) - qGreen(q)) > 2 ||
                     std::abs(qBlue(p) - qBlue(q)) > 2 || std::abs(qAlpha(p) - qAlpha(q)) > 2;
      }
    EXPECT_EQ(differing, 0) << s.step;
  }
  cache.forget(&ownerA);
  const int before = cache.computeCount();
  cache.picture(&ownerA, other, {900, 900, 100, 100}, 3.0);
  EXPECT_EQ(cache.computeCount(), before + 1);
}

// Drawing straight from the cache shows the same pixels as the computed
// area, from tiles at first and from the worker's whole background once it
// is there (after which nothing more is computed on the drawing pass).
TEST(CanvasPixelate, DrawingFromTheCacheMatchesTheComputedArea) {
  for (const double dpr : {1.0, 2.0}) {
    const QImage bg = gradient(int(300 * dpr), int(200 * dpr), dpr);
    const float factor = 10.0f / 3.0f;
    PixellateCache cache(64, /*precompute=*/true);
    auto drawn = [&](const QRectF &r) {
      QImage out(bg.size(), QImage::Format_ARGB32_Premultiplied);
      out.fill(Qt::transparent);
      QPainter p(&out);
      p.scale(dpr, dpr);
      cache.drawArea(p, bg, r, factor);
      return out;
    };
    auto expected = [&](const QRectF &r) {
      QImage out(bg.size(), QImage::Format_ARGB32_Premultiplied);
      out.fill(Qt::transparent);
      QImage cut = pixelateImageArea(bg, r, factor);
      const QRectF visible = clipToSize(r, QSizeF(300, 200));
      const QPoint at(int(std::floor(visible.x() * dpr)), int(std::floor(visible.y() * dpr)));
      cut.setDevicePixelRatio(1.0);
      QPainter p(&out);
      p.drawImage(at, cut);
      return out;
    };
    const QRectF areas[] = {{20, 20, 60, 40}, {-10, 150, 80, 80}, {250, -5, 100, 30}};
    for (const QRectF &r : areas)
      EXPECT_EQ(drawn(r), expected(r)) << "tiles, dpr " << dpr << " at " << r.x();
    cache.waitForPrecompute();
    const int tiles = cache.computedTileCount();
    for (const QRectF &r : areas)
      EXPECT_EQ(drawn(r.translated(13, 7)), expected(r.translated(13, 7)))
          << "whole, dpr " << dpr << " at " << r.x();
    EXPECT_EQ(cache.computedTileCount(), tiles) << "dpr " << dpr;
  }
}
