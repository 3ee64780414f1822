// Image output of a 3840 x 2160 screen capture with 20 annotations, beside
// libpng on the same pixels in the same run:
//
//   encode    Korvel's PNG (ImageFiles::pngData) against single-threaded
//             libpng. The time reference is libpng's fastest level-1
//             setting at that size: level 1 with its default filter search
//             (all five filters), with the Up filter alone and with the Sub
//             filter alone are all run, and the one with the least CPU is
//             the reference (goal: Korvel's CPU over all its threads <= 1.0x
//             it). The size reference is libpng level 6 with its default
//             filters (goal: Korvel <= 1.2x it). libpng gets ready RGB rows
//             (its conversion is not timed); Korvel's time includes its own
//             conversion. Each round runs every side once, in turn; the
//             ratio of each round is one sample and the median of those is
//             the figure (with the spread of the rounds).
//   check     the written file passes pngcheck (when installed), is RGB
//             (the capture is opaque) and decodes to the same pixels; the
//             same for a capture with transparency (RGBA).
//   levels    the zlib levels and filters the encoder could use: size and
//             time, so the default can be chosen by measurement.
//   drag-out  mouse press to drag start (goal < 100 ms), and to the file
//             handed to a drop target that asks at once (it waits for the
//             encode); the file it gets is whole.
//
// Prints figures and met / NOT MET; asserts nothing.
#include "BenchStats.h"

#include "drawing/SKTDocument.h"
#include "drawing/canvas/GraphicsSelection.h"
#include "drawing/canvas/SKTGraphicView.h"
#include "output/image/DragOut.h"
#include "output/image/ImageFiles.h"
#include "output/image/PngEncoder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <png.h>

#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

constexpr int kWidth = 3840, kHeight = 2160, kGraphics = 20, kRounds = 7;

double ms(const QElapsedTimer &t) {
  return double(t.nsecsElapsed()) / 1e6;
}

// A desktop as a capture shows it: wallpaper, windows with title bars,
// lines of text, a photo, toolbars.
QImage desktop(bool transparentCorner) {
  QImage img(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&img);
  QLinearGradient wallpaper(0, 0, kWidth, kHeight);
  wallpaper.setColorAt(0, QColor(32, 58, 96));
  wallpaper.setColorAt(1, QColor(120, 60, 110));
  p.fillRect(img.rect(), wallpaper);
  const QStringList words = {"capture", "region", "upload", "annotate", "history",  "export",
                             "the",     "of",     "and",    "window",   "settings", "file"};
  for (int w = 0; w < 5; ++w) {
    const QRect frame(80 + w * 700, 100 + w * 300, 1500, 1000);
    p.fillRect(frame.adjusted(8, 8, 8, 8), QColor(0, 0, 0, 60));
    p.fillRect(frame, w % 2 ? QColor(250, 250, 250) : QColor(40, 42, 46));
    p.fillRect(QRect(frame.topLeft(), QSize(frame.width(), 48)), QColor(70, 110, 200));
    p.setPen(Qt::white);
    p.setFont(QFont("DejaVu Sans", 16, QFont::Bold));
    p.drawText(frame.adjusted(16, 0, 0, 0).topLeft() + QPoint(0, 34),
               QStringLiteral("Window %1").arg(w));
    p.setPen(w % 2 ? QColor(30, 30, 30) : QColor(220, 220, 220));
    p.setFont(QFont("DejaVu Sans", 11 + w));
    int seed = w * 7919;
    for (int line = 0; line < 40; ++line) {
      QString text;
      for (int k = 0; k < 14; ++k) {
        seed = seed * 1103515245 + 12345;
        text += words[(seed >> 16) % words.size()] + QLatin1Char(' ');
      }
      p.drawText(frame.x() + 24, frame.y() + 90 + line * (22 + 2 * w), text);
    }
  }
  // A photo-like area: smooth colour with fine detail.
  QImage photo(900, 600, QImage::Format_RGB32);
  for (int y = 0; y < photo.height(); ++y)
    for (int x = 0; x < photo.width(); ++x)
      photo.setPixel(x, y,
                     qRgb(int(128 + 100 * std::sin(x / 37.0) * std::cos(y / 23.0)),
                          int(128 + 90 * std::sin((x + y) / 51.0)),
                          int(128 + 80 * std::cos(x / 13.0 + y / 71.0)) & 0xff));
  p.drawImage(2700, 1400, photo);
  p.fillRect(QRect(0, kHeight - 60, kWidth, 60), QColor(20, 20, 24));
  p.end();
  if (transparentCorner)
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 300; ++x)
        img.setPixel(x, y, qPremultiply(qRgba(200, 30, 30, (x + y) % 256)));
  return img;
}

// libpng writing into memory, single-threaded, RGB rows given; `filters`
// is libpng's filter mask (PNG_ALL_FILTERS is its default search).
QByteArray libpng(const QImage &rgb888, int level, int filters = PNG_ALL_FILTERS) {
  QByteArray out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        static_cast<QByteArray *>(png_get_io_ptr(p))
            ->append(reinterpret_cast<char *>(data), qsizetype(n));
      },
      nullptr);
  png_set_compression_level(png, level);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
  png_set_IHDR(png, info, rgb888.width(), rgb888.height(), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < rgb888.height(); ++y)
    png_write_row(png, const_cast<png_bytep>(rgb888.constScanLine(y)));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

const char *met(bool ok) {
  return ok ? "met" : "NOT MET";
}

// pngcheck's verdict on the bytes; "skipped" without the tool.
QString pngcheck(const QByteArray &png, const QString &folder) {
  if (QStandardPaths::findExecutable("pngcheck").isEmpty())
    return QStringLiteral("skipped (pngcheck not installed)");
  QFile f(folder + "/check.png");
  if (!f.open(QIODevice::WriteOnly) || f.write(png) != png.size())
    return QStringLiteral("could not write");
  f.close();
  QProcess tool;
  tool.start("pngcheck", {f.fileName()});
  tool.waitForFinished();
  const QString said = QString::fromUtf8(tool.readAll()).trimmed();
  return (tool.exitCode() == 0 ? QStringLiteral("OK: ") : QStringLiteral("FAILED: ")) +
         said.section(QLatin1Char('\n'), -1);
}

// The bytes decode to the pixels given (straight alpha compared).
bool samePixels(const QByteArray &png, const QImage &source, int *colourType) {
  *colourType = png.size() > 25 ? uchar(png[25]) : -1;
  QImage decoded;
  if (!decoded.loadFromData(png, "PNG"))
    return false;
  return decoded.convertToFormat(QImage::Format_ARGB32) ==
         source.convertToFormat(QImage::Format_ARGB32);
}

QImage flattened(SKTGraphicView &view) {
  return view.imageRepresentation();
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
  view.setSelectedImage(desktop(false));
  static const char *kinds[] = {"SKTRectangle",    "SKTCircle",    "SKTLine",    "SKTArrow",
                                "SKTHightlighter", "SKTMagnifier", "SKTPixelate"};
  SKTGraphicList list;
  QList<int> indexes;
  for (int i = 0; i < kGraphics; ++i) {
    auto g = SKTGraphic::create(kinds[i % 7]);
    const double side = 200 + 100 * (i % 4);
    g->setBounds(QRectF(80 + (i % 5) * 750, 100 + (i / 5) * 500, side, side * 0.8));
    if (i % 7 == 5)
      g->setMagnificationRatio(2);
    list << g;
    indexes << i;
  }
  document.insertGraphics_atIndexes(list, indexes);

  QElapsedTimer t;
  t.start();
  const QImage capture = flattened(view);
  std::printf("flatten %dx%d with %d annotations: %.1f ms\n\n", capture.width(), capture.height(),
              kGraphics, ms(t));
  const QImage rgb888 = capture.convertToFormat(QImage::Format_RGB888);

  // The libpng settings measured: the fastest level-1 one is the time
  // reference, level 6 the size reference.
  struct Setting {
    const char *name;
    int level, filters;
    std::vector<double> wall, cpu;
    QByteArray bytes;
  };
  std::vector<Setting> settings{{"libpng level 1, all filters (default)", 1, PNG_ALL_FILTERS},
                                {"libpng level 1, Up filter only", 1, PNG_FILTER_UP},
                                {"libpng level 1, Sub filter only", 1, PNG_FILTER_SUB},
                                {"libpng level 6, all filters (default)", 6, PNG_ALL_FILTERS}};
  std::vector<double> korvelWall, korvelCpu, korvelOneCpu;
  QByteArray korvel;
  for (int round = 0; round < kRounds; ++round) {
    double c0 = processCpuMs();
    t.start();
    korvel = ImageFiles::pngData(capture);
    korvelWall.push_back(ms(t));
    korvelCpu.push_back(processCpuMs() - c0);

    c0 = threadCpuMs();
    PngEncoder::encode(capture, {PngEncoder::Settings{}.level, 1});
    korvelOneCpu.push_back(threadCpuMs() - c0);

    for (Setting &s : settings) {
      c0 = threadCpuMs();
      t.start();
      s.bytes = libpng(rgb888, s.level, s.filters);
      s.wall.push_back(ms(t));
      s.cpu.push_back(threadCpuMs() - c0);
    }
  }
  // The fastest level-1 setting by CPU.
  const Setting *fastest = &settings[0];
  for (const Setting &s : settings)
    if (s.level == 1 && median(s.cpu) < median(fastest->cpu))
      fastest = &s;
  const Setting &l6 = settings[3];
  std::printf("load: %s\n", loadAverages().c_str());
  std::printf("PNG encode, %d rounds, sides in turn (median [min..max])   wall ms            CPU "
              "ms (all threads)      bytes\n",
              kRounds);
  const auto row = [](const char *name, const std::vector<double> &wall,
                      const std::vector<double> &cpu, qsizetype bytes) {
    std::printf("  %-40s %7.1f [%6.1f..%6.1f] %7.1f [%6.1f..%6.1f] %11lld\n", name, median(wall),
                percentile(wall, 0), percentile(wall, 1), median(cpu), percentile(cpu, 0),
                percentile(cpu, 1), qlonglong(bytes));
  };
  row("Korvel (parallel bands)", korvelWall, korvelCpu, korvel.size());
  std::printf("  %-40s %26s %7.1f\n", "Korvel on one thread", "", median(korvelOneCpu));
  for (const Setting &s : settings)
    row(s.name, s.wall, s.cpu, s.bytes.size());
  std::printf("  time reference: the fastest level-1 setting, %s (%.2fx the size of level 1 "
              "with all filters)\n",
              fastest->name, double(fastest->bytes.size()) / double(settings[0].bytes.size()));
  // The machine is shared: the ratio of each round (the two sides run back
  // to back) is one sample. Korvel's CPU over all its threads at or below
  // libpng's one thread means its encode is no slower even without a free
  // core, and faster by the bands run side by side when there are.
  std::vector<double> cpuRatios, wallRatios;
  for (int round = 0; round < kRounds; ++round) {
    cpuRatios.push_back(korvelCpu[size_t(round)] / fastest->cpu[size_t(round)]);
    wallRatios.push_back(korvelWall[size_t(round)] / fastest->wall[size_t(round)]);
  }
  reportPair("PNG time, CPU all threads, vs fastest L1", "ms", median(korvelCpu),
             median(fastest->cpu), Goal::RatioAtMost, 1.0);
  reportPairedRatio("PNG time, CPU all threads, vs fastest L1", cpuRatios, 1.0, false);
  std::printf("  (wall clock, Korvel's bands on free cores: ratio median %.2f [%.2f..%.2f]; not "
              "the judged figure)\n",
              median(wallRatios), percentile(wallRatios, 0), percentile(wallRatios, 1));
  reportPair("PNG size vs libpng level 6", "MiB", double(korvel.size()) / 1048576.0,
             double(l6.bytes.size()) / 1048576.0, Goal::RatioAtMost, 1.2);
  const double l1CpuMedian = median(fastest->cpu);

  int colourType = -1;
  const bool same = samePixels(korvel, capture, &colourType);
  std::printf("  check: decodes to the same pixels: %s; colour type %d (%s, goal RGB for an "
              "opaque capture); pngcheck %s\n",
              same ? "yes" : "NO", colourType, colourType == 2 ? "RGB" : "not RGB",
              qPrintable(pngcheck(korvel, home.path())));
  const QImage withAlpha = desktop(true);
  const QByteArray alphaPng = ImageFiles::pngData(withAlpha);
  const bool sameAlpha = samePixels(alphaPng, withAlpha, &colourType);
  std::printf("  check, capture with transparency: same pixels %s; colour type %d (%s); "
              "pngcheck %s\n\n",
              sameAlpha ? "yes" : "NO", colourType, colourType == 6 ? "RGBA" : "not RGBA",
              qPrintable(pngcheck(alphaPng, home.path())));

  // The level is chosen by this table: the CPU time of the work itself
  // (one thread, so the load does not move it) against the size.
  std::printf("zlib level and filter lever (same bands, one thread; 3 rounds, median)\n");
  for (int level = 1; level <= 6; ++level)
    for (const PngEncoder::Filters filters :
         {PngEncoder::Filters::Up, PngEncoder::Filters::Adaptive}) {
      std::vector<double> cpu;
      QByteArray bytes;
      for (int round = 0; round < 3; ++round) {
        const double c0 = threadCpuMs();
        bytes = PngEncoder::encode(capture, {level, 1, filters});
        cpu.push_back(threadCpuMs() - c0);
      }
      const bool isDefault =
          level == PngEncoder::Settings{}.level && filters == PngEncoder::Settings{}.filters;
      std::printf(
          "  level %d %-8s%s  CPU %8.1f ms (%.2f x fastest libpng L1)  %10lld bytes (%.2f x "
          "libpng L6)\n",
          level, filters == PngEncoder::Filters::Up ? "Up" : "adaptive",
          isDefault ? " (default)" : "          ", median(cpu), median(cpu) / l1CpuMedian,
          qlonglong(bytes.size()), double(bytes.size()) / double(l6.bytes.size()));
    }
  std::printf("\n");

  // Drag-out: press -> drag start, and how long the main thread is held.
  std::vector<double> total, handed;
  OutputContext context;
  context.flatten = [&view] { return view.imageRepresentation(); };
  QObject anchor;
  context.editor = &anchor;
  QWidget source;
  bool whole = true;
  for (int round = 0; round < kRounds; ++round) {
    bool started = false;
    QString path;
    t.start();
    DragOut::start(context, &source,
                   [&](QWidget *, std::unique_ptr<QMimeData> data, const QImage &) {
                     total.push_back(ms(t));
                     started = true;
                     // A drop target asks for the URL list: it gets it only for a whole file.
                     const QList<QUrl> urls = data->urls();
                     path = urls.isEmpty() ? QString() : urls.first().toLocalFile();
                   });
    handed.push_back(ms(t));
    while (!started)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QImage dropped(path);
    whole = whole && !path.isEmpty() && dropped.size() == capture.size();
    QFile::remove(path);
  }
  std::printf("drag-out at 4K, %d rounds (median)\n", kRounds);
  std::printf("  press to drag start             %8.1f ms [%.1f..%.1f] (goal < 100 ms): %s\n",
              median(total), percentile(total, 0), percentile(total, 1), met(median(total) < 100));
  std::printf("  press to the file handed to a drop made at once %8.1f ms\n", median(handed));
  std::printf("  every dropped file whole: %s\n", whole ? "yes" : "NO");
  return 0;
}
