// Image output of a 5120 x 2880 capture with 20 graphics: the flatten, the
// PNG encode and the history write (median of runs, peak memory growth),
// and the drag-out from the mouse press to the start of the drag (the main
// thread is busy only for the flatten). Prints figures; asserts nothing.
#include "BenchStats.h"

#include "drawing/SKTDocument.h"
#include "drawing/canvas/GraphicsSelection.h"
#include "drawing/canvas/SKTGraphicView.h"
#include "output/image/DragOut.h"
#include "output/image/ImageFiles.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>

namespace {
constexpr int kWidth = 5120, kHeight = 2880, kGraphics = 20, kRuns = 7;

QImage capture() {
  QImage img(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < kHeight; ++y) {
    QRgb *line = reinterpret_cast<QRgb *>(img.scanLine(y));
    for (int x = 0; x < kWidth; ++x)
      line[x] = qRgb((x / 8) & 255, (y / 5) & 255, ((x ^ y) / 16) & 255);
  }
  return img;
}

long peakKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

double ms(const QElapsedTimer &t) {
  return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
  QApplication app(argc, argv);

  SKTDocument document;
  GraphicsSelection selection;
  SKTGraphicView view;
  view.setToolRowSource([] { return SKTToolRow::Selection; });
  view.bindSelection(&selection);
  view.bindGraphics(&document);
  view.setSelectedImage(capture());
  static const char *kinds[] = {"SKTRectangle",    "SKTCircle",    "SKTLine",    "SKTArrow",
                                "SKTHightlighter", "SKTMagnifier", "SKTPixelate"};
  SKTGraphicList list;
  QList<int> indexes;
  for (int i = 0; i < kGraphics; ++i) {
    auto g = SKTGraphic::create(kinds[i % 7]);
    const double side = 300 + 150 * (i % 4);
    g->setBounds(QRectF(100 + (i % 5) * 1000, 120 + (i / 5) * 680, side, side * 0.8));
    if (i % 7 == 5)
      g->setMagnificationRatio(2);
    list << g;
    indexes << i;
  }
  document.insertGraphics_atIndexes(list, indexes);

  const long before = peakKb();
  std::vector<double> flatten, encode, write;
  qint64 pngBytes = 0;
  for (int run = 0; run < kRuns; ++run) {
    QElapsedTimer t;
    t.start();
    const QImage image = view.imageRepresentation();
    flatten.push_back(ms(t));
    t.start();
    const QByteArray png = ImageFiles::pngData(image);
    encode.push_back(ms(t));
    pngBytes = png.size();
    t.start();
    const auto written =
        ImageFiles::writeNewFile(home.path(), QStringLiteral("run"), QStringLiteral(".png"), png);
    write.push_back(ms(t));
    QFile::remove(written.path);
  }
  const long after = peakKb();
  std::printf("flatten 5120x2880, %d graphics          median %8.1f ms\n", kGraphics,
              median(flatten));
  std::printf("PNG encode                               median %8.1f ms  (%.1f MB)\n",
              median(encode), double(pngBytes) / 1048576.0);
  std::printf("history write (exclusive, whole file)    median %8.1f ms\n", median(write));
  std::printf("flatten + encode                         median %8.1f ms\n",
              median(flatten) + median(encode));
  std::printf("peak memory growth over the runs         %8.1f MB (peak %.1f MB)\n",
              double(after - before) / 1024.0, double(after) / 1024.0);

  // Drag-out: press -> drag start, and how long the main thread was held.
  std::vector<double> total, held;
  OutputContext context;
  context.flatten = [&view] { return view.imageRepresentation(); };
  QObject anchor;
  context.editor = &anchor;
  QWidget source;
  for (int run = 0; run < kRuns; ++run) {
    bool started = false;
    QElapsedTimer t;
    t.start();
    DragOut::start(context, &source, [&](QWidget *, const QString &path, const QImage &) {
      total.push_back(ms(t));
      started = true;
      QFile::remove(path);
    });
    held.push_back(ms(t));
    while (!started)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  std::printf("drag-out: main thread held at the press  median %8.1f ms\n", median(held));
  std::printf("drag-out: press to drag start           median %8.1f ms\n", median(total));
  return 0;
}
