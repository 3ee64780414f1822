// Drawing-pass cost of dragging a shape on a 4K capture, and pixelate cost.
// Prints figures; asserts nothing.
#include "drawing/SKTDocument.h"
#include "drawing/canvas/CanvasEffects.h"
#include "drawing/canvas/SKTGraphicView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
QImage capture(int w, int h) {
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < h; ++y) {
    QRgb *line = reinterpret_cast<QRgb *>(img.scanLine(y));
    for (int x = 0; x < w; ++x)
      line[x] = qRgb((x * 7) & 255, (y * 3) & 255, (x ^ y) & 255);
  }
  return img;
}

void report(const char *what, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  const double median = ms[ms.size() / 2];
  const double p99 = ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.99))];
  std::printf("%-52s median %7.3f ms   p99 %7.3f ms   (%zu runs)\n", what, median, p99, ms.size());
}
} // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const char *kinds[] = {"SKTRectangle",    "SKTCircle",    "SKTLine",    "SKTArrow",
                         "SKTHightlighter", "SKTMagnifier", "SKTPixelate"};

  SKTDocument document;
  GraphicsSelection selection;
  SKTGraphicView view;
  view.setToolRowSource([] { return 0; });
  view.bindSelection(&selection);
  view.bindGraphics(&document);
  view.setSelectedImage(capture(3840, 2160));
  SKTGraphicList list;
  for (int i = 0; i < 50; ++i) {
    auto g = SKTGraphic::create(kinds[i % 7]);
    g->setBounds(QRectF(60 + (i % 10) * 360, 80 + (i / 10) * 400, 240, 240));
    list << g;
  }
  QList<int> indexes;
  for (int i = 0; i < list.size(); ++i)
    indexes << i;
  document.insertGraphics_atIndexes(list, indexes);
  selection.setSelectionIndexes({0});
  const SKTGraphicPtr moving = list[0];

  QImage target(3840, 2160, QImage::Format_ARGB32_Premultiplied);
  std::vector<double> dirtyFrames, fullFrames;
  QElapsedTimer t;
  for (int frame = 0; frame < 240; ++frame) {
    const QRectF before = moving->drawingBounds();
    SKTGraphic::translateGraphics_byX_y({moving}, 4, 2);
    const QRectF dirty = before.united(moving->drawingBounds()).adjusted(-1, -1, 1, 1);
    QPainter p(&target);
    p.setClipRect(dirty);
    t.start();
    view.drawRect(p, dirty);
    dirtyFrames.push_back(double(t.nsecsElapsed()) / 1e6);
  }
  for (int frame = 0; frame < 30; ++frame) {
    QPainter p(&target);
    t.start();
    view.drawRect(p, QRectF(0, 0, 3840, 2160));
    fullFrames.push_back(double(t.nsecsElapsed()) / 1e6);
  }
  std::printf("4K capture 3840x2160, 50 graphics (incl. magnifiers and pixelate areas)\n");
  report("drag of a selected shape, dirty-rectangle pass", dirtyFrames);
  report("full-canvas pass (reference)", fullFrames);

  const QImage bg = view.image();
  std::vector<double> cold, cached;
  for (int i = 0; i < 20; ++i) {
    t.start();
    const QImage out =
        CanvasEffects::pixelateImageArea(bg, QRectF(500 + i, 400, 1000, 1000), 10.0f / 3.0f);
    cold.push_back(double(t.nsecsElapsed()) / 1e6);
  }
  CanvasEffects::PixellateCache cache;
  t.start();
  cache.area(bg, QRectF(500, 400, 1000, 1000), 10.0f / 3.0f);
  const double firstCached = double(t.nsecsElapsed()) / 1e6;
  const int tilesFirst = cache.computedTileCount();
  for (int i = 0; i < 100; ++i) {
    t.start();
    const QImage out = cache.area(bg, QRectF(500 + i, 400, 1000, 1000), 10.0f / 3.0f);
    cached.push_back(double(t.nsecsElapsed()) / 1e6);
  }
  t.start();
  cache.area(bg, QRectF(2500, 1000, 1000, 1000), 10.0f / 3.0f);
  const double secondArea = double(t.nsecsElapsed()) / 1e6;
  report("pixelate 1000x1000 area, computed", cold);
  std::printf("%-52s %7.3f ms (%d tiles of the %s image)\n", "pixelate cache, first 1000x1000 area",
              firstCached, tilesFirst, "4K");
  std::printf("%-52s %7.3f ms\n", "pixelate cache, another 1000x1000 area", secondArea);
  report("pixelate 1000x1000 area, from the cache (dragging)", cached);

  // The first drawing of a pixelate area on a fresh 4K canvas: the stall a
  // user sees when the area first appears.
  std::vector<double> firstDraws;
  for (int run = 0; run < 10; ++run) {
    SKTDocument doc;
    GraphicsSelection sel;
    SKTGraphicView fresh;
    fresh.setToolRowSource([] { return 0; });
    fresh.bindSelection(&sel);
    fresh.bindGraphics(&doc);
    fresh.setSelectedImage(capture(3840, 2160));
    auto pixelate = SKTGraphic::create("SKTPixelate");
    pixelate->setBounds(QRectF(1200, 700, 300, 200));
    doc.insertGraphics_atIndexes({pixelate}, {0});
    const QRectF dirty = pixelate->drawingBounds().adjusted(-1, -1, 1, 1);
    QPainter p(&target);
    p.setClipRect(dirty);
    t.start();
    fresh.drawRect(p, dirty);
    firstDraws.push_back(double(t.nsecsElapsed()) / 1e6);
  }
  report("first draw of a 300x200 pixelate area on 4K", firstDraws);
  return 0;
}
