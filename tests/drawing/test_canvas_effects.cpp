#include "drawing/CallerThreadPainting.h"
#include "drawing/canvas/CanvasEffects.h"

#include <gtest/gtest.h>

#include <QColor>

#include <cmath>
#include <functional>
#include <limits>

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

// The pixellated area computed the plain way, for comparison: each pixel
// of the cut takes the average of its block of the grid anchored at the
// image's upper-left pixel (edge blocks average what lies inside).
QImage referenceArea(const QImage &bg, const QRect &px, int block) {
  QImage out(px.size(), QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < px.height(); ++y)
    for (int x = 0; x < px.width(); ++x) {
      const int bx = (px.x() + x) / block * block, by = (px.y() + y) / block * block;
      const int ex = std::min(bx + block, bg.width()), ey = std::min(by + block, bg.height());
      quint64 r = 0, g = 0, b = 0, a = 0, n = 0;
      for (int v = by; v < ey; ++v)
        for (int u = bx; u < ex; ++u, ++n) {
          const QRgb p = bg.pixel(u, v);
          r += qRed(p), g += qGreen(p), b += qBlue(p), a += qAlpha(p);
        }
      out.setPixel(x, y, qRgba(int(r / n), int(g / n), int(b / n), int(a / n)));
    }
  out.setDevicePixelRatio(bg.devicePixelRatio());
  return out;
}

QImage referenceArea(const QImage &bg, const QRectF &r, float factor) {
  const double k = bg.devicePixelRatio();
  const QRectF clipped = clipToSize(r, QSizeF(bg.size()) / k);
  const QRect px(
      QPoint(int(std::floor(clipped.left() * k)), int(std::floor(clipped.top() * k))),
      QPoint(int(std::ceil(clipped.right() * k)) - 1, int(std::ceil(clipped.bottom() * k)) - 1));
  return referenceArea(bg, px, blockSizeForFactor(factor, k));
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
  // The default size 10: blocks of 20 pixels on a 1x capture.
  const QImage out = pixelateImageArea(bg, c.area, 10.0f / 3.0f);
  ASSERT_FALSE(out.isNull()) << c.name;
  EXPECT_EQ(QSize(out.size()), c.expectedPixels.size()) << c.name;
  EXPECT_TRUE(isBlocky(out, 20, c.expectedPixels.x(), c.expectedPixels.y())) << c.name;
  // Nearly every pixel changed (a block's average equals at most one of
  // its pixels per channel pattern).
  const int changed = differingPixels(out, bg, c.expectedPixels.x(), c.expectedPixels.y());
  EXPECT_GT(changed, out.width() * out.height() / 2) << c.name;
  EXPECT_EQ(out, referenceArea(bg, c.expectedPixels, 20)) << c.name;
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

// The block is twice the pixelate size in points, whatever the screen.
TEST(CanvasPixelate, BlockSideFollowsTheSizeAndThePixelRatio) {
  const struct {
    double size, k;
    int block;
  } cases[] = {{10, 1, 20},   {10, 2, 40}, {1, 1, 2}, {1, 2, 4},  {100, 1, 200},
               {100, 2, 400}, {2.5, 1, 5}, {0, 1, 2}, {-4, 1, 2}, {10, 0, 20}};
  for (const auto &c : cases)
    EXPECT_EQ(blockSizeForFactor(float(c.size / 3.0), c.k), c.block)
        << "size " << c.size << " at " << c.k << "x";
  EXPECT_EQ(blockSizeForFactor(std::numeric_limits<float>::quiet_NaN()), 2);
}

TEST(CanvasPixelate, SmallSizesStillHideAndOutsideGivesNothing) {
  const QImage bg = gradient(64, 64);
  // Size 1 is a block of 2 points, never 1 pixel.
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
  // Pixels 20..80 x 40..120 under blocks of 40 pixels (20 points).
  const QRgb first = out.pixel(0, 0);
  EXPECT_EQ(qRed(first), 19);   // columns 0..39
  EXPECT_EQ(qGreen(first), 59); // rows 40..79
  EXPECT_TRUE(isBlocky(out, 40, 20, 40));
  EXPECT_EQ(out, referenceArea(bg, QRect(20, 40, 60, 80), 40));
}

TEST(CanvasPixelate, CacheComputesOnlyTheTilesUnderTheAreas) {
  const QImage bg = gradient(400, 300);
  // Blocks of 20 pixels, tiles of 4 x 4 blocks (80 pixels): 5 x 4 tiles.
  PixellateCache cache(4);
  const float factor = 10.0f / 3.0f;
  const struct {
    const char *step;
    QRectF area;
    int tilesAfter;
  } steps[] = {
      {"inside one tile", {10, 10, 20, 20}, 1},
      {"across a tile corner", {70, 70, 20, 20}, 4},
      {"dragged within computed tiles", {5, 5, 70, 70}, 4},
      {"dragged on", {9, 7, 70, 70}, 4},
      {"bottom right edge", {380, 280, 40, 40}, 5},
      {"larger than the image", {-10, -10, 500, 400}, 20},
      {"all computed", {100, 100, 200, 100}, 20},
      {"off the image", {500, 10, 10, 10}, 20},
  };
  for (const auto &s : steps) {
    const QImage out = cache.area(bg, s.area, factor);
    EXPECT_EQ(cache.computedTileCount(), s.tilesAfter) << s.step;
    if (clipToSize(s.area, QSizeF(400, 300)).isEmpty())
      EXPECT_TRUE(out.isNull()) << s.step;
    else
      EXPECT_EQ(out, referenceArea(bg, s.area, factor)) << s.step;
  }
  // Another block size is a separate reduced image, filled lazily too.
  EXPECT_EQ(cache.area(bg, QRectF(0, 0, 10, 10), 20.0f / 3.0f),
            referenceArea(bg, QRectF(0, 0, 10, 10), 20.0f / 3.0f));
  EXPECT_EQ(cache.computeCount(), 2);
  EXPECT_EQ(cache.computedTileCount(), 21);
  // A new capture starts again.
  const QImage other = gradient(400, 300).mirrored();
  EXPECT_EQ(cache.area(other, QRectF(10, 10, 20, 20), factor),
            referenceArea(other, QRectF(10, 10, 20, 20), factor));
  EXPECT_EQ(cache.computeCount(), 3);
}

TEST(CanvasPixelate, CacheOnAHighResolutionOrUnusualBackground) {
  QImage indexed = gradient(300, 200).convertToFormat(QImage::Format_RGB888);
  const QImage backgrounds[] = {gradient(400, 240, 2.0), indexed};
  for (const QImage &bg : backgrounds) {
    PixellateCache cache(3);
    for (const QRectF &r : {QRectF(10, 20, 30, 40), QRectF(170, 100, 60, 60), QRectF(-5, 0, 30, 5)})
      EXPECT_EQ(
          cache.area(bg, r, 10.0f / 3.0f),
          referenceArea(bg.convertToFormat(QImage::Format_ARGB32_Premultiplied), r, 10.0f / 3.0f))
          << "format " << bg.format() << " at " << r.x();
  }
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
// area, on 1x and 2x captures; once the blocks under a dragged area are
// computed, the drag computes nothing more.
TEST(CanvasPixelate, DrawingFromTheCacheMatchesTheComputedArea) {
  for (const double dpr : {1.0, 2.0}) {
    const QImage bg = gradient(int(300 * dpr), int(200 * dpr), dpr);
    const float factor = 10.0f / 3.0f;
    PixellateCache cache(2);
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
      QImage cut = referenceArea(bg, r, factor);
      const QRectF visible = clipToSize(r, QSizeF(300, 200));
      const QPoint at(int(std::floor(visible.x() * dpr)), int(std::floor(visible.y() * dpr)));
      cut.setDevicePixelRatio(1.0);
      QPainter p(&out);
      p.drawImage(at, cut);
      return out;
    };
    const QRectF areas[] = {{20, 20, 60, 40}, {-10, 150, 80, 80}, {250, -5, 100, 30}};
    for (const QRectF &r : areas)
      EXPECT_EQ(drawn(r), expected(r)) << "dpr " << dpr << " at " << r.x();
    drawn(QRectF(0, 0, 300, 200));
    const int tiles = cache.computedTileCount();
    for (int step = 1; step < 8; ++step) {
      const QRectF r = areas[0].translated(3 * step, 2 * step);
      EXPECT_EQ(drawn(r), expected(r)) << "dragged, dpr " << dpr << " step " << step;
    }
    EXPECT_EQ(cache.computedTileCount(), tiles) << "dpr " << dpr;
  }
}

// Fills cut into bands of rows, so that the painter keeps them on the
// calling thread, show what one fill shows: no row is left out or painted
// twice (a translucent colour would show it), whatever the scale and
// however the area meets the pixel grid.
TEST(CallerThreadPainting, BandsPaintWhatOneFillPaints) {
  const QImage picture = gradient(90, 400);
  const struct {
    double scale;
    QRectF area;
  } cases[] = {{1.0, {3, 5, 50, 300}},         {1.0, {2.5, 7.25, 61.5, 333.3}},
               {1.5, {4, 9.5, 40, 250.7}},     {2.0, {0, 0, 30, 129}},
               {0.5, {10, 3, 80, 390}},        {1.0, {5, 5, 20, 20}},
               {1.25, {0.4, 0.6, 70.2, 310.9}}};
  const QColor translucent(255, 230, 0, 110);
  for (const auto &c : cases) {
    auto paint = [&](const std::function<void(QPainter &)> &draw) {
      QImage out(120, 620, QImage::Format_ARGB32_Premultiplied);
      out.fill(QColor(20, 40, 60));
      QPainter p(&out);
      p.scale(c.scale, c.scale);
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      draw(p);
      return out;
    };
    const QRectF source(5.5, 12, 60, 180);
    EXPECT_EQ(paint([&](QPainter &p) { drawing::fillRectOnCaller(p, c.area, translucent); }),
              paint([&](QPainter &p) { p.fillRect(c.area, translucent); }))
        << "fill, scale " << c.scale << " at " << c.area.y();
    EXPECT_EQ(paint([&](QPainter &p) { drawing::drawImageOnCaller(p, c.area, picture, source); }),
              paint([&](QPainter &p) { p.drawImage(c.area, picture, source); }))
        << "picture, scale " << c.scale << " at " << c.area.y();
  }
}
