// Drawing-pass cost of the canvas while dragging at 4K with 50 graphics
// (magnifiers and pixelate areas among them), and the pixelate cost on its
// own. Prints p50 and p99 beside the goal; asserts nothing.
#include "drawing/SKTDocument.h"
#include "drawing/canvas/CanvasEffects.h"
#include "drawing/canvas/SKTGraphicView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {
constexpr double kGoalMs = 8.0;
constexpr int kWidth = 3840, kHeight = 2160;

QImage capture(int w, int h) {
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < h; ++y) {
    QRgb *line = reinterpret_cast<QRgb *>(img.scanLine(y));
    for (int x = 0; x < w; ++x)
      line[x] = qRgb((x * 7) & 255, (y * 3) & 255, (x ^ y) & 255);
  }
  return img;
}

struct Figures {
  double p50 = 0, p99 = 0;
};

Figures figures(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  Figures f;
  f.p50 = ms[ms.size() / 2];
  f.p99 = ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.99))];
  return f;
}

void report(const char *what, const std::vector<double> &ms, bool goal = false) {
  const Figures f = figures(ms);
  if (goal)
    std::printf("%-50s p50 %7.3f ms  p99 %7.3f ms  goal p99 < %.0f ms: %s  (%zu frames)\n", what,
                f.p50, f.p99, kGoalMs, f.p99 < kGoalMs ? "met" : "MISSED", ms.size());
  else
    std::printf("%-50s p50 %7.3f ms  p99 %7.3f ms  (%zu runs)\n", what, f.p50, f.p99, ms.size());
}

// The canvas with a clock on its drawing pass: what the window system asks
// it to paint while the mouse drags something.
class TimedView : public SKTGraphicView {
public:
  std::vector<double> *passes = nullptr;

protected:
  void paintEvent(QPaintEvent *event) override {
    QElapsedTimer t;
    t.start();
    SKTGraphicView::paintEvent(event);
    if (passes)
      passes->push_back(double(t.nsecsElapsed()) / 1e6);
  }
};

// The 4K canvas with 50 graphics in a 10 x 5 grid, seven kinds in turn.
struct Scene {
  SKTDocument document;
  GraphicsSelection selection;
  TimedView view;
  SKTGraphicList list;
  QImage target{kWidth, kHeight, QImage::Format_ARGB32_Premultiplied};

  Scene() {
    static const char *kinds[] = {"SKTRectangle",    "SKTCircle",    "SKTLine",    "SKTArrow",
                                  "SKTHightlighter", "SKTMagnifier", "SKTPixelate"};
    view.setToolRowSource([] { return SKTToolRow::Selection; });
    view.bindSelection(&selection);
    view.bindGraphics(&document);
    view.setSelectedImage(capture(kWidth, kHeight));
    for (int i = 0; i < 50; ++i) {
      auto g = SKTGraphic::create(kinds[i % 7]);
      // Sides of 240 to 720 points, so that neighbours overlap and a drag
      // redraws several of them.
      const double side = 240 + 120 * ((i * 3) % 5);
      g->setBounds(QRectF(60 + (i % 10) * 360, 80 + (i / 10) * 400, side, side));
      if (i % 7 == 5)
        g->setMagnificationRatio(2);
      list << g;
    }
    QList<int> indexes;
    for (int i = 0; i < list.size(); ++i)
      indexes << i;
    document.insertGraphics_atIndexes(list, indexes);
    // Touch every page of the target once, so that the bench's own first
    // writes are not what is measured.
    target.fill(Qt::white);
  }

  SKTGraphicPtr firstOf(const char *className) const {
    for (const auto &g : list)
      if (g->className() == QLatin1String(className))
        return g;
    return nullptr;
  }

  // Drags `g` by (dx, dy) per frame; each frame redraws what the canvas
  // would: the union of the old and the new drawing bounds.
  std::vector<double> drag(const SKTGraphicPtr &g, double dx, double dy, int frames) {
    selection.setSelectionIndexes({int(document.graphics().indexOf(g))});
    const QRectF home = g->bounds();
    std::vector<double> ms;
    QElapsedTimer t;
    for (int frame = 0; frame < frames; ++frame) {
      const QRectF before = g->drawingBounds();
      SKTGraphic::translateGraphics_byX_y({g}, dx, dy);
      const QRectF dirty = before.united(g->drawingBounds()).adjusted(-1, -1, 1, 1);
      QPainter p(&target);
      p.setClipRect(dirty);
      t.start();
      view.drawRect(p, dirty);
      ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    g->setBounds(home);
    return ms;
  }

  // Drags `g` with the mouse, as a user does: press on it, move by (dx, dy)
  // per event, release; each event is followed by the paint it causes, and
  // every drawing pass is timed.
  std::vector<double> mouseDrag(const SKTGraphicPtr &g, double dx, double dy, int moves) {
    selection.setSelectionIndexes({});
    QCoreApplication::processEvents();
    const QRectF home = g->bounds();
    std::vector<double> ms;
    view.passes = &ms;
    QPointF p = g->bounds().center();
    auto send = [&](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons) {
      QMouseEvent e(type, p, view.mapToGlobal(p), button, buttons, {});
      QApplication::sendEvent(&view, &e);
      QCoreApplication::processEvents();
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    for (int i = 0; i < moves; ++i) {
      p += QPointF(dx, dy);
      send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
    }
    send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
    view.passes = nullptr;
    g->setBounds(home);
    QCoreApplication::processEvents();
    return ms;
  }

  std::vector<double> fullPasses(int runs) {
    std::vector<double> ms;
    QElapsedTimer t;
    for (int run = 0; run < runs; ++run) {
      QPainter p(&target);
      t.start();
      view.drawRect(p, QRectF(0, 0, kWidth, kHeight));
      ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return ms;
  }
};
} // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);

  Scene scene;
  std::printf("4K capture %dx%d, 50 graphics (7 magnifiers, 7 pixelate areas)\n", kWidth, kHeight);
  scene.fullPasses(2); // warm-up: the first passes fill the effect caches

  // A rectangle dragged across a row of graphics (magnifiers and pixelate
  // areas included): each frame redraws the effects it passes over.
  report("drag of a rectangle across the row",
         scene.drag(scene.firstOf("SKTRectangle"), 12, 0, 240), true);
  report("drag of a magnifier", scene.drag(scene.firstOf("SKTMagnifier"), 4, 2, 240), true);
  report("drag of a pixelate area", scene.drag(scene.firstOf("SKTPixelate"), 4, 2, 240), true);
  report("full-canvas pass (reference)", scene.fullPasses(30));

  std::printf("The same drags with the mouse, timing every paint of the canvas:\n");
  scene.view.show();
  QCoreApplication::processEvents();
  report("mouse drag of a rectangle across the row",
         scene.mouseDrag(scene.firstOf("SKTRectangle"), 12, 0, 240), true);
  report("mouse drag of a magnifier", scene.mouseDrag(scene.firstOf("SKTMagnifier"), 4, 2, 240),
         true);
  report("mouse drag of a pixelate area", scene.mouseDrag(scene.firstOf("SKTPixelate"), 4, 2, 240),
         true);

  // The pixelate operations on their own.
  const QImage bg = scene.view.image();
  std::vector<double> cold, cached;
  QElapsedTimer t;
  for (int i = 0; i < 20; ++i) {
    t.start();
    const QImage out =
        CanvasEffects::pixelateImageArea(bg, QRectF(500 + i, 400, 1000, 1000), 10.0f / 3.0f);
    cold.push_back(double(t.nsecsElapsed()) / 1e6);
  }
  report("pixelate 1000x1000 area, computed", cold);
  CanvasEffects::PixellateCache cache;
  t.start();
  cache.area(bg, QRectF(500, 400, 1000, 1000), 10.0f / 3.0f);
  std::printf("%-50s %7.3f ms (%d tiles)\n", "pixelate cache, first 1000x1000 area",
              double(t.nsecsElapsed()) / 1e6, cache.computedTileCount());
  for (int i = 0; i < 100; ++i) {
    t.start();
    const QImage out = cache.area(bg, QRectF(500 + i, 400, 1000, 1000), 10.0f / 3.0f);
    cached.push_back(double(t.nsecsElapsed()) / 1e6);
  }
  report("pixelate 1000x1000 area, from the cache", cached);

  // The first drawing of a pixelate area on a fresh 4K canvas: the stall a
  // user sees when the area first appears.
  std::vector<double> firstDraws;
  QImage target(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  target.fill(Qt::white);
  const QImage background = capture(kWidth, kHeight);
  for (int run = 0; run < 10; ++run) {
    SKTDocument doc;
    GraphicsSelection sel;
    SKTGraphicView fresh;
    fresh.setToolRowSource([] { return SKTToolRow::Selection; });
    fresh.bindSelection(&sel);
    fresh.bindGraphics(&doc);
    fresh.setSelectedImage(background.copy());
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
