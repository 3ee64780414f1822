// The media engine beside the ffmpeg tool on the same work, in one run:
//
//   export     60 s 1080p30 movie with AAC, one overlay from 3 to 7 s, at the
//              explicit route's settings (H.264 2.3 Mbit/s High 4.0 + AAC
//              128 kbit/s 44.1 kHz, index first); ffmpeg with
//              -filter_complex overlay and libx264 at the same bit rate,
//              profile, level and preset
//   gif        20 frames 1920×1080 fitted into 1024×768 (ffmpeg's scale and
//              pad, so every side gets the same pixels), 1 s each, loop 0;
//              ffmpeg with palettegen + paletteuse, and gifski 1.7.1 when
//              it is there (bench/media/fetch-gifski.sh; KORVEL_GIFSKI or
//              PATH): its default quality alternates with the others, and
//              qualities 50..100 draw its size/PSNR curve, against which
//              Korvel's file is placed
//   slideshow  images to movie at 1024×768 and 1920×1080, 20 and 200
//              pictures (PNG files), 1 s each: ffmpeg's image2 input with
//              libx264 at the engine's settings (medium, stillimage,
//              CRF 18, a key frame every 10 pictures, no B-frames); and
//              the engine's peak memory for 20 against 200 pictures
//
// Each side runs as its own child process, so wall time, CPU and peak
// memory (maximum resident set) are the child's alone; the sides alternate
// over several rounds (medians printed). What each side wrote is checked:
// size, a full decode, PSNR against the uncompressed source. Prints both
// sides, the ratios, the goals and whether they are met; asserts nothing.
// Usage: bench_media [DIR] [export|gif|slideshow]... [--rounds N]
// DIR keeps the generated inputs between runs (default: a folder in /tmp).
#include "BenchReference.h"
#include "BenchStats.h"

#include "platform/media/MediaEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

using namespace platform::media;

namespace {

constexpr int kOverlayX = 200, kOverlayY = 150;
const char *const kX264Preset = "medium"; // the engine's preset for exports

using bench::ffmpeg;
using bench::fileMiB;
using bench::met;
using bench::Run;
using bench::spawn;

int rounds = 3;

// The reference workloads (the same commands as the shared reference).
bool makeInputs(const QString &d) {
  bool ok = !bench::referenceMovie(d).isEmpty() && bench::referencePictures(d);
  // The explicit route is chosen from the source's size on disk: the same
  // movie with a sparse tail up to 1,932,735,285 bytes (nothing is read from it).
  const QString big = d + "/movie-1080p-60s-sparse.mp4";
  if (ok && QFileInfo(big).size() != 1932735285) {
    QFile::remove(big);
    ok &= QFile::copy(d + "/movie-1080p-60s.mp4", big);
    QFile f(big);
    ok &= f.open(QIODevice::ReadWrite) && f.resize(1932735285);
  }
  return ok;
}

// Medians of several runs of one side.
struct Side {
  std::vector<double> wall, cpu, peak;
  bool ok = true;
  void add(const Run &r) {
    ok = ok && r.ok;
    wall.push_back(r.seconds);
    cpu.push_back(r.cpuSeconds);
    peak.push_back(r.peakMiB);
  }
  Run median() const { return {ok, ::median(wall), ::median(cpu), ::median(peak)}; }
};

// ---- The engine's side, each in a child process ----

int childExport(const QString &d, const QString &out) {
  JobControl control;
  ExportRequest request;
  request.source = d + "/movie-1080p-60s-sparse.mp4";
  request.overlays = {{QImage(d + "/overlay.png"), {kOverlayX, kOverlayY}, 3, 7}};
  request.outputSize = QSize(1920, 1080);
  request.output = OutputTarget::fromPath(out, true);
  const MediaResult r = MediaEngine::exportAnnotated(request, control);
  if (!r || r->route != ExportRoute::ExplicitSettings) {
    std::fprintf(stderr, "export: %s\n", r ? "wrong route" : qPrintable(r.error().message));
    return 1;
  }
  return 0;
}

// Picture `n` (from 1) of a folder of numbered pictures: 001.png, 002.png, ...
QString numbered(const QString &folder, int n) {
  return QStringLiteral("%1/%2.png").arg(folder).arg(n, 3, 10, QChar('0'));
}

// The 20 frames fitted into 1024x768 the way ffmpeg's scale and pad do it.
QString fittedFrames(const QString &d) {
  const QString fitted = d + "/fitted";
  if (!QFile::exists(fitted + "/020.png")) {
    QDir().mkpath(fitted);
    ffmpeg({"-framerate", "1", "-i", d + "/frames/f%02d.png", "-vf",
            "scale=1024:768:force_original_aspect_ratio=decrease,pad=1024:768:(ow-iw)/2:(oh-ih)/2",
            fitted + "/%03d.png"});
  }
  return fitted;
}

QStringList fittedPaths(const QString &d) {
  const QString folder = fittedFrames(d);
  QStringList paths;
  for (int i = 1; i <= 20; ++i)
    paths << numbered(folder, i);
  return paths;
}

int childGif(const QString &d, const QString &out) {
  const QStringList paths = fittedPaths(d);
  JobControl control;
  GifRequest request;
  request.image = [&paths](int i) { return QImage(paths.at(i)); }; // loaded as needed
  request.durations = QList<double>(paths.size(), 1.0);
  request.size = QSize(1024, 768);
  request.loopCount = 0;
  request.output = OutputTarget::fromPath(out, true);
  const MediaResult r = MediaEngine::writeGif(request, control);
  if (!r)
    std::fprintf(stderr, "gif: %s\n", qPrintable(r.error().message));
  return r ? 0 : 1;
}

// A picture drawn for image i: a gradient, text and shapes that change.
QImage slide(QSize size, int i) {
  QImage image(size, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient g(0, 0, size.width(), size.height());
  g.setColorAt(0, QColor::fromHsv((i * 37) % 360, 160, 230));
  g.setColorAt(1, QColor::fromHsv((i * 37 + 180) % 360, 200, 90));
  p.fillRect(image.rect(), g);
  p.setBrush(Qt::white);
  for (int k = 0; k < 12; ++k)
    p.drawEllipse(QPoint((i * 53 + k * 97) % size.width(), (i * 31 + k * 71) % size.height()), 40,
                  40);
  p.setFont(QFont("Sans", size.height() / 12));
  p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Slide %1").arg(i + 1));
  return image;
}

// Folder of `count` slides of `size` as 001.png, 002.png, ...
QString slideFolder(const QString &d, QSize size) {
  return d + QStringLiteral("/slides-%1x%2").arg(size.width()).arg(size.height());
}

int childMakeSlides(int width, int height, int count, const QString &folder) {
  QDir().mkpath(folder);
  for (int i = 0; i < count; ++i)
    if (!slide(QSize(width, height), i).save(numbered(folder, i + 1)))
      return 1;
  return 0;
}

int childSlideshow(int width, int height, int count, const QString &folder, const QString &out) {
  JobControl control;
  ImagesToMovieRequest request;
  const QSize size(width, height);
  request.image = [folder](int i) { // loaded one at a time, as the maker does
    return QImage(numbered(folder, i + 1));
  };
  request.durations = QList<double>(count, 1.0);
  request.size = size;
  request.output = OutputTarget::fromPath(out, true);
  const MediaResult r = MediaEngine::imagesToMovie(request, control);
  if (!r)
    std::fprintf(stderr, "slideshow: %s\n", qPrintable(r.error().message));
  return r ? 0 : 1;
}

// ---- Comparisons ----

void printPair(const char *what, const Run &korvel, const Run &ref, const QString &korvelOut,
               const QString &refOut) {
  std::printf("%-8s %-8s %8.2f s %8.1f s %9.1f MiB %9.2f MiB\n", what, "korvel", korvel.seconds,
              korvel.cpuSeconds, korvel.peakMiB, fileMiB(korvelOut));
  std::printf("%-8s %-8s %8.2f s %8.1f s %9.1f MiB %9.2f MiB\n", what, "ffmpeg", ref.seconds,
              ref.cpuSeconds, ref.peakMiB, fileMiB(refOut));
  std::printf("%-8s ratios korvel / ffmpeg: wall %.2f, CPU %.2f, peak memory %.2f, size %.2f\n",
              what, korvel.seconds / std::max(ref.seconds, 1e-9),
              korvel.cpuSeconds / std::max(ref.cpuSeconds, 1e-9),
              korvel.peakMiB / std::max(ref.peakMiB, 1e-9),
              fileMiB(korvelOut) / std::max(fileMiB(refOut), 1e-9));
}

void benchExport(const QString &self, const QString &d) {
  const QString mine = d + "/korvel-export.mp4", theirs = d + "/ref-export.mp4";
  const QString overlay =
      QStringLiteral("overlay=x=%1:y=%2:enable='between(t,3,7)'").arg(kOverlayX).arg(kOverlayY);
  const QStringList reference = bench::ffmpegTool({"-i",
                                                   d + "/movie-1080p-60s.mp4",
                                                   "-loop",
                                                   "1",
                                                   "-i",
                                                   d + "/overlay.png",
                                                   "-filter_complex",
                                                   "[0:v][1:v]" + overlay + ":shortest=1",
                                                   "-c:v",
                                                   "libx264",
                                                   "-preset",
                                                   kX264Preset,
                                                   "-b:v",
                                                   "2300k",
                                                   "-profile:v",
                                                   "high",
                                                   "-level",
                                                   "4.0",
                                                   "-pix_fmt",
                                                   "yuv420p",
                                                   "-c:a",
                                                   "aac",
                                                   "-b:a",
                                                   "128k",
                                                   "-ar",
                                                   "44100",
                                                   "-movflags",
                                                   "+faststart",
                                                   theirs});
  Side korvel, ref;
  for (int round = 0; round < rounds; ++round) {
    korvel.add(spawn({self, "--child", "export", d, mine}));
    ref.add(spawn(reference));
  }
  if (!korvel.ok || !ref.ok) {
    std::printf("export: failed (korvel %d, ffmpeg %d)\n", korvel.ok, ref.ok);
    return;
  }
  const Run k = korvel.median(), r = ref.median();
  printPair("export", k, r, mine, theirs);
  // Quality against the source with the overlay drawn, uncompressed. The
  // few frames around the overlay's edges are left out on both sides:
  // ffmpeg's overlay timeline switches one frame before the frame whose time
  // is 3 s (and 7 s), so the same reference cannot match both movies there;
  // what is measured is the encoding. The engine's timing (shown for
  // 3 <= t <= 7 at the frames' own times) is checked on its own below.
  const QStringList inputs{"-i", d + "/movie-1080p-60s.mp4", "-loop", "1",
                           "-i", d + "/overlay.png"};
  const QString graph =
      QStringLiteral(
          "[1:v][2:v]overlay=x=%1:y=%2:enable='between(t,3,7)':shortest=1,format=yuv420p[ref]")
          .arg(kOverlayX)
          .arg(kOverlayY);
  const std::vector<std::pair<int, int>> edges{{3 * 30 - 3, 3 * 30 + 3}, {7 * 30 - 3, 7 * 30 + 3}};
  const double qk = bench::moviePsnr(mine, inputs, graph, edges),
               qr = bench::moviePsnr(theirs, inputs, graph, edges);
  // The overlay is opaque red over the test pattern's green bar: red from
  // frame 90 (t = 3 s) to frame 210 (t = 7 s), both included.
  const std::vector<int> probe{89, 90, 210, 211};
  const std::vector<QRgb> seen =
      bench::moviePixels(mine, probe, {kOverlayX + 200, kOverlayY + 150});
  const auto red = [](QRgb c) { return qRed(c) > 200 && qGreen(c) < 60; };
  const bool timed =
      seen.size() == 4 && !red(seen[0]) && red(seen[1]) && red(seen[2]) && !red(seen[3]);
  std::printf("export   check: the overlay shows at frames 90..210 (3 s <= t <= 7 s), not 89 or "
              "211: %s\n",
              timed ? "yes" : "NO");
  const bool decoded = bench::decodesCleanly(mine) && bench::decodesCleanly(theirs);
  std::printf("export   check: both decode cleanly %s; PSNR korvel %.2f dB, ffmpeg %.2f dB "
              "(frames at the overlay's edges left out)\n",
              decoded ? "yes" : "NO", qk, qr);
  std::printf("export   goal PSNR within 0.2 dB of ffmpeg (%+.2f dB): %s\n", qk - qr,
              met(qk > 0 && qk >= qr - 0.2));
  std::printf("export   goal no slower: wall %s, CPU %s (%d rounds, sides alternating)\n",
              met(k.seconds <= r.seconds), met(k.cpuSeconds <= r.cpuSeconds), rounds);
  std::printf("export   goal peak memory at most half of ffmpeg's: %s\n",
              met(k.peakMiB <= r.peakMiB / 2));
}

// Every frame of a GIF, composed, as decoded by ffmpeg.
std::vector<QImage> gifFrames(const QString &gif, const QString &folder) {
  QDir(folder).removeRecursively();
  QDir().mkpath(folder);
  std::vector<QImage> frames;
  if (!ffmpeg({"-i", gif, "-vsync", "passthrough", folder + "/%03d.png"}))
    return frames;
  for (const QString &name : QDir(folder).entryList({"*.png"}, QDir::Files, QDir::Name))
    frames.push_back(QImage(folder + "/" + name).convertToFormat(QImage::Format_RGB32));
  return frames;
}

// Mean PSNR of a GIF's 20 frames against the fitted source frames (0 when
// it does not decode to 20 frames).
double gifPsnr(const QString &gif, const QString &d, size_t *frameCount = nullptr) {
  const std::vector<QImage> frames = gifFrames(gif, d + "/decoded-gif");
  if (frameCount)
    *frameCount = frames.size();
  if (frames.size() != 20)
    return 0;
  double sum = 0;
  const QStringList sources = fittedPaths(d);
  for (int i = 0; i < 20; ++i)
    sum +=
        bench::psnr(frames[size_t(i)], QImage(sources.at(i)).convertToFormat(QImage::Format_RGB32));
  return sum / 20;
}

QString gifskiTool() {
  const QString set = qEnvironmentVariable("KORVEL_GIFSKI");
  if (!set.isEmpty())
    return QFileInfo(set).isExecutable() ? set : QString();
  return QStandardPaths::findExecutable("gifski");
}

QStringList gifskiArgs(const QString &tool, const QString &d, int quality, const QString &out) {
  return QStringList{tool,   "--quiet", "--fps", "1",         "-W",
                     "1024", "-H",      "768",   "--quality", QString::number(quality),
                     "-o",   out} +
         fittedPaths(d);
}

// A point of a size/quality curve.
struct Point {
  double mib, psnr;
};

// Linear interpolation along a curve sorted by size: y at x, where x and y
// are picked from a point by the two accessors; NaN outside the curve.
template <typename X, typename Y>
double along(const std::vector<Point> &curve, double x, X getX, Y getY) {
  for (size_t i = 1; i < curve.size(); ++i) {
    const double x0 = getX(curve[i - 1]), x1 = getX(curve[i]);
    if (x >= std::min(x0, x1) && x <= std::max(x0, x1) && x0 != x1)
      return getY(curve[i - 1]) + (x - x0) / (x1 - x0) * (getY(curve[i]) - getY(curve[i - 1]));
  }
  return std::nan("");
}

void benchGif(const QString &self, const QString &d) {
  const QString mine = d + "/korvel.gif", theirs = d + "/ref.gif", ski = d + "/gifski.gif";
  const QString gifski = gifskiTool();
  Side korvelSide, refSide, skiSide;
  for (int round = 0; round < rounds; ++round) {
    korvelSide.add(spawn({self, "--child", "gif", d, mine}));
    refSide.add(spawn(bench::ffmpegTool(
        {"-framerate", "1", "-i", fittedFrames(d) + "/%03d.png", "-filter_complex",
         "split[a][b];[a]palettegen=stats_mode=full[p];[b][p]paletteuse=dither=sierra2_4a", "-loop",
         "0", theirs})));
    if (!gifski.isEmpty())
      skiSide.add(spawn(gifskiArgs(gifski, d, 90, ski)));
  }
  const Run korvel = korvelSide.median(), ref = refSide.median();
  if (!korvel.ok || !ref.ok) {
    std::printf("gif: failed (korvel %d, ffmpeg %d)\n", korvel.ok, ref.ok);
    return;
  }
  size_t decodedMine = 0, decodedTheirs = 0;
  const double qa = gifPsnr(mine, d, &decodedMine), qb = gifPsnr(theirs, d, &decodedTheirs);
  printPair("gif", korvel, ref, mine, theirs);
  std::printf("gif      check: frames decoded %zu / %zu of 20; mean PSNR korvel %.2f dB, "
              "ffmpeg %.2f dB\n",
              decodedMine, decodedTheirs, qa, qb);
  std::printf("gif      goal CPU at most ffmpeg palettegen/paletteuse's: %s\n",
              met(korvel.cpuSeconds <= ref.cpuSeconds));
  std::printf("gif      beside ffmpeg: no larger and PSNR at least as good: %s\n",
              met(decodedMine == 20 && fileMiB(mine) <= fileMiB(theirs) && qa >= qb));
  if (gifski.isEmpty() || !skiSide.ok) {
    std::printf("gif      gifski: not found (bench/media/fetch-gifski.sh, then KORVEL_GIFSKI); "
                "goal not measured\n");
    return;
  }
  const Run s = skiSide.median();
  std::printf("%-8s %-8s %8.2f s %8.1f s %9.1f MiB %9.2f MiB  (quality 90, %.2f dB)\n", "gif",
              "gifski", s.seconds, s.cpuSeconds, s.peakMiB, fileMiB(ski), gifPsnr(ski, d));
  std::printf("gif      ratios korvel / gifski: wall %.2f, CPU %.2f, peak memory %.2f\n",
              korvel.seconds / std::max(s.seconds, 1e-9),
              korvel.cpuSeconds / std::max(s.cpuSeconds, 1e-9),
              korvel.peakMiB / std::max(s.peakMiB, 1e-9));
  // gifski's size/quality curve; Korvel's file placed on it.
  std::vector<Point> curve;
  std::printf("gif      gifski curve:");
  for (int quality : {50, 60, 70, 80, 90, 100}) {
    const QString out = d + QStringLiteral("/gifski-q%1.gif").arg(quality);
    if (!spawn(gifskiArgs(gifski, d, quality, out)).ok)
      continue;
    curve.push_back({fileMiB(out), gifPsnr(out, d)});
    std::printf(" q%d %.2f MiB %.2f dB;", quality, curve.back().mib, curve.back().psnr);
  }
  std::printf("\n");
  std::sort(curve.begin(), curve.end(),
            [](const Point &a, const Point &b) { return a.mib < b.mib; });
  const auto bySize = [](const Point &p) { return p.mib; };
  const auto byQuality = [](const Point &p) { return p.psnr; };
  const double sizeAtQuality = along(curve, qa, byQuality, bySize);
  const double qualityAtSize = along(curve, fileMiB(mine), bySize, byQuality);
  std::printf("gif      korvel %.2f MiB at %.2f dB; gifski at that quality: %.2f MiB (korvel "
              "%.2fx); at that size: %.2f dB (korvel %+.2f dB)\n",
              fileMiB(mine), qa, sizeAtQuality, fileMiB(mine) / sizeAtQuality, qualityAtSize,
              qa - qualityAtSize);
  std::printf("gif      goal no bigger than gifski at the same quality, or >= 1 dB better at "
              "the same size: %s\n",
              met(fileMiB(mine) <= sizeAtQuality || qa >= qualityAtSize + 1));
}

void benchSlideshow(const QString &self, const QString &d) {
  for (const QSize size : {QSize(1024, 768), QSize(1920, 1080)}) {
    const QString folder = slideFolder(d, size);
    if (!QFile::exists(folder + "/200.png") &&
        !spawn({self, "--child", "slides", QString::number(size.width()),
                QString::number(size.height()), "200", folder})
             .ok) {
      std::printf("slideshow: the slides could not be made\n");
      return;
    }
    double peak20 = 0, peak200 = 0;
    for (int count : {20, 200}) {
      const QString what = QStringLiteral("%1p x%2").arg(size.height()).arg(count);
      const QString mine = d + QStringLiteral("/slides-%1-%2.mp4").arg(size.height()).arg(count);
      const QString theirs =
          d + QStringLiteral("/ref-slides-%1-%2.mp4").arg(size.height()).arg(count);
      Side korvelSide, refSide;
      for (int round = 0; round < rounds; ++round) {
        korvelSide.add(
            spawn({self, "--child", "slideshow", QString::number(size.width()),
                   QString::number(size.height()), QString::number(count), folder, mine}));
        refSide.add(spawn(bench::ffmpegTool({"-framerate", "1",
                                             "-i",         folder + "/%03d.png",
                                             "-frames:v",  QString::number(count),
                                             "-c:v",       "libx264",
                                             "-preset",    kX264Preset,
                                             "-tune",      "stillimage",
                                             "-crf",       "18",
                                             "-g",         "10",
                                             "-bf",        "0",
                                             "-pix_fmt",   "yuv420p",
                                             theirs})));
      }
      const Run k = korvelSide.median(), r = refSide.median();
      if (!k.ok || !r.ok) {
        std::printf("slideshow %s: failed (korvel %d, ffmpeg %d)\n", qPrintable(what), k.ok, r.ok);
        continue;
      }
      (count == 20 ? peak20 : peak200) = k.peakMiB;
      std::printf("slideshow %s:\n", qPrintable(what));
      printPair("slides", k, r, mine, theirs);
      const QStringList slides{"-framerate",           "1",  "-t",
                               QString::number(count), "-i", folder + "/%03d.png"};
      const QString graph = "[1:v]format=yuv420p[ref]";
      const double qk = bench::moviePsnr(mine, slides, graph),
                   qr = bench::moviePsnr(theirs, slides, graph);
      const bool decoded = bench::decodesCleanly(mine) && bench::decodesCleanly(theirs);
      std::printf("slides   check: both decode cleanly %s; PSNR korvel %.2f dB, ffmpeg %.2f dB; "
                  "%.0f s of movie per wall-second\n",
                  decoded ? "yes" : "NO", qk, qr, count / std::max(k.seconds, 1e-9));
      std::printf("slides   goal PSNR within 0.2 dB of ffmpeg (%+.2f dB): %s; no slower: wall %s, "
                  "CPU %s; peak memory at most half of ffmpeg's: %s\n",
                  qk - qr, met(qk > 0 && qk >= qr - 0.2), met(k.seconds <= r.seconds),
                  met(k.cpuSeconds <= r.cpuSeconds), met(k.peakMiB <= r.peakMiB / 2));
    }
    std::printf("slideshow %dp goal peak memory the same for 20 and 200 pictures (%.1f and %.1f "
                "MiB): %s\n",
                size.height(), peak20, peak200, met(peak200 <= peak20 * 1.1));
  }
}

} // namespace

int main(int argc, char **argv) {
  // The codec module as built (the program itself looks beside its executable).
  setenv("KORVEL_MEDIA_MODULE", KORVEL_MEDIA_MODULE_PATH, 0);
  if (argc >= 3 && QByteArray(argv[1]) == "--child") {
    const QByteArray what = argv[2];
    // Only the slides need fonts (a GUI application); the engine itself does not.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
      qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app;
    if (what == "slides")
      app = std::make_unique<QGuiApplication>(argc, argv);
    else
      app = std::make_unique<QCoreApplication>(argc, argv);
    if (what == "export" && argc == 5)
      return childExport(argv[3], argv[4]);
    if (what == "gif" && argc == 5)
      return childGif(argv[3], argv[4]);
    if (what == "slides" && argc == 7)
      return childMakeSlides(atoi(argv[3]), atoi(argv[4]), atoi(argv[5]), argv[6]);
    if (what == "slideshow" && argc == 8)
      return childSlideshow(atoi(argv[3]), atoi(argv[4]), atoi(argv[5]), argv[6], argv[7]);
    return 2;
  }
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  if (const qsizetype at = args.indexOf("--rounds"); at >= 0 && at + 1 < args.size()) {
    rounds = std::max(1, args.at(at + 1).toInt());
    args.remove(at, 2);
  }
  QString dir = QDir::tempPath() + "/korvel-bench-media";
  if (!args.isEmpty() && !QStringList{"export", "gif", "slideshow"}.contains(args.first()))
    dir = args.takeFirst();
  if (args.isEmpty())
    args = {"export", "gif", "slideshow"};
  std::printf("inputs in %s\n", qPrintable(dir));
  if (!makeInputs(dir)) {
    std::printf("the inputs could not be made (is the ffmpeg tool installed?)\n");
    return 1;
  }
  QString why;
  if (!MediaEngine::load(&why)) {
    std::printf("%s\n", qPrintable(why));
    return 1;
  }
  const QString self = QCoreApplication::applicationFilePath();
  std::printf("%-8s %-8s %10s %10s %13s %13s\n", "task", "side", "wall", "CPU", "peak memory",
              "output");
  for (const QString &task : args) {
    if (task == "export")
      benchExport(self, dir);
    else if (task == "gif")
      benchGif(self, dir);
    else if (task == "slideshow")
      benchSlideshow(self, dir);
    std::fflush(stdout);
  }
  return 0;
}
