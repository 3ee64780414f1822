// The media engine beside the ffmpeg tool on the same work, in one run:
//
//   export     60 s 1080p30 movie with AAC, one overlay from 3 to 7 s, at the
//              explicit route's settings (H.264 2.3 Mbit/s High 4.0 + AAC
//              128 kbit/s 44.1 kHz, index first); ffmpeg with
//              -filter_complex overlay and libx264 at the same bit rate,
//              profile, level and preset, twice: with the engine's own x264
//              threads and look-ahead (the same settings), and with
//              ffmpeg's defaults for them (each side's defaults)
//   gif        20 frames 1920×1080 fitted into 1024×768 (ffmpeg's scale and
//              pad, so every side gets the same pixels), 1 s each, loop 0;
//              ffmpeg with palettegen + paletteuse, and gifski 1.7.1 when
//              it is there (bench/media/fetch-gifski.sh; KORVEL_GIFSKI or
//              PATH): its quality 90 alternates with the others, and
//              qualities 50..100 draw its size/quality curves, on which
//              Korvel's file is placed. Quality is whole-stream PSNR and
//              SSIM by ffmpeg's psnr and ssim filters, in RGB
//   slideshow  images to movie at 1024×768 and 1920×1080, 20 and 200
//              pictures (PNG files), 1 s each: ffmpeg's image2 input with
//              libx264 at the engine's settings (medium, stillimage,
//              CRF 18, a key frame every 10 pictures, no B-frames); and
//              the engine's peak memory for 20 against 200 pictures
//
// Each side runs as its own child process, so wall time, CPU and peak
// memory (maximum resident set) are the child's alone; the sides alternate
// over several rounds, and each ratio is the median of the rounds' own
// ratios (the spread of the rounds beside it); the load is printed. What each side wrote is
// checked: size, a full decode, PSNR against the uncompressed source. Prints both sides, the
// ratios, the goals and whether they are met; asserts nothing. Usage: bench_media [DIR]
// [export|gif|slideshow]... [--rounds N] DIR keeps the generated inputs between runs (default: a
// folder in /tmp).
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
#include <thread>
#include <tuple>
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

// The ratio of each round (Korvel's run over the reference's run just
// after it) for one figure of a run.
std::vector<double> roundRatios(const std::vector<double> &korvel, const std::vector<double> &ref) {
  std::vector<double> out;
  for (size_t i = 0; i < std::min(korvel.size(), ref.size()); ++i)
    out.push_back(korvel[i] / std::max(ref[i], 1e-9));
  return out;
}

// One line of paired ratios with the goal: "wall 0.93 [0.90..0.97]".
QString spread(const std::vector<double> &ratios) {
  return QStringLiteral("%1 [%2..%3]")
      .arg(::median(ratios), 0, 'f', 2)
      .arg(percentile(ratios, 0), 0, 'f', 2)
      .arg(percentile(ratios, 1), 0, 'f', 2);
}

void printSide(const char *task, const char *name, const Run &r, const QString &out) {
  std::printf("%-8s %-22s %8.2f s %8.1f s %9.1f MiB %9.2f MiB\n", task, name, r.seconds,
              r.cpuSeconds, r.peakMiB, fileMiB(out));
}

void benchExport(const QString &self, const QString &d) {
  const QString mine = d + "/korvel-export.mp4", same = d + "/ref-export-same.mp4",
                theirs = d + "/ref-export.mp4";
  const QString overlay =
      QStringLiteral("overlay=x=%1:y=%2:enable='between(t,3,7)'").arg(kOverlayX).arg(kOverlayY);
  // The engine's x264 threads and look-ahead for an export (the media
  // engine's Transcoder): three quarters of the cores, 2 to 6 threads;
  // 10 frames of look-ahead, 2 of sync look-ahead, 2 look-ahead threads.
  const unsigned threads = std::clamp(std::thread::hardware_concurrency() * 3 / 4, 2u, 6u);
  const QStringList engineX264{"-threads", QString::number(threads), "-x264-params",
                               "rc-lookahead=10:sync-lookahead=2:lookahead-threads=2"};
  const auto reference = [&](const QStringList &extra, const QString &out) {
    return bench::ffmpegTool(
        QStringList{"-i",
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
                    "yuv420p"} +
        extra +
        QStringList{"-c:a", "aac", "-b:a", "128k", "-ar", "44100", "-movflags", "+faststart", out});
  };
  Side korvel, refSame, ref;
  for (int round = 0; round < rounds; ++round) {
    korvel.add(spawn({self, "--child", "export", d, mine}));
    refSame.add(spawn(reference(engineX264, same)));
    ref.add(spawn(reference({}, theirs)));
  }
  if (!korvel.ok || !ref.ok || !refSame.ok) {
    std::printf("export: failed (korvel %d, ffmpeg %d, ffmpeg same settings %d)\n", korvel.ok,
                ref.ok, refSame.ok);
    return;
  }
  std::printf("export   ffmpeg same settings: libx264 %s\n", qPrintable(engineX264.join(' ')));
  printSide("export", "korvel", korvel.median(), mine);
  printSide("export", "ffmpeg same settings", refSame.median(), same);
  printSide("export", "ffmpeg defaults", ref.median(), theirs);
  // Quality against the source with the overlay drawn, uncompressed. The
  // few frames around the overlay's edges are left out on all sides:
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
               qs = bench::moviePsnr(same, inputs, graph, edges),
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
  const bool decoded =
      bench::decodesCleanly(mine) && bench::decodesCleanly(same) && bench::decodesCleanly(theirs);
  std::printf("export   check: all decode cleanly %s; PSNR korvel %.2f dB, ffmpeg same settings "
              "%.2f dB, ffmpeg defaults %.2f dB (frames at the overlay's edges left out)\n",
              decoded ? "yes" : "NO", qk, qs, qr);
  for (const auto &[name, side, q] :
       {std::tuple{"same settings", &refSame, qs}, std::tuple{"defaults", &ref, qr}}) {
    const std::vector<double> wall = roundRatios(korvel.wall, side->wall),
                              cpu = roundRatios(korvel.cpu, side->cpu),
                              peak = roundRatios(korvel.peak, side->peak);
    std::printf("export   korvel / ffmpeg %-15s (%d rounds, median [min..max]): wall %s, CPU %s, "
                "peak memory %s\n",
                name, rounds, qPrintable(spread(wall)), qPrintable(spread(cpu)),
                qPrintable(spread(peak)));
    std::printf("export   vs %-15s goal wall <= 1.0x: %s; CPU <= 1.0x: %s; peak memory <= 0.5x: "
                "%s; PSNR within 0.2 dB (%+.2f dB): %s\n",
                name, met(::median(wall) <= 1.0), met(::median(cpu) <= 1.0),
                met(::median(peak) <= 0.5), qk - q, met(qk > 0 && qk >= q - 0.2));
  }
}

// How many frames ffmpeg decodes from a GIF.
size_t gifFrameCount(const QString &gif, const QString &folder) {
  QDir(folder).removeRecursively();
  QDir().mkpath(folder);
  if (!ffmpeg({"-i", gif, "-fps_mode", "passthrough", folder + "/%03d.png"}))
    return 0;
  return size_t(QDir(folder).entryList({"*.png"}, QDir::Files).size());
}

// Whole-stream PSNR and SSIM of a GIF against the fitted source frames.
bench::StreamQuality gifQuality(const QString &gif, const QString &d) {
  return bench::streamQuality(gif, {"-framerate", "1", "-i", fittedFrames(d) + "/%03d.png"});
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
  double mib, psnr, ssim;
};

// Linear interpolation along a curve: y at x, where x and y are picked from
// a point by the two accessors; NaN outside the curve.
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
  const size_t decodedMine = gifFrameCount(mine, d + "/decoded-gif"),
               decodedTheirs = gifFrameCount(theirs, d + "/decoded-gif");
  const bench::StreamQuality qa = gifQuality(mine, d), qb = gifQuality(theirs, d);
  printSide("gif", "korvel", korvel, mine);
  printSide("gif", "ffmpeg palettegen/use", ref, theirs);
  const std::vector<double> wall = roundRatios(korvelSide.wall, refSide.wall),
                            cpu = roundRatios(korvelSide.cpu, refSide.cpu),
                            peak = roundRatios(korvelSide.peak, refSide.peak);
  std::printf("gif      korvel / ffmpeg (%d rounds, median [min..max]): wall %s, CPU %s, peak "
              "memory %s, size %.2f\n",
              rounds, qPrintable(spread(wall)), qPrintable(spread(cpu)), qPrintable(spread(peak)),
              fileMiB(mine) / std::max(fileMiB(theirs), 1e-9));
  std::printf("gif      check: frames decoded %zu / %zu of 20; whole-stream PSNR korvel %.2f dB, "
              "ffmpeg %.2f dB; SSIM korvel %.4f, ffmpeg %.4f\n",
              decodedMine, decodedTheirs, qa.psnr, qb.psnr, qa.ssim, qb.ssim);
  std::printf(
      "gif      goal CPU <= 1.0x ffmpeg palettegen/paletteuse (median of rounds %.2f): %s\n",
      ::median(cpu), met(::median(cpu) <= 1.0));
  std::printf("gif      goal PSNR and SSIM no lower than ffmpeg's (%+.2f dB, %+.4f): %s\n",
              qa.psnr - qb.psnr, qa.ssim - qb.ssim,
              met(decodedMine == 20 && qa.psnr >= qb.psnr && qa.ssim >= qb.ssim));
  if (gifski.isEmpty() || !skiSide.ok) {
    std::printf("gif      gifski: not found (bench/media/fetch-gifski.sh fetches it from npm, "
                "then KORVEL_GIFSKI); its curve NOT MEASURED\n");
    return;
  }
  const Run s = skiSide.median();
  const bench::StreamQuality qs = gifQuality(ski, d);
  printSide("gif", "gifski quality 90", s, ski);
  std::printf("gif      gifski quality 90: PSNR %.2f dB, SSIM %.4f; korvel / gifski: wall %s, CPU "
              "%s, peak memory %s\n",
              qs.psnr, qs.ssim, qPrintable(spread(roundRatios(korvelSide.wall, skiSide.wall))),
              qPrintable(spread(roundRatios(korvelSide.cpu, skiSide.cpu))),
              qPrintable(spread(roundRatios(korvelSide.peak, skiSide.peak))));
  // gifski's size/quality curves; Korvel's file placed on both.
  std::vector<Point> curve;
  std::printf("gif      gifski curve:");
  for (int quality : {50, 60, 70, 80, 90, 100}) {
    const QString out = d + QStringLiteral("/gifski-q%1.gif").arg(quality);
    if (!spawn(gifskiArgs(gifski, d, quality, out)).ok)
      continue;
    const bench::StreamQuality q = gifQuality(out, d);
    curve.push_back({fileMiB(out), q.psnr, q.ssim});
    std::printf(" q%d %.2f MiB %.2f dB %.4f;", quality, curve.back().mib, q.psnr, q.ssim);
  }
  std::printf("\n");
  std::sort(curve.begin(), curve.end(),
            [](const Point &a, const Point &b) { return a.mib < b.mib; });
  const auto bySize = [](const Point &p) { return p.mib; };
  const auto byPsnr = [](const Point &p) { return p.psnr; };
  const auto bySsim = [](const Point &p) { return p.ssim; };
  // Where a quality lies beyond the curve's ends, gifski's size there is
  // beyond its largest (or below its smallest) file.
  const auto sizeAt = [&](double quality, auto byQuality, const char *unit, int decimals) {
    double lo = 1e9, hi = -1e9;
    for (const Point &p : curve)
      lo = std::min(lo, byQuality(p)), hi = std::max(hi, byQuality(p));
    const double mib = fileMiB(mine);
    if (curve.empty())
      return std::pair{QStringLiteral("no curve"), false};
    if (quality > hi)
      return std::pair{QStringLiteral("above the curve's best (%1 %2 at %3 MiB): korvel no "
                                      "bigger than that file: %4")
                           .arg(hi, 0, 'f', decimals)
                           .arg(unit)
                           .arg(curve.back().mib, 0, 'f', 2)
                           .arg(mib <= curve.back().mib ? "yes" : "no"),
                       mib <= curve.back().mib};
    if (quality < lo)
      return std::pair{QStringLiteral("below the curve's worst (%1 %2 at %3 MiB)")
                           .arg(lo, 0, 'f', decimals)
                           .arg(unit)
                           .arg(curve.front().mib, 0, 'f', 2),
                       false};
    const double there = along(curve, quality, byQuality, bySize);
    return std::pair{QStringLiteral("gifski's size at it %1 MiB, korvel %2x")
                         .arg(there, 0, 'f', 2)
                         .arg(mib / there, 0, 'f', 2),
                     mib <= there};
  };
  const auto [byP, metP] = sizeAt(qa.psnr, byPsnr, "dB", 2);
  const auto [byS, metS] = sizeAt(qa.ssim, bySsim, "SSIM", 4);
  std::printf("gif      korvel %.2f MiB at %.2f dB, SSIM %.4f, on gifski's size/quality curve: by "
              "PSNR %s; by SSIM %s\n",
              fileMiB(mine), qa.psnr, qa.ssim, qPrintable(byP), qPrintable(byS));
  std::printf("gif      goal no bigger than gifski at the same quality: by PSNR %s, by SSIM %s\n",
              met(metP), met(metS));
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
  std::printf("inputs in %s; load %s\n", qPrintable(dir), loadAverages().c_str());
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
  std::printf("load after: %s\n", loadAverages().c_str());
  return 0;
}
