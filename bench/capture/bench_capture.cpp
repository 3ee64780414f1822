// Capture command to the editor's canvas painted for a full-screen capture,
// the first one after a fresh launch apart from the warm ones after it.
//
// Each sample is a fresh process (this program run again with --child) that
// launches as korvel does (the program's parts, the launch sequence, the
// real screen grabber), waits until the launch has gone idle, then captures
// the full screen a few times as the hotkey does. The clock of a capture
// runs from the command to the end of the first paint of the editor's
// canvas with the capture (not the first paint of any widget, which may be
// the toolbar's), once the display server has taken the frame (a round
// trip after the flush: the server has answered every request before it,
// the frame's copy to the screen among them).
// Every millisecond falls in a named stage: the road's own (grab, image-info
// strip, clipboard, editor window), the rest of the command before the
// editor shows, the wait for the canvas's paint, the paint itself with
// the main thread's CPU time in it, and the display server taking the
// frame. Fresh launches alternate between the
// normal launch, which readies the first capture once idle, and one
// without that readying (the reference), in the same run. The PNG encode of
// the clipboard copy runs on a worker thread, off the road, and is shown
// apart.
//   xvfb-run -a -s "-screen 0 3840x2160x24" build/bench/capture/bench_capture
// Options: --launches N (fresh launches each way, default 5), --captures N
// (captures per launch, default 8).
#include "app/capture/CaptureClipboard.h"
#include "app/capture/CaptureController.h"
#include "app/launch/LaunchSteps.h"
#include "app/launch/Launcher.h"
#include "app/launch/ProgramParts.h"
#include "appcore/AppDelegate.h"
#include "drawing/canvas/SKTGraphicView.h"
#include "editor/CanvasWindowController.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>

#include "BenchStats.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

namespace {

// Returns once the display server has handled every request sent so far.
void roundTrip() {
  auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t *conn = x11 ? x11->connection() : nullptr;
  if (!conn)
    return;
  std::free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));
}

void waitFor(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Calls `done` once the canvas of `window` (the capture itself, not the
// toolbar or the frame, which may paint before it) has painted and the
// frame has been flushed: the paint runs inside the repaint that delivers
// it, so the zero timer fires after the whole frame.
class FirstPaint : public QObject {
public:
  FirstPaint(QWidget *window, const QElapsedTimer &clock, std::function<void()> done)
      : window_(window), clock_(clock), done_(std::move(done)) {
    qApp->installEventFilter(this);
  }
  bool eventFilter(QObject *watched, QEvent *event) override {
    auto *canvas = qobject_cast<SKTGraphicView *>(watched);
    if (!seen_ && event->type() == QEvent::Paint && canvas && canvas->window() == window_ &&
        !canvas->image().isNull()) {
      seen_ = true;
      paintStart = clock_.nsecsElapsed() / 1e6;
      paintCpuStart = threadCpuMs();
      qApp->removeEventFilter(this);
      QTimer::singleShot(0, qApp, [this] {
        flushed = clock_.nsecsElapsed() / 1e6;
        paintCpu = threadCpuMs() - paintCpuStart;
        roundTrip();
        displayed = clock_.nsecsElapsed() / 1e6;
        done_();
      });
    }
    return false;
  }
  double paintStart = 0;    // ms on the capture's clock
  double paintCpuStart = 0; // the main thread's CPU clock then
  double paintCpu = 0;      // the main thread's CPU time from the paint to the flush
  double flushed = 0;       // the frame handed to the display server
  double displayed = 0;     // the server has taken it

private:
  QPointer<QWidget> window_;
  const QElapsedTimer &clock_;
  std::function<void()> done_;
  bool seen_ = false;
};

// One fresh launch: prints "screen W H" and one "capture" line per capture.
int runChild(int argc, char **argv, bool warmUp, int captures) {
  QApplication qapp(argc, argv);
  if (QGuiApplication::platformName() != QLatin1String("xcb")) {
    std::fprintf(stderr, "bench_capture needs an X display (run it under xvfb-run)\n");
    return 1;
  }
  qapp.setQuitOnLastWindowClosed(false);
  platform::UserDefaults::standard().setValue(
      "Prefrence_Settings",
      QVariantMap{{"LogInfoKey", 1}, {"IncludeInfoKey", 1}, {"AutoCopyClipboardKey", 1}});
  platform::UserDefaults::standard().setValue("isFirstTime", "NO");
  platform::UserDefaults::standard().setValue("k_DISABLE_HOT_KEYS", true);

  ProgramParts parts;
  LaunchSteps::shared().registerStep("Logger::redirectConsoleLogToApplicationDirectory", nullptr);
  Launcher::Options options;
  options.singleInstance = false;
  options.loginItem = false;
  options.splash = false;
  options.warmUpDelayMs = warmUp ? 1000 : -1;
  Launcher launcher(options);
  launcher.applicationWillFinishLaunching();
  launcher.applicationDidFinishLaunching();
  AppDelegate *app = AppDelegate::getAppDelegate();
  app->sessionSource = [] { return QStringLiteral("bench"); }; // captures need a session
  CaptureController *road = parts.captureController();
  waitFor(3000); // the launch's later work, and the warm-up, have run

  const QSize screen = QGuiApplication::primaryScreen()->size();
  std::printf("screen %d %d\n", screen.width(), screen.height());
  for (int i = 0; i < captures; ++i) {
    bool painted = false;
    QElapsedTimer clock;
    std::unique_ptr<FirstPaint> watch;
    double opened = 0;
    QMetaObject::Connection c =
        QObject::connect(road, &CaptureController::editorOpened, [&](CanvasWindowController *e) {
          opened = clock.nsecsElapsed() / 1e6;
          watch = std::make_unique<FirstPaint>(e->window(), clock, [&] { painted = true; });
        });
    clock.start();
    app->FullScreenCapture(); // as the hotkey does
    while (!painted && clock.elapsed() < 30000)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const double total = watch && painted ? watch->displayed : clock.nsecsElapsed() / 1e6;
    const double paintCpu = watch ? watch->paintCpu : 0.0;
    QObject::disconnect(c);
    const auto &t = road->lastStageTimes();
    QElapsedTimer enc;
    enc.start();
    const QByteArray png = CaptureMimeData::encodePng(app->GetSelectedImage());
    const double pngMs = enc.nsecsElapsed() / 1e6;
    std::printf("capture %d %.2f %.2f %.2f %.2f %.2f %.2f %d %.2f %.2f %.2f %.2f\n", i, total,
                t.grab / 1e6, t.strip / 1e6, t.clipboard / 1e6, t.window / 1e6, pngMs,
                painted ? 1 : 0, opened, watch ? watch->paintStart : 0.0, paintCpu,
                watch ? watch->flushed : 0.0);
    std::fflush(stdout);
    if (road->canvas())
      road->canvas()->setIsSaved(true);
    app->DismissCanvasWindowController();
    waitFor(100);
  }
  return 0;
}

struct Capture {
  double total, grab, strip, clip, window, png;
  double outside;  // command to editor shown, outside the road's own stages
  double toPaint;  // editor shown to the canvas's paint starting
  double painting; // the canvas's paint, the rest of the frame and its flush
  double paintCpu; // the main thread's CPU time in that stage
  double display;  // the display server taking the frame
};

} // namespace

int main(int argc, char **argv) {
  int launches = 5, captures = 8;
  bool child = false, warmUp = true;
  for (int i = 1; i < argc; ++i) {
    const QByteArray a = argv[i];
    if (a == "--child")
      child = true;
    else if (a == "--no-warm-up")
      warmUp = false;
    else if (a == "--launches" && i + 1 < argc)
      launches = std::max(1, atoi(argv[++i]));
    else if (a == "--captures" && i + 1 < argc)
      captures = std::max(2, atoi(argv[++i]));
  }
  if (child)
    return runChild(argc, argv, warmUp, captures);

  QCoreApplication qapp(argc, argv);
  QTemporaryDir home;
  qputenv("HOME", QFile::encodeName(home.path()));
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/config"));
  qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + "/data"));
  qputenv("XDG_CACHE_HOME", QFile::encodeName(home.path() + "/cache"));

  // first[mode] holds the first capture of each launch, warm[mode] the rest.
  std::map<bool, std::vector<Capture>> first, warm;
  QSize screen;
  for (int l = 0; l < launches; ++l) {
    for (const bool mode : {true, false}) {
      QProcess p;
      QStringList args{"--child", "--captures", QString::number(captures)};
      if (!mode)
        args << "--no-warm-up";
      p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
      p.start(QCoreApplication::applicationFilePath(), args);
      if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        std::fprintf(stderr, "a launch failed\n");
        return 1;
      }
      for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.value(0) == "screen" && f.size() == 3)
          screen = QSize(f[1].toInt(), f[2].toInt());
        if (f.value(0) != "capture" || f.size() != 13)
          continue;
        if (f[8] != "1") {
          std::fprintf(stderr, "an editor was not painted within 30 s\n");
          return 1;
        }
        Capture c{f[2].toDouble(),
                  f[3].toDouble(),
                  f[4].toDouble(),
                  f[5].toDouble(),
                  f[6].toDouble(),
                  f[7].toDouble(),
                  0,
                  0,
                  0,
                  f[11].toDouble(),
                  0};
        const double opened = f[9].toDouble(), paintStart = f[10].toDouble(),
                     flushed = f[12].toDouble();
        c.outside = opened - (c.grab + c.strip + c.clip + c.window);
        c.toPaint = paintStart - opened;
        c.painting = flushed - paintStart;
        c.display = c.total - flushed;
        (f[1] == "0" ? first : warm)[mode].push_back(c);
      }
    }
  }

  std::printf("full-screen capture, screen %dx%d: hotkey to the editor's first paint;\n"
              "first capture after a fresh launch (median of %d launches each way) and\n"
              "the warm ones after it (median of %d)\n",
              screen.width(), screen.height(), launches, launches * (captures - 1));
  std::printf("stages: grab, image-info strip, clipboard, editor window (the road's own); other\n"
              "(command to the editor shown, outside those); show (editor shown to its canvas\n"
              "starting to paint); paint (the canvas's paint, the rest of the frame and its\n"
              "flush: wall time, then the main thread's CPU time in it); display (the display\n"
              "server taking the frame: a round trip after the flush)\n");
  std::printf("%-26s %8s %8s %8s %8s %8s %8s %8s %8s %9s %8s\n", "", "total", "grab", "strip",
              "clip", "window", "other", "show", "paint", "paint CPU", "display");
  const auto row = [](const char *name, const std::vector<Capture> &v) {
    const auto m = [&](double Capture::*field) {
      std::vector<double> x;
      for (const Capture &c : v)
        x.push_back(c.*field);
      return median(x);
    };
    std::printf("%-26s %8.1f %8.1f %8.1f %8.1f %8.1f %8.1f %8.1f %8.1f %9.1f %8.1f ms\n", name,
                m(&Capture::total), m(&Capture::grab), m(&Capture::strip), m(&Capture::clip),
                m(&Capture::window), m(&Capture::outside), m(&Capture::toPaint),
                m(&Capture::painting), m(&Capture::paintCpu), m(&Capture::display));
  };
  row("first, launch readies it", first[true]);
  row("warm, launch readies it", warm[true]);
  row("first, without readying", first[false]);
  row("warm, without readying", warm[false]);
  std::vector<double> png;
  for (const Capture &c : warm[true])
    png.push_back(c.png);
  std::printf("PNG encode of the clipboard copy (worker thread, off the road): %.1f ms\n",
              median(png));
  const auto total = [](const std::vector<Capture> &v) {
    std::vector<double> x;
    for (const Capture &c : v)
      x.push_back(c.total);
    return median(x);
  };
  // The reference is the same launch without the idle readying.
  reportPair("first capture (readied vs not readied)", "ms", total(first[true]),
             total(first[false]), Goal::Below, 150);
  reportPair("warm capture (readied vs not readied)", "ms", total(warm[true]), total(warm[false]),
             Goal::Below, 60);
  return 0;
}
