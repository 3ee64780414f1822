// The video mode's own costs (the export itself is the media engine's bench):
//
//   stall      the longest gap between the ticks of a 5 ms timer on the main
//              thread while an annotated export of the 60 s 1080p30 movie
//              runs from the editor (overlay pictures drawn on the main
//              thread, the movie written on the engine's threads)
//   thumbnail  the exact-frame grab behind a list thumbnail at 20 spread
//              seconds of the same long-GOP movie (a key frame every 10 s):
//              with the decoder kept open, and opening the movie per grab
//   sound      the player on a 10 s movie with a tone, on a private
//              PulseAudio server's null sink: the time from play to the
//              first sound heard, the gap between the picture's clock and
//              the sound heard (every 5 ms), and the stretch of tone the
//              sink received against the picture's (goal: within 40 ms)
//
// Usage: bench_video [DIR] [stall|thumbnail|sound]... DIR keeps the
// generated movies between runs (default: a folder in /tmp).
#include "BenchReference.h"
#include "BenchStats.h"

#include "drawing/SKTDocument.h"
#include "drawing/canvas/SKTGraphicView.h"
#include "output/video/AsyncFrameGrabber.h"
#include "output/video/MediaEnginePlayer.h"
#include "output/video/MovieFrameSource.h"
#include "output/video/VideoAnnotationController.h"
#include "output/video/VideoExportController.h"
#include "platform/media/MovieFrame.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <vector>

using namespace output::video;

namespace {

// A player that stays at the start (the export does not play the movie).
class StillPlayer : public VideoPlayer {
public:
  // The length is fixed here and handed back by duration(), so code that asks for the movie's
  // length gets 60 s in these benches without opening a movie.
  explicit StillPlayer(double seconds) : duration_(MediaTime::fromSeconds(seconds)) {}
  MediaTime currentTime() const override { return now_; }
  // Moves the clock silently, while seek() does the reverse: it emits timeObserved and leaves the
  // time where it was. The benches therefore choose the current second through place().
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

// The existence check decides just whether the notice is printed, since making the movie can take
// a while. The path comes from referenceMovie, and main takes an empty one as failure.
QString makeMovie(const QString &dir) {
  if (!QFileInfo::exists(QDir(dir).filePath("movie-1080p-60s.mp4")))
    std::printf("making the 60 s 1080p30 movie (key frame every 10 s)...\n");
  return bench::referenceMovie(dir);
}

// Two measurements share one list of seconds: the bare grab with and without a kept decoder, then
// the cost of adding an annotation with the grab on the main thread and off it.
void benchThumbnails(const QString &movie) {
  std::vector<double> kept, fresh;
  // Built once outside the loop, so its decoder state carries over from one grab to the next. That
  // is the difference from movieFrameAt, which is given the path on each call.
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
    // Checked after both times are taken, so that printing isn't measured. A grab that failed
    // still leaves its time in the lists.
    if (a.isNull() || b.isNull())
      std::printf("  frame at %d s could not be read\n", s);
  }
  // Drawing an annotation: the main thread's time in the canvas's report,
  // with the frame grabbed there and with the grab on its own thread.
  std::vector<double> drawSync, drawAsync;
  // Pass 0 grabs on the main thread through syncSource, pass 1 through the grabber. Player,
  // document, canvas and controller are built anew for each pass, so the second doesn't start with
  // the first one's 20 graphics.
  for (int pass = 0; pass < 2; ++pass) {
    StillPlayer player(60);
    SKTDocument document;
    GraphicsSelection selection;
    SKTGraphicView canvas;
    canvas.bindSelection(&selection);
    canvas.bindGraphics(&document);
    canvas.setVideoSize(QSizeF(1920, 1080));
    // Parts holds plain pointers to the player and the canvas. Both are declared before the
    // controller and so outlive it; the same goes for syncSource, which the lambda captures by
    // reference.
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
      // Puts the player in the middle of a second, for example 3.5 for s = 3, while the frame
      // source is asked in whole seconds.
      player.place(s + 0.5);
      QElapsedTimer t;
      // Started after the graphic is created and inserted, so the time covers the controller's
      // handling of the new graphic and not the document's work.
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

// Builds a small annotated document, exports it with a 5 ms timer running in the same event loop,
// and reads stalls off the gaps between the ticks.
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
  // The frame source returns a null image at once, so no thumbnail decoding adds to the main
  // thread's work in this bench.
  VideoAnnotationController annotations(parts, [](qint64) { return QImage(); });
  for (int i = 0; i < 3; ++i) {
    auto g = SKTGraphic::create(i == 1 ? "SKTCircle" : "SKTRectangle");
    g->setStrokeColor(Qt::red);
    g->setStrokeWidth(6);
    // The shapes stand side by side at x = 200, 600 and 1000, and the last ends at 1400, inside
    // the 1920 wide frame. Their times are 3 to 7, 13 to 17 and 23 to 27 s, so no two of them
    // overlap.
    g->setBounds(QRectF(200 + 400 * i, 150, 400, 300));
    document.insertGraphics_atIndexes({g}, {0});
    annotations.addGraphicsForVideo(g);
    annotations.annotateVideoStartTime_endTime_graphicIndex(3 + 10 * i, 7 + 10 * i, i);
  }
  annotations.closeTimeEditor();

  VideoExportHandoff handoff;
  QString error;
  // The message is kept instead of shown, because a failed export must not count as meeting the
  // goal below.
  handoff.showError = [&error](const QString &e) { error = e; };
  VideoExportController exporter(&annotations, handoff);
  exporter.startDelayMs = 0;
  exporter.setSource(QUrl::fromLocalFile(movie));

  std::vector<double> gaps;
  QElapsedTimer clock;
  QTimer tick;
  // A coarse timer may drift by 5% of its interval to share wake-ups; the precise type keeps the
  // timer's own jitter out of the gaps.
  tick.setTimerType(Qt::PreciseTimer);
  tick.setInterval(5);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    // Time since the previous tick. Qt doesn't queue up missed timeouts, so a main thread blocked
    // for 60 ms shows as one gap of about 60 ms and not as twelve short ones.
    gaps.push_back(clock.nsecsElapsed() / 1e6);
    clock.restart();
  });
  QEventLoop loop;
  QObject::connect(&exporter, &VideoExportController::exportEnded, &loop, &QEventLoop::quit);
  QElapsedTimer wall;
  wall.start();
  // Started right before the timer, so that the first gap is measured from a valid start and holds
  // none of the setup.
  clock.start();
  tick.start();
  exporter.convertVideo(VideoExportController::Sender::None);
  // Runs with the timer already ticking, so main-thread work done inside this call also lengthens
  // a gap.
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

// Asks first and kills after 3 s, so that a program which handles the request can finish its
// output. The last wait collects a killed process; for one that has already ended, both waits
// return at once.
void stopProcess(QProcess &p) {
  p.terminate();
  if (!p.waitForFinished(3000))
    p.kill();
  p.waitForFinished(1000);
}

// Waits by running the event loop instead of sleeping, so that timers and signals on this thread,
// the player's among them, go on meanwhile. A slow event handler can make the wait longer than
// asked.
void waitMs(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
}

void benchSound(const QString &dir) {
  const QString movie = QDir(dir).filePath("tone-10s.mov");
  // ffmpeg runs just when the file is missing. execute() gives a negative value if the program
  // can't start or crashes, so the test against 0 covers those cases too.
  if (!QFileInfo::exists(movie) &&
      QProcess::execute("ffmpeg", {"-v",
                                   "error",
                                   "-y",
                                   "-f",
                                   "lavfi",
                                   "-i",
                                   "testsrc2=size=640x360:rate=30:duration=10",
                                   "-f",
                                   "lavfi",
                                   "-i",
                                   "sine=frequency=440:sample_rate=44100:duration=10",
                                   "-c:v",
                                   "libx264",
                                   "-preset",
                                   "ultrafast",
                                   "-pix_fmt",
                                   "yuv420p",
                                   "-c:a",
                                   "aac",
                                   movie}) != 0) {
    std::printf("sound: could not make the movie\n");
    return;
  }
  if (QStandardPaths::findExecutable("pulseaudio").isEmpty()) {
    std::printf("sound: no pulseaudio program here\n");
    return;
  }
  // A private server with one null sink, and its monitor recorded.
  QTemporaryDir run("/tmp/korvel-bench-pulse-XXXXXX");
  const QString socket = run.filePath("native");
  // This environment is for the two child processes. The player runs in this process and finds the
  // server through the qputenv below, which must come before the player is opened.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_RUNTIME_DIR", run.path());
  env.insert("HOME", run.path());
  env.insert("PULSE_SERVER", "unix:" + socket);
  QProcess server, recorder;
  server.setProcessEnvironment(env);
  server.start("pulseaudio",
               {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "-L",
                "module-native-protocol-unix socket=" + socket + " auth-anonymous=1", "-L",
                "module-null-sink sink_name=bench_null"});
  // The socket appears once the server accepts clients. Waits up to 100 * 50 ms = 5 s, then goes
  // on either way.
  for (int i = 0; i < 100 && !QFileInfo::exists(socket); ++i)
    waitMs(50);
  qputenv("PULSE_SERVER", ("unix:" + socket).toUtf8());
  const QString raw = run.filePath("monitor.raw");
  recorder.setProcessEnvironment(env);
  recorder.start("parec", {"-d", "bench_null.monitor", "--raw", "--format=s16le", "--rate=48000",
                           "--channels=2", "--latency-msec=20", raw});
  // Playing starts after the first recorded bytes are in the file (or after 8 s), so that the
  // beginning of the tone isn't lost. The monitor of a null sink delivers silence too, so the file
  // grows before anything plays.
  for (int i = 0; i < 160 && QFileInfo(raw).size() == 0; ++i)
    waitMs(50);

  MediaEnginePlayer player;
  QString error;
  if (!player.open(movie, &error) || !player.sound()) {
    std::printf("sound: %s\n", qPrintable(error));
    return;
  }
  QElapsedTimer t;
  t.start();
  player.play();
  double firstHeard = -1;
  std::vector<double> gaps;
  // Stops a second before the movie's end, so the picture's clock is still running at each sample.
  while (t.elapsed() < 9000) {
    waitMs(5);
    // Empty while there is no position to report; such moments give no sample instead of a false
    // gap.
    const auto heard = player.sound()->heardMs();
    if (!heard)
      continue;
    if (firstHeard < 0 && *heard >= 0) // the movie's first sound reaches the speaker
      firstHeard = double(t.elapsed());
    // Both sides count in milliseconds: a picture at 1520 with sound heard at 1498 gives a gap of
    // 22. The sign is dropped, so sound ahead and sound behind weigh the same.
    gaps.push_back(double(std::llabs(player.currentTime().value - *heard)));
  }
  player.pause();
  // Read right after the pause and before the wait, which gives sound still on its way time to
  // reach the recording.
  const qint64 pictureMs = player.currentTime().value;
  waitMs(300);
  // The recorder goes first, while its server is still up, so that it ends by request and not
  // through a lost connection.
  stopProcess(recorder);
  stopProcess(server);
  qunsetenv("PULSE_SERVER");

  QFile f(raw);
  f.open(QIODevice::ReadOnly);
  const QByteArray pcm = f.readAll();
  const auto *sample = reinterpret_cast<const qint16 *>(pcm.constData());
  qsizetype first = -1, last = -1;
  // A frame is 4 bytes, two 16-bit channels, and the left one is looked at. Values up to 500 of
  // 32767 count as silence. The tone itself crosses zero all the time, so just the first and last
  // loud frames are kept, and quiet frames between them belong to the stretch.
  for (qsizetype i = 0; i < pcm.size() / 4; ++i)
    if (std::abs(sample[2 * i]) > 500) {
      if (first < 0)
        first = i;
      last = i;
    }
  // Frames at 48000 per second: first = 48000 and last = 480000 give 432000 frames, or 9000 ms. A
  // recording without a loud frame gives 0.
  const double toneMs = first < 0 ? 0 : double(last - first) * 1000.0 / 48000.0;
  const double worst = gaps.empty() ? 0 : *std::max_element(gaps.begin(), gaps.end());
  std::printf("sound of a 10 s movie on a private null sink (%s):\n",
              player.sound()->failed() ? "FAILED" : "played");
  std::printf("  play to first sound heard %6.1f ms\n", firstHeard);
  std::printf(
      "  picture vs sound heard    p50 %5.1f ms   p95 %5.1f ms   max %5.1f ms (%zu samples)\n",
      percentile(gaps, 0.5), percentile(gaps, 0.95), worst, gaps.size());
  std::printf("  tone on the sink %7.1f ms, picture played %lld ms, difference %5.1f ms\n", toneMs,
              pictureMs, std::abs(toneMs - double(pictureMs)));
  std::printf("  goal: picture and sound within 40 ms: %s\n",
              worst <= 40 && std::abs(toneMs - double(pictureMs)) <= 40 ? "met" : "MISSED");
}

} // namespace

// Sets up the environment, splits the arguments into a folder and bench names, and runs the
// benches in the order given.
int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("KORVEL_MEDIA_MODULE"))
    qputenv("KORVEL_MEDIA_MODULE", KORVEL_MEDIA_MODULE_PATH);
  // Must be set before QApplication is constructed, which is when Qt picks its platform plugin. A
  // value from the caller wins, so the benches can also run on a real display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  QString dir = QDir::temp().filePath("korvel-bench-video");
  // The first argument is taken as the folder unless it looks like a bench name, so a folder whose
  // name begins with "stall" or "thumb" needs a path such as ./stall-data.
  if (!args.isEmpty() && !args.first().startsWith("stall") && !args.first().startsWith("thumb") &&
      args.first() != "sound")
    dir = args.takeFirst();
  QDir().mkpath(dir);
  // The sound bench isn't in the default set and has to be named, as it needs a pulseaudio
  // program.
  if (args.isEmpty())
    args = {"thumbnail", "stall"};
  // A run of "sound" alone skips making the 60 s movie, because that bench makes its own short
  // one.
  const bool needsLongMovie =
      std::any_of(args.begin(), args.end(), [](const QString &a) { return a != "sound"; });
  const QString movie = needsLongMovie ? makeMovie(dir) : QString();
  if (needsLongMovie && movie.isEmpty()) {
    std::printf("could not make the movie\n");
    return 1;
  }
  for (const QString &what : args) {
    if (what.startsWith("thumb"))
      benchThumbnails(movie);
    else if (what == "stall")
      benchStall(movie);
    else if (what == "sound")
      benchSound(dir);
  }
  return 0;
}
