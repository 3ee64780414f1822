// The video mode's own costs (the export itself is the media engine's bench):
//
//   stall      the longest gap between the ticks of a 5 ms timer on the main
//              thread while an annotated export of the 60 s 1080p30 movie
//              runs from the editor (overlay pictures drawn on the main
//              thread, the movie written on the engine's threads)
//   thumbnail  the exact-frame grab behind a list thumbnail at 20 spread
//              seconds of the same long-GOP movie (a key frame every 10 s):
//              with the decoder kept open, and opening the movie per grab
//
// Usage: bench_video [DIR] [stall|thumbnail]... DIR keeps the generated
// movie between runs (default: a folder in /tmp).
#include "BenchReference.h"
#include "BenchStats.h"

#include "drawing/SKTDocument.h"
#include "drawing/canvas/SKTGraphicView.h"
#include "output/video/AsyncFrameGrabber.h"
#include "output/video/MovieFrameSource.h"
#include "output/video/VideoAnnotationController.h"
#include "output/video/VideoExportController.h"
#include "platform/media/MovieFrame.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <vector>

using namespace output::video;

namespace {

// A player that stays at the start (the export does not play the movie).
class StillPlayer : public VideoPlayer {
public:
  explicit StillPlayer(double seconds) : duration_(MediaTime::fromSeconds(seconds)) {}
  MediaTime currentTime() const override { return now_; }
  void place(double seconds) { now_ = MediaTime::fromSeconds(seconds); }
  MediaTime duration() const override { return duration_; }
  double rate() const override { return 0; }
  bool reachedEnd() const override { return false; }
  void play() override {}
  void pause() override {}
  void seek(MediaTime) override { Q_EMIT timeObserved(); }

private:
  MediaTime duration_;
  MediaTime now_{0, 1000};
};

double percentile(std::vector<double> v, double p) {
  if (v.empty())
    return 0;
  std::sort(v.begin(), v.end());
  const size_t i = std::min(v.size() - 1, size_t(p * (v.size() - 1) + 0.5));
  return v[i];
}

QString makeMovie(const QString &dir) {
  if (!QFileInfo::exists(QDir(dir).filePath("movie-1080p-60s.mp4")))
    std::printf("making the 60 s 1080p30 movie (key frame every 10 s)...\n");
  return bench::referenceMovie(dir);
}

void benchThumbnails(const QString &movie) {
  std::vector<double> kept, fresh;
  MovieFrameSource source(movie);
  // Spread seconds in an order a user might pick them (not monotonic).
  const int seconds[] = {3,  47, 12, 58, 25, 5,  33, 41, 19, 8,
                         54, 29, 1,  37, 15, 50, 22, 44, 10, 31};
  for (int s : seconds) {
    QElapsedTimer t;
    t.start();
    const QImage a = source.frameAt(s);
    kept.push_back(t.nsecsElapsed() / 1e6);
    t.restart();
    const QImage b = platform::media::movieFrameAt(movie, s);
    fresh.push_back(t.nsecsElapsed() / 1e6);
    if (a.isNull() || b.isNull())
      std::printf("  frame at %d s could not be read\n", s);
  }
  // Drawing an annotation: the main thread's time in the canvas's report,
  // with the frame grabbed there and with the grab on its own thread.
  std::vector<double> drawSync, drawAsync;
  for (int pass = 0; pass < 2; ++pass) {
    StillPlayer player(60);
    SKTDocument document;
    GraphicsSelection selection;
    SKTGraphicView canvas;
    canvas.bindSelection(&selection);
    canvas.bindGraphics(&document);
    canvas.setVideoSize(QSizeF(1920, 1080));
    VideoAnnotationController::Parts parts;
    parts.player = &player;
    parts.canvas = &canvas;
    MovieFrameSource syncSource(movie);
    VideoAnnotationController::FrameSource frames;
    if (pass == 0)
      frames = [&syncSource](qint64 s) { return syncSource.frameAt(double(s)); };
    VideoAnnotationController annotations(parts, frames);
    AsyncFrameGrabber grabber(movie);
    if (pass == 1)
      annotations.setFrameGrabber(&grabber);
    for (int s : seconds) {
      auto g = SKTGraphic::create("SKTRectangle");
      g->setBounds(QRectF(300, 200, 400, 300));
      document.insertGraphics_atIndexes({g}, {0});
      player.place(s + 0.5);
      QElapsedTimer t;
      t.start();
      annotations.addGraphicsForVideo(g);
      (pass == 0 ? drawSync : drawAsync).push_back(t.nsecsElapsed() / 1e6);
    }
    annotations.closeTimeEditor();
  }
  std::printf("drawing an annotation, main thread (1080p, 20 spread seconds):\n");
  std::printf("  frame grabbed there     p50 %7.1f ms   p95 %7.1f ms\n", percentile(drawSync, 0.5),
              percentile(drawSync, 0.95));
  std::printf("  frame on its own thread p50 %7.1f ms   p95 %7.1f ms\n", percentile(drawAsync, 0.5),
              percentile(drawAsync, 0.95));
  std::printf("thumbnail grab, 1080p, GOP 300, 20 spread seconds:\n");
  std::printf("  decoder kept open   p50 %7.1f ms   p95 %7.1f ms\n", percentile(kept, 0.5),
              percentile(kept, 0.95));
  std::printf("  movie opened anew   p50 %7.1f ms   p95 %7.1f ms\n", percentile(fresh, 0.5),
              percentile(fresh, 0.95));
}

void benchStall(const QString &movie) {
  StillPlayer player(60);
  SKTDocument document;
  GraphicsSelection selection;
  SKTGraphicView canvas;
  canvas.bindSelection(&selection);
  canvas.bindGraphics(&document);
  canvas.setVideoSize(QSizeF(1920, 1080));
  VideoAnnotationController::Parts parts;
  parts.player = &player;
  parts.canvas = &canvas;
  VideoAnnotationController annotations(parts, [](qint64) { return QImage(); });
  for (int i = 0; i < 3; ++i) {
    auto g = SKTGraphic::create(i == 1 ? "SKTCircle" : "SKTRectangle");
    g->setStrokeColor(Qt::red);
    g->setStrokeWidth(6);
    g->setBounds(QRectF(200 + 400 * i, 150, 400, 300));
    document.insertGraphics_atIndexes({g}, {0});
    annotations.addGraphicsForVideo(g);
    annotations.annotateVideoStartTime_endTime_graphicIndex(3 + 10 * i, 7 + 10 * i, i);
  }
  annotations.closeTimeEditor();

  VideoExportHandoff handoff;
  QString error;
  handoff.showError = [&error](const QString &e) { error = e; };
  VideoExportController exporter(&annotations, handoff);
  exporter.startDelayMs = 0;
  exporter.setSource(QUrl::fromLocalFile(movie));

  std::vector<double> gaps;
  QElapsedTimer clock;
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  tick.setInterval(5);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    gaps.push_back(clock.nsecsElapsed() / 1e6);
    clock.restart();
  });
  QEventLoop loop;
  QObject::connect(&exporter, &VideoExportController::exportEnded, &loop, &QEventLoop::quit);
  QElapsedTimer wall;
  wall.start();
  clock.start();
  tick.start();
  exporter.convertVideo(VideoExportController::Sender::None);
  loop.exec();
  tick.stop();
  const double seconds = wall.nsecsElapsed() / 1e9;
  if (!error.isEmpty())
    std::printf("export failed: %s\n", qPrintable(error));
  std::printf("event loop during an export from the editor (60 s 1080p30, 3 annotations):\n");
  std::printf("  export %6.1f s, timer ticks %zu (5 ms), longest gap %6.1f ms, p99 %6.1f ms, "
              "median %5.1f ms\n",
              seconds, gaps.size(), percentile(gaps, 1.0), percentile(gaps, 0.99), median(gaps));
  std::printf("  goal: the main thread never stalls longer than 50 ms: %s\n",
              bench::met(error.isEmpty() && percentile(gaps, 1.0) <= 50));
}

} // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("KORVEL_MEDIA_MODULE"))
    qputenv("KORVEL_MEDIA_MODULE", KORVEL_MEDIA_MODULE_PATH);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  QString dir = QDir::temp().filePath("korvel-bench-video");
  if (!args.isEmpty() && !args.first().startsWith("stall") && !args.first().startsWith("thumb"))
    dir = args.takeFirst();
  QDir().mkpath(dir);
  if (args.isEmpty())
    args = {"thumbnail", "stall"};
  const QString movie = makeMovie(dir);
  if (movie.isEmpty()) {
    std::printf("could not make the movie\n");
    return 1;
  }
  for (const QString &what : args) {
    if (what.startsWith("thumb"))
      benchThumbnails(movie);
    else if (what == "stall")
      benchStall(movie);
  }
  return 0;
}
