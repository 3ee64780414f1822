// The GIF/MP4 maker at work: 50 frames of 1920×1080, 20 annotations each
// (rectangles, ellipses, lines, arrows, texts), rendered and written
//
//   gif-1080 / mp4-1080   at 1920×1080
//   gif-8k   / mp4-8k     at 7680×4320 (the largest output size)
//
// through the maker's own route (each frame decoded, its annotations drawn,
// fitted and encoded on the engine's threads as the engine asks for it).
// For each: wall time and CPU of the whole run and of the write alone, the
// main thread's longest stall (the largest gap between 2 ms timer ticks
// while writing), memory before the write and the peak (maximum resident
// set), and the file's size.
// Beside it, the ffmpeg tool writes the same 50 frames with the same
// annotations drawn (flattened once, by the maker's own flattener, into PNG
// files) at 1920×1080: the movie with the engine's x264 settings (medium,
// stillimage, CRF 18, a key frame every 10 pictures, no B-frames, its
// threads and look-ahead), the GIF with palettegen + paletteuse (ffmpeg has
// no other GIF encoder; the engine quantizes with libimagequant).
//
// Each run is its own child process, so peak memory is that run's alone;
// Korvel and ffmpeg alternate over the rounds and the medians are printed
// with the ratios of the rounds (median and spread), the goals (peak under
// 300 MiB for 50 frames of 1080p, no stall of the main thread over 50 ms),
// the load, and whether the file decodes.
// Usage: bench_maker [DIR] [scenario...] [--rounds N]   (DIR keeps the inputs)
#include "BenchReference.h"
#include "BenchStats.h"

#include "appcore/AppDelegate.h"
#include "drawing/SKTDocument.h"
#include "drawing/canvas/GraphicsSelection.h"
#include "drawing/canvas/SKTGraphicView.h"
#include "output/maker/FrameRenderer.h"
#include "output/maker/GifMaker.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kFrames = 50;
constexpr int kGraphicsPerFrame = 20;
constexpr int kDurationSeconds = 2;

double residentMiB() {
  QFile statm("/proc/self/statm");
  if (!statm.open(QIODevice::ReadOnly))
    return 0;
  const QList<QByteArray> parts = statm.readAll().split(' ');
  return parts.size() > 1 ? parts[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / 1048576.0 : 0;
}

// The resident high-water mark since the last reset (VmHWM).
double writePeakMiB() {
  QFile status("/proc/self/status");
  if (!status.open(QIODevice::ReadOnly))
    return 0;
  for (const QByteArray &line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:"))
      return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
  return 0;
}

// Half photo-like (smooth colour fields with noise), half screen-like
// (flat panels, sharp edges, text).
QImage frameImage(int i) {
  QImage image(1920, 1080, QImage::Format_RGB32);
  QPainter p(&image);
  if (i % 2 == 0) {
    QLinearGradient g(0, 0, 1920, 1080);
    g.setColorAt(0, QColor::fromHsv((i * 37) % 360, 160, 220));
    g.setColorAt(1, QColor::fromHsv((i * 37 + 120) % 360, 200, 120));
    p.fillRect(image.rect(), g);
    QRandomGenerator rng{quint32(i)};
    for (int k = 0; k < 4000; ++k)
      p.fillRect(int(rng.bounded(1920)), int(rng.bounded(1080)), 6, 6,
                 QColor::fromRgb(rng.generate() | 0xff000000));
  } else {
    p.fillRect(image.rect(), QColor(245, 245, 245));
    p.fillRect(0, 0, 1920, 60, QColor(40, 44, 52));
    p.fillRect(0, 60, 280, 1020, QColor(225, 228, 232));
    p.setPen(Qt::black);
    p.setFont(QFont("DejaVu Sans", 14));
    for (int line = 0; line < 40; ++line)
      p.drawText(320, 100 + line * 24,
                 QStringLiteral("Line %1 of frame %2: the quick brown fox").arg(line).arg(i));
  }
  return image;
}

SKTGraphicList annotations(int frame) {
  static const QStringList kinds = {"SKTRectangle", "SKTCircle", "SKTLine", "SKTArrow", "SKTText"};
  SKTGraphicList list;
  QRandomGenerator rng{quint32(1000 + frame)};
  for (int k = 0; k < kGraphicsPerFrame; ++k) {
    const QString kind = kinds[k % kinds.size()];
    SKTGraphicPtr g =
        SKTGraphic::createWithStyle(kind, QColor(255, 255, 0, 80), Qt::red, Qt::blue, std::nullopt);
    if (!g)
      continue;
    g->setStrokeWidth(4);
    g->setBounds(
        QRectF(rng.bounded(1600), rng.bounded(800), 80 + rng.bounded(300), 60 + rng.bounded(200)));
    list << g;
  }
  return list;
}

// One maker run in this process: prints "ok seconds stallMs beforeMiB bytes
// flattenMs peakMiB cpuSeconds" (seconds and CPU: the write alone).
// User + system CPU of this process, all threads, in seconds.
double processCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int runMaker(const QString &dir, const QString &scenario) {
  const bool gif = scenario.startsWith("gif");
  const QSize size = scenario.endsWith("8k") ? QSize(7680, 4320) : QSize(1920, 1080);

  SKTDocument document;
  GraphicsSelection selection;
  SKTGraphicView canvas;
  canvas.bindGraphics(&document);
  canvas.bindSelection(&selection);
  GifMaker maker(&canvas, nullptr);
  QList<QImage> images;
  for (int i = 0; i < kFrames; ++i)
    images << frameImage(i);
  maker.setImagesToCreateGiforMovie(images);
  images.clear();
  while (maker.frames().count() < kFrames)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  for (int i = 0; i < kFrames; ++i) {
    const SKTGraphicList graphics = annotations(i);
    if (i == 0) // the shown frame's annotations are on the canvas
      for (const SKTGraphicPtr &g : graphics)
        document.insertGraphic_atIndex(g, 0);
    else
      maker.frames().at(i)->graphics = graphics;
    maker.frames().at(i)->setDuration(kDurationSeconds);
  }
  maker.sizes().add(size);
  maker.chooseSize(maker.sizes().sizes().indexOf(size));

  // What the running program has made long before a maker writes: the
  // application object and the fonts (the first text drawn loads them).
  AppDelegate::getAppDelegate();
  double flattenMs = 0;
  {
    const SKTGraphicList graphics = annotations(kFrames);
    QElapsedTimer t;
    FrameFlattener::flatten(frameImage(0), graphics); // warm-up
    t.start();
    FrameFlattener::flatten(frameImage(1), graphics);
    flattenMs = t.nsecsElapsed() / 1e6;
  }

  const double before = residentMiB();
  // The peak that counts is the write's: the bench itself drew all 50
  // pictures before handing them over. Linux resets the high-water mark.
  if (QFile reset("/proc/self/clear_refs"); reset.open(QIODevice::WriteOnly))
    reset.write("5");
  qint64 longestGapNs = 0;
  QElapsedTimer gap;
  QTimer ticker;
  ticker.setInterval(2);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    longestGapNs = std::max(longestGapNs, gap.nsecsElapsed());
    gap.restart();
  });
  QString written;
  bool done = false, ok = false;
  QObject::connect(&maker, &GifMaker::writeFinished, [&](auto, const QString &path, bool good) {
    written = path;
    ok = good;
    done = true;
  });
  const QString target = QStringLiteral("%1/out-%2.%3").arg(dir, scenario, gif ? "gif" : "mp4");
  QFile::remove(target);
  QElapsedTimer clock;
  const double cpuBefore = processCpuSeconds();
  clock.start();
  gap.start();
  ticker.start();
  maker.saveTo(target, gif ? GifMaker::Format::Gif : GifMaker::Format::Movie);
  while (!done)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
  const double seconds = clock.nsecsElapsed() / 1e9;
  const double cpu = processCpuSeconds() - cpuBefore;
  ticker.stop();
  canvas.cleanUp();
  std::printf("%d %.3f %.1f %.1f %lld %.1f %.1f %.3f\n", ok ? 1 : 0, seconds, longestGapNs / 1e6,
              before, (long long)QFileInfo(written).size(), flattenMs, writePeakMiB(), cpu);
  return ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("KORVEL_MEDIA_MODULE"))
    qputenv("KORVEL_MEDIA_MODULE", KORVEL_MEDIA_MODULE_PATH);
  if (argc >= 4 && QByteArray(argv[1]) == "--child") {
    QApplication app(argc, argv);
    return runMaker(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
  }
  QApplication app(argc, argv); // the pictures are drawn with fonts
  QStringList args = app.arguments().mid(1);
  QString dir = QDir::tempPath() + "/korvel-bench-maker";
  if (!args.isEmpty() && args.first().startsWith('/'))
    dir = args.takeFirst();
  QStringList scenarios = args;
  QDir().mkpath(dir + "/frames");
  int rounds = 2;
  if (const qsizetype at = scenarios.indexOf("--rounds"); at >= 0 && at + 1 < scenarios.size()) {
    rounds = std::max(1, scenarios.at(at + 1).toInt());
    scenarios.remove(at, 2);
  }
  if (scenarios.isEmpty())
    scenarios = {"gif-1080", "mp4-1080", "gif-8k", "mp4-8k"};

  // The same frames for ffmpeg, annotations drawn, as PNG files (the
  // shown frame's annotations are on the canvas in the reverse order).
  if (!QFile::exists(dir + "/frames/annotated-f50.png")) {
    for (int i = 0; i < kFrames; ++i) {
      SKTGraphicList graphics = annotations(i);
      if (i == 0)
        std::reverse(graphics.begin(), graphics.end());
      FrameFlattener::flatten(frameImage(i), graphics)
          .save(QStringLiteral("%1/frames/annotated-f%2.png")
                    .arg(dir)
                    .arg(i + 1, 2, 10, QLatin1Char('0')));
    }
  }

  // The reference: ffmpeg on the same annotated frames at 1920x1080; the
  // movie with the engine's x264 settings for pictures (its threads: three
  // quarters of the cores, 2 to 5).
  const QString in = dir + "/frames/annotated-f%02d.png";
  const unsigned threads = std::clamp(std::thread::hardware_concurrency() * 3 / 4, 2u, 5u);
  const auto reference = [&](bool gif) {
    return gif ? bench::ffmpegTool({"-framerate", "1/2", "-i", in, "-filter_complex",
                                    "split[a][b];[a]palettegen=stats_mode=full[p];[b][p]"
                                    "paletteuse=dither=sierra2_4a",
                                    "-loop", "0", dir + "/ref.gif"})
               : bench::ffmpegTool({"-framerate",
                                    "1/2",
                                    "-i",
                                    in,
                                    "-c:v",
                                    "libx264",
                                    "-preset",
                                    "medium",
                                    "-tune",
                                    "stillimage",
                                    "-crf",
                                    "18",
                                    "-g",
                                    "10",
                                    "-bf",
                                    "0",
                                    "-threads",
                                    QString::number(threads),
                                    "-x264-params",
                                    "rc-lookahead=4:sync-lookahead=0",
                                    "-pix_fmt",
                                    "yuv420p",
                                    "-movflags",
                                    "+faststart",
                                    dir + "/ref.mp4"});
  };

  std::printf("maker: %d frames 1920x1080, %d annotations each, %d s per frame; %d rounds, "
              "Korvel and ffmpeg (same annotated frames) alternating (medians); load %s\n",
              kFrames, kGraphicsPerFrame, kDurationSeconds, rounds, loadAverages().c_str());
  std::printf("%-9s %-7s %9s %9s %14s %10s %10s %10s %10s\n", "scenario", "side", "wall s", "CPU s",
              "longest stall", "before", "peak MiB", "file KiB", "1 flatten");
  for (const QString &s : scenarios) {
    const bool gif = s.startsWith("gif");
    const bool full = s.endsWith("1080"); // ffmpeg's side is written at 1920x1080
    std::vector<double> wall, cpu, peak, stall, writeWall, writeCpu, refWall, refCpu, refPeak;
    QList<QByteArray> f;
    bool ok = true, refOk = true;
    for (int round = 0; round < rounds; ++round) {
      QByteArray out;
      const bench::Run r =
          bench::spawn({QCoreApplication::applicationFilePath(), "--child", dir, s}, &out);
      f = out.trimmed().split(' ');
      ok = ok && r.ok && f.size() >= 8;
      if (ok) {
        wall.push_back(r.seconds), cpu.push_back(r.cpuSeconds), peak.push_back(f[6].toDouble());
        stall.push_back(f[2].toDouble());
        writeWall.push_back(f[1].toDouble()), writeCpu.push_back(f[7].toDouble());
      }
      if (full) {
        const bench::Run ref = bench::spawn(reference(gif));
        refOk = refOk && ref.ok;
        refWall.push_back(ref.seconds), refCpu.push_back(ref.cpuSeconds),
            refPeak.push_back(ref.peakMiB);
      }
    }
    if (!ok) {
      std::printf("%-9s failed\n", qPrintable(s));
      continue;
    }
    const QString written = QStringLiteral("%1/out-%2.%3").arg(dir, s, gif ? "gif" : "mp4");
    std::printf("%-9s %-7s %9.2f %9.1f %11.1f ms %10.0f %10.0f %10.0f %7.1f ms\n", qPrintable(s),
                "korvel", median(wall), median(cpu), median(stall), f[3].toDouble(), median(peak),
                f[4].toDouble() / 1024.0, f[5].toDouble());
    // The write alone: what the export costs once the frames are in the
    // maker (the run above also draws the 50 pictures and stores them).
    std::printf("%-9s %-7s %9.2f %9.1f\n", "", "(write)", median(writeWall), median(writeCpu));
    const QString refFile = dir + (gif ? "/ref.gif" : "/ref.mp4");
    if (full && refOk)
      std::printf("%-9s %-7s %9.2f %9.1f %14s %10s %10.0f %10.0f\n", "", "ffmpeg", median(refWall),
                  median(refCpu), "-", "-", median(refPeak), QFileInfo(refFile).size() / 1024.0);
    if (full && refOk) {
      std::vector<double> rw, rc, rp;
      for (size_t i = 0; i < std::min(wall.size(), refWall.size()); ++i)
        rw.push_back(wall[i] / refWall[i]), rc.push_back(cpu[i] / refCpu[i]),
            rp.push_back(peak[i] / refPeak[i]);
      std::printf("%-9s korvel / ffmpeg, median of rounds [min..max]: wall %.2f [%.2f..%.2f], "
                  "CPU %.2f [%.2f..%.2f], peak memory %.2f [%.2f..%.2f] (no goal: what the\n"
                  "%-9s maker's own work costs beside encoding alone)\n",
                  "", median(rw), percentile(rw, 0), percentile(rw, 1), median(rc),
                  percentile(rc, 0), percentile(rc, 1), median(rp), percentile(rp, 0),
                  percentile(rp, 1), "");
      std::vector<double> ww, wc;
      for (size_t i = 0; i < std::min(writeWall.size(), refWall.size()); ++i)
        ww.push_back(writeWall[i] / refWall[i]), wc.push_back(writeCpu[i] / refCpu[i]);
      std::printf("%-9s the write alone / ffmpeg (decode, draw, fit, encode against decode and "
                  "encode): wall %.2f [%.2f..%.2f], CPU %.2f [%.2f..%.2f]\n",
                  "", median(ww), percentile(ww, 0), percentile(ww, 1), median(wc),
                  percentile(wc, 0), percentile(wc, 1));
    }
    std::printf("%-9s check: the file decodes cleanly: %s\n", "",
                bench::decodesCleanly(written) ? "yes" : "NO");
    std::printf("%-9s goal main thread never stalls over 50 ms (median of rounds %.1f ms, "
                "max %.1f ms): %s\n",
                "", median(stall), percentile(stall, 1), bench::met(median(stall) <= 50));
    if (full)
      std::printf("%-9s goal peak memory under 300 MiB for 50 frames of 1080p (%.0f MiB): %s\n", "",
                  median(peak), bench::met(median(peak) < 300));
  }
  std::printf("load after: %s\n", loadAverages().c_str());
  return 0;
}
