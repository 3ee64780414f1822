// The GIF/MP4 maker at work: 50 frames of 1920×1080, 20 annotations each
// (rectangles, ellipses, lines, arrows, texts), rendered and written
//
//   gif-1080 / mp4-1080   at 1920×1080
//   gif-8k   / mp4-8k     at 7680×4320 (the largest output size)
//
// through the maker's own route (annotations flattened on the main thread
// one frame at a time as the media engine asks, fitted and encoded on the
// engine's threads). For each: wall time, the main thread's longest stall
// (the largest gap between 2 ms timer ticks while writing), memory before
// the write and the peak (maximum resident set), and the file's size.
// Beside it, the ffmpeg tool writes the same 50 pictures without
// annotations (GIF: palettegen + paletteuse; movie: libx264 medium) at
// 1920×1080, as a reference for the encoding part.
//
// Each run is its own child process, so peak memory is that run's alone.
// Usage: bench_maker [DIR] [scenario...]   (DIR keeps the inputs; default /tmp)
#include "drawing/SKTDocument.h"
#include "drawing/canvas/GraphicsSelection.h"
#include "drawing/canvas/SKTGraphicView.h"
#include "appcore/AppDelegate.h"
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

#include <cstdio>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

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

// One maker run in this process: prints "ok seconds stallMs beforeMiB bytes flattened".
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
    FrameFlattener flattener;
    const SKTGraphicList graphics = annotations(kFrames);
    QElapsedTimer t;
    flattener.flatten(frameImage(0), graphics); // warm-up
    t.start();
    flattener.flatten(frameImage(1), graphics);
    flattenMs = t.nsecsElapsed() / 1e6;
  }

  const double before = residentMiB();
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
  clock.start();
  gap.start();
  ticker.start();
  maker.saveTo(target, gif ? GifMaker::Format::Gif : GifMaker::Format::Movie);
  while (!done)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
  const double seconds = clock.nsecsElapsed() / 1e9;
  ticker.stop();
  canvas.cleanUp();
  std::printf("%d %.3f %.1f %.1f %lld %.1f\n", ok ? 1 : 0, seconds, longestGapNs / 1e6, before,
              (long long)QFileInfo(written).size(), flattenMs);
  return ok ? 0 : 1;
}

struct Run {
  bool ok = false;
  double seconds = 0;
  double peakMiB = 0;
  QByteArray out;
};

Run spawn(const QStringList &argv, bool capture) {
  std::vector<QByteArray> bytes;
  for (const QString &a : argv)
    bytes.push_back(a.toLocal8Bit());
  std::vector<char *> args;
  for (QByteArray &b : bytes)
    args.push_back(b.data());
  args.push_back(nullptr);
  int pipeFds[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (capture && pipe(pipeFds) == 0) {
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  }
  Run run;
  QElapsedTimer clock;
  clock.start();
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (pipeFds[1] >= 0)
    close(pipeFds[1]);
  if (rc != 0)
    return run;
  if (pipeFds[0] >= 0) {
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
      run.out.append(buffer, n);
    close(pipeFds[0]);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  run.seconds = clock.nsecsElapsed() / 1e9;
  run.peakMiB = usage.ru_maxrss / 1024.0;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

bool ffmpeg(const QStringList &args, Run *run = nullptr) {
  const Run r =
      spawn(QStringList{"ffmpeg", "-hide_banner", "-loglevel", "error", "-y"} + args, false);
  if (run)
    *run = r;
  return r.ok;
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
  if (scenarios.isEmpty())
    scenarios = {"gif-1080", "mp4-1080", "gif-8k", "mp4-8k"};
  QDir().mkpath(dir + "/frames");

  // The same pictures for ffmpeg, as PNG files.
  if (!QFile::exists(dir + "/frames/f50.png"))
    for (int i = 0; i < kFrames; ++i)
      frameImage(i).save(
          QStringLiteral("%1/frames/f%2.png").arg(dir).arg(i + 1, 2, 10, QLatin1Char('0')));

  std::printf("maker: %d frames 1920x1080, %d annotations each, %d s per frame\n", kFrames,
              kGraphicsPerFrame, kDurationSeconds);
  std::printf("%-9s %9s %14s %12s %12s %12s %12s\n", "scenario", "seconds", "longest stall",
              "before MiB", "peak MiB", "file KiB", "1 flatten");
  for (const QString &s : scenarios) {
    const Run r = spawn({QCoreApplication::applicationFilePath(), "--child", dir, s}, true);
    const QList<QByteArray> f = r.out.trimmed().split(' ');
    if (!r.ok || f.size() < 6) {
      std::printf("%-9s failed\n", qPrintable(s));
      continue;
    }
    std::printf("%-9s %9.2f %11.1f ms %12.0f %12.0f %12.0f %9.1f ms\n", qPrintable(s),
                f[1].toDouble(), f[2].toDouble(), f[3].toDouble(), r.peakMiB,
                f[4].toDouble() / 1024.0, f[5].toDouble());
  }

  // The reference: ffmpeg on the same pictures, no annotations, 1920x1080.
  Run gif, movie;
  const QString in = dir + "/frames/f%02d.png";
  const bool gifOk =
      ffmpeg({"-framerate", "1/2", "-i", in, "-filter_complex",
              "split[a][b];[a]palettegen=stats_mode=full[p];[b][p]paletteuse=dither=sierra2_4a",
              "-loop", "0", dir + "/ref.gif"},
             &gif);
  const bool movieOk =
      ffmpeg({"-framerate", "1/2", "-i", in, "-c:v", "libx264", "-preset", "medium", "-pix_fmt",
              "yuv420p", "-movflags", "+faststart", dir + "/ref.mp4"},
             &movie);
  std::printf("ffmpeg reference (no annotations, 1920x1080):\n");
  if (gifOk)
    std::printf("%-9s %9.2f %14s %12s %12.0f %12.0f\n", "gif", gif.seconds, "-", "-", gif.peakMiB,
                QFileInfo(dir + "/ref.gif").size() / 1024.0);
  if (movieOk)
    std::printf("%-9s %9.2f %14s %12s %12.0f %12.0f\n", "mp4", movie.seconds, "-", "-",
                movie.peakMiB, QFileInfo(dir + "/ref.mp4").size() / 1024.0);
  return 0;
}
