// Main-thread CPU time of the canvas while dragging each kind of graphic at
// 4K with 50 graphics (10 magnifiers and 10 pixelate areas among them). A
// drag frame is one mouse move through the canvas's own event handling and
// the paint it causes; its cost is the main thread's CPU time (thread CPU,
// not wall time, so that load from other programs does not move it). The
// reference is the floor any 4K canvas pays for the same frames: the same
// dirty rectangles repainted with the capture alone. Korvel and the
// reference alternate over several rounds. Prints p50 and p99 of both, the
// ratio and the goal (p99 under 8 ms), and checks that the frames drawn
// show the pixelate and magnifier pixels they should.
//   build/bench/canvas/bench_canvas [--rounds N]
#include "drawing/SKTDocument.h"
#include "drawing/canvas/CanvasEffects.h"
#include "drawing/canvas/SKTGraphicView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include "BenchStats.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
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

// The canvas with a thread-CPU clock on its paint: the frames of a drag
// are timed from the mouse event to the end of the paint it causes.
class TimedView : public SKTGraphicView {
public:
  std::vector<QRect> *dirty = nullptr;

protected:
  void paintEvent(QPaintEvent *event) override {
    if (dirty)
      dirty->push_back(event->rect());
    SKTGraphicView::paintEvent(event);
  }
};

// The 4K canvas with 50 graphics in a 10 x 5 grid: 10 magnifiers, 10
// pixelate areas and 30 drawn shapes.
struct Scene {
  SKTDocument document;
  GraphicsSelection selection;
  TimedView view;
  SKTGraphicList list;
  QImage background = capture(kWidth, kHeight);
  QImage floorTarget{kWidth, kHeight, QImage::Format_ARGB32_Premultiplied};

  Scene() {
    static const char *shapes[] = {"SKTRectangle", "SKTCircle", "SKTLine", "SKTArrow",
                                   "SKTHightlighter"};
    view.setToolRowSource([] { return SKTToolRow::Selection; });
    view.bindSelection(&selection);
    view.bindGraphics(&document);
    view.setSelectedImage(background);
    int shape = 0;
    for (int i = 0; i < 50; ++i) {
      const char *kind = i % 5 == 3   ? "SKTMagnifier"
                         : i % 5 == 4 ? "SKTPixelate"
                                      : shapes[shape++ % 5];
      auto g = SKTGraphic::create(kind);
      // Sides of 240 to 720 points, so that neighbours overlap and a drag
      // redraws several of them.
      const double side = 240 + 120 * ((i * 3) % 5);
      g->setBounds(QRectF(60 + (i % 10) * 360, 80 + (i / 10) * 400, side, side));
      if (g->isMagnifier())
        g->setMagnificationRatio(2);
      if (g->isPixelate())
        g->setPixelateSize(10);
      list << g;
    }
    QList<int> indexes;
    for (int i = 0; i < list.size(); ++i)
      indexes << i;
    document.insertGraphics_atIndexes(list, indexes);
    floorTarget.fill(Qt::white);
  }

  SKTGraphicPtr firstOf(const char *className) const {
    for (const auto &g : list)
      if (g->className() == QLatin1String(className))
        return g;
    return nullptr;
  }

  // Drags `g` with the mouse, as a user does: press on it, move by (dx, dy)
  // per event, release. Returns each move's main-thread CPU time (the event
  // and the paint it causes) and the rectangles painted.
  std::vector<double> mouseDrag(const SKTGraphicPtr &g, double dx, double dy, int moves,
                                std::vector<QRect> &dirty) {
    selection.setSelectionIndexes({});
    QCoreApplication::processEvents();
    const QRectF home = g->bounds();
    std::vector<double> ms;
    QPointF p = g->bounds().center();
    auto send = [&](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons) {
      QMouseEvent e(type, p, view.mapToGlobal(p), button, buttons, {});
      QApplication::sendEvent(&view, &e);
      QCoreApplication::processEvents();
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    view.dirty = &dirty;
    for (int i = 0; i < moves; ++i) {
      p += QPointF(dx, dy);
      const double start = threadCpuMs();
      send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
      ms.push_back(threadCpuMs() - start);
    }
    view.dirty = nullptr;
    send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
    g->setBounds(home);
    QCoreApplication::processEvents();
    return ms;
  }

  // The floor: the same rectangles repainted with the capture alone.
  std::vector<double> floorFrames(const std::vector<QRect> &dirty) {
    std::vector<double> ms;
    for (const QRect &r : dirty) {
      const double start = threadCpuMs();
      QPainter p(&floorTarget);
      p.setClipRect(r);
      p.drawImage(r.topLeft(), background, r);
      p.end();
      ms.push_back(threadCpuMs() - start);
    }
    return ms;
  }
};

// The canvas must show what the effects promise: the pixelate area's
// blocks are uniform and differ from the capture; the magnifier shows the
// capture's centre enlarged. Returns false with a message when it does not.
bool checkPixels(Scene &scene) {
  const QImage shown = scene.view.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const SKTGraphicPtr px = scene.firstOf("SKTPixelate");
  const int block = CanvasEffects::blockSizeForFactor(float(px->pixelateSize() / 3.0));
  const QRect area = px->bounds().toRect();
  // A whole block near the right edge, clear of the graphics in front.
  const int bx = (area.right() / block - 2) * block, by = (area.top() / block + 1) * block;
  int uniform = 0, differs = 0;
  for (int y = by; y < by + block; ++y)
    for (int x = bx; x < bx + block; ++x) {
      uniform += shown.pixel(x, y) == shown.pixel(bx, by);
      differs += shown.pixel(x, y) != scene.background.pixel(x, y);
    }
  if (uniform != block * block || differs < block * block / 2) {
    std::printf("CHECK FAILED: the pixelate area does not show uniform blocks\n");
    return false;
  }
  const SKTGraphicPtr mag = scene.firstOf("SKTMagnifier");
  const QPoint c = mag->bounds().center().toPoint();
  // Ratio 2: the point a quarter side right of the centre shows the capture
  // an eighth of a side right of it.
  const int quarter = int(mag->bounds().width() / 4);
  const QRgb want = scene.background.pixel(c.x() + quarter / 2, c.y());
  const QRgb got = shown.pixel(c.x() + quarter, c.y());
  if (std::abs(qRed(want) - qRed(got)) > 24 || std::abs(qGreen(want) - qGreen(got)) > 24) {
    std::printf("CHECK FAILED: the magnifier does not show its centre enlarged\n");
    return false;
  }
  return true;
}

} // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  int rounds = 4;
  for (int i = 1; i < argc; ++i)
    if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc)
      rounds = std::max(1, std::atoi(argv[++i]));

  Scene scene;
  scene.view.show();
  QCoreApplication::processEvents();
  std::printf("4K capture %dx%d, 50 graphics (10 magnifiers, 10 pixelate areas); main-thread\n"
              "CPU per drag frame (mouse move and its paint), %d rounds of 120 moves,\n"
              "Korvel and the capture-only repaint of the same rectangles alternating\n",
              kWidth, kHeight, rounds);
  if (!checkPixels(scene))
    return 1;

  static const struct {
    const char *name, *kind;
    double dx, dy;
  } drags[] = {{"rectangle (across the row)", "SKTRectangle", 12, 0},
               {"oval", "SKTCircle", 6, 3},
               {"line", "SKTLine", 6, 3},
               {"arrow", "SKTArrow", 6, 3},
               {"highlighter", "SKTHightlighter", 6, 3},
               {"magnifier", "SKTMagnifier", 4, 2},
               {"pixelate area", "SKTPixelate", 4, 2}};
  bool allMet = true;
  for (const auto &d : drags) {
    std::vector<double> korvel, reference;
    for (int round = 0; round < rounds; ++round) {
      std::vector<QRect> dirty;
      const std::vector<double> k = scene.mouseDrag(scene.firstOf(d.kind), d.dx, d.dy, 120, dirty);
      korvel.insert(korvel.end(), k.begin(), k.end());
      const std::vector<double> r = scene.floorFrames(dirty);
      reference.insert(reference.end(), r.begin(), r.end());
    }
    char what[96];
    std::snprintf(what, sizeof what, "drag: %s, p50", d.name);
    reportPair(what, "ms", percentile(korvel, 0.5), percentile(reference, 0.5), Goal::Below,
               kGoalMs);
    std::snprintf(what, sizeof what, "drag: %s, p99", d.name);
    allMet &= reportPair(what, "ms", percentile(korvel, 0.99), percentile(reference, 0.99),
                         Goal::Below, kGoalMs);
  }
  if (!checkPixels(scene))
    return 1;
  std::printf("every drag: %s\n", allMet ? "met" : "NOT MET");
  return 0;
}
