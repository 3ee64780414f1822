// The canvas while dragging each kind of graphic at 4K with 50 graphics (10
// magnifiers and 10 pixelate areas among them), timed as the user meets it.
// A drag event is one mouse move through the canvas's own event handling and
// the paint it causes; its cost is the wall clock from the event to the end
// of that paint (work the canvas hands to helper threads and waits for is in
// it), and beside it the CPU time of all the process's threads over the same
// span. The reference is the floor any 4K canvas pays for the same events:
// the same dirty rectangles repainted with the capture alone, timed the same
// way. Korvel and the reference alternate; a run is 120 moves of one tool.
// The capture is opaque RGB32, as the screen grabber gives it, at the
// editor's default zoom of 100 %; the canvas paints into Qt's offscreen
// window, so copying the frame to a display is not in the figure.
// Goal: wall-clock p99 per drag event under 8 ms for every tool in every run
// (10 of 10 by default). Prints, per tool, the p99 of each run (median and
// spread over the runs), the reference's, their ratio, the all-thread CPU,
// how many runs met the goal and the load; checks that the frames drawn show
// the pixelate and magnifier pixels they should.
//   build/bench/canvas/bench_canvas [--rounds N] [--only SKTMagnifier] [--shots DIR]
#include "drawing/SKTDocument.h"
#include "drawing/canvas/CanvasEffects.h"
#include "drawing/canvas/SKTGraphicView.h"
#include "platform/Appearance.h"

#include <QApplication>
#include <QElapsedTimer>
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

// One event's cost: wall clock and CPU of all threads, in milliseconds.
struct Cost {
  std::vector<double> wall, cpu;
};

constexpr int kWidth = 3840, kHeight = 2160;
constexpr int kMoves = 120; // per run

// A screen capture as the grabber hands it to the editor: opaque RGB32.
QImage capture(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    QRgb *line = reinterpret_cast<QRgb *>(img.scanLine(y));
    for (int x = 0; x < w; ++x)
      line[x] = qRgb((x * 7) & 255, (y * 3) & 255, (x ^ y) & 255);
  }
  return img;
}

// The canvas, recording the rectangle of every paint: the floor repaints
// the same rectangles, and a move that painted nothing is caught.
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
  QImage floorTarget{kWidth, kHeight, QImage::Format_RGB32};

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
  // per event, release. Returns each move's wall clock and all-thread CPU
  // (the event and the paint it causes) and the rectangles painted.
  Cost mouseDrag(const SKTGraphicPtr &g, double dx, double dy, int moves,
                 std::vector<QRect> &dirty) {
    selection.setSelectionIndexes({});
    QCoreApplication::processEvents();
    const QRectF home = g->bounds();
    Cost cost;
    QElapsedTimer clock;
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
      const double cpu = processCpuMs();
      clock.start();
      send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
      cost.wall.push_back(double(clock.nsecsElapsed()) / 1e6);
      cost.cpu.push_back(processCpuMs() - cpu);
    }
    view.dirty = nullptr;
    send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
    g->setBounds(home);
    QCoreApplication::processEvents();
    return cost;
  }

  // The floor: the same rectangles repainted with the capture alone.
  Cost floorFrames(const std::vector<QRect> &dirty) {
    Cost cost;
    QElapsedTimer clock;
    for (const QRect &r : dirty) {
      const double cpu = processCpuMs();
      clock.start();
      QPainter p(&floorTarget);
      p.setClipRect(r);
      p.drawImage(r.topLeft(), background, r);
      p.end();
      cost.wall.push_back(double(clock.nsecsElapsed()) / 1e6);
      cost.cpu.push_back(processCpuMs() - cpu);
    }
    return cost;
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
  int rounds = 10;
  const char *only = nullptr;  // one tool's class name, for profiling
  const char *shots = nullptr; // a folder for the frames drawn, to look at
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc)
      rounds = std::max(1, std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "--only") && i + 1 < argc)
      only = argv[++i];
    else if (!std::strcmp(argv[i], "--shots") && i + 1 < argc)
      shots = argv[++i];
  }

  Scene scene;
  scene.view.show();
  QCoreApplication::processEvents();
  std::printf("4K capture %dx%d, 50 graphics (10 magnifiers, 10 pixelate areas); wall clock per\n"
              "drag event (mouse move and its paint) and CPU of all threads over it; %d runs of\n"
              "120 moves per tool, Korvel and the capture-only repaint of the same rectangles\n"
              "alternating; load before: %s\n",
              kWidth, kHeight, rounds, loadAverages().c_str());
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
  std::printf("%-27s %-30s %-21s %-20s %-16s %s\n", "tool", "Korvel wall p99 med [min..max]",
              "reference wall p99", "ratio med [min..max]", "CPU p99 (all thr)", "runs < 8 ms");
  bool allMet = true;
  for (const auto &d : drags) {
    if (only && std::strcmp(only, d.kind))
      continue;
    std::vector<double> p99, refP99, ratios, cpuP99, p50;
    int runsMet = 0;
    for (int round = 0; round < rounds; ++round) {
      std::vector<QRect> dirty;
      const Cost k = scene.mouseDrag(scene.firstOf(d.kind), d.dx, d.dy, kMoves, dirty);
      // Every move is timed through its own paint: a move that painted
      // nothing would be timed without the work the user waits for.
      if (dirty.size() < size_t(kMoves)) {
        std::printf("CHECK FAILED: %s: %zu of %d moves painted\n", d.name, dirty.size(), kMoves);
        return 1;
      }
      const Cost r = scene.floorFrames(dirty);
      p99.push_back(percentile(k.wall, 0.99));
      p50.push_back(percentile(k.wall, 0.5));
      cpuP99.push_back(percentile(k.cpu, 0.99));
      refP99.push_back(percentile(r.wall, 0.99));
      ratios.push_back(p99.back() / std::max(refP99.back(), 1e-3));
      runsMet += p99.back() < kGoalMs;
    }
    const bool met = runsMet == rounds;
    allMet &= met;
    std::printf("%-27s %6.2f ms [%5.2f..%6.2f]      %6.2f ms [%4.2f..%4.2f] %6.1fx [%5.1f..%5.1f] "
                "%6.2f ms        %d/%d  goal p99 < %g ms in every run: %s\n",
                d.name, median(p99), percentile(p99, 0), percentile(p99, 1), median(refP99),
                percentile(refP99, 0), percentile(refP99, 1), median(ratios), percentile(ratios, 0),
                percentile(ratios, 1), median(cpuP99), runsMet, rounds, kGoalMs,
                met ? "met" : "NOT MET");
    std::printf("%-27s (wall p50 median %.2f ms)\n", "", median(p50));
    std::fflush(stdout);
  }
  std::printf("load after: %s\n", loadAverages().c_str());
  if (!checkPixels(scene))
    return 1;
  if (shots) {
    // The canvas after the drags, in the light and the dark appearance
    // (the highlighter follows it).
    for (const bool dark : {false, true}) {
      platform::Appearance::instance().setOverride(dark);
      const QString file = QStringLiteral("%1/canvas-%2.png")
                               .arg(QString::fromLocal8Bit(shots), dark ? "dark" : "light");
      scene.view.grab().save(file);
      std::printf("frame: %s\n", qPrintable(file));
    }
    platform::Appearance::instance().setOverride(std::nullopt);
  }
  std::printf("every drag: %s\n", allMet ? "met" : "NOT MET");
  return 0;
}
