// Hotkey to editor window for a full-screen capture: the median of 20 runs
// of the whole road and of each stage (grab, image-info strip, clipboard,
// editor window), plus the PNG encode of the clipboard copy, which runs on a
// worker thread and is not on the road. The first run is shown apart: it
// makes the grab segment and the editor's window, which later runs reuse,
// and pays for loading fonts and styles once.
#include "app/capture/CaptureClipboard.h"
#include "app/capture/CaptureController.h"
#include "app/launch/PresenterPrompts.h"
#include "app/capture/ImageInfoManager.h"
#include "appcore/AppDelegate.h"
#include "editor/CanvasWindowController.h"
#include "platform/UserDefaults.h"
#include "platform/grab/ScreenGrabber.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0
                   : (v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2);
}
} // namespace

int main(int argc, char **argv) {
  QTemporaryDir home;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
  QApplication qapp(argc, argv);
  if (QGuiApplication::platformName() != QLatin1String("xcb")) {
    std::fprintf(stderr, "bench_capture needs an X display (run it under xvfb-run)\n");
    return 1;
  }
  const int runs = 20;
  platform::UserDefaults::standard().setValue(
      "Prefrence_Settings",
      QVariantMap{{"LogInfoKey", 1}, {"IncludeInfoKey", 1}, {"AutoCopyClipboardKey", 1}});

  AppDelegate *app = AppDelegate::getAppDelegate();
  app->sessionSource = [] { return QStringLiteral("bench"); };
  auto grabber = platform::makeScreenGrabber();
  PresenterPrompts prompts;
  ImageInfoManager info;
  CaptureController road(
      app, CaptureController::Parts{grabber.get(), &prompts, nullptr, &info, nullptr});
  app->setCaptureCommands(&road);

  std::vector<double> total, grab, strip, clip, window, png;
  QSize captured;
  for (int i = 0; i < runs; ++i) {
    bool shown = false;
    QMetaObject::Connection c =
        QObject::connect(&road, &CaptureController::editorOpened, [&](CanvasWindowController *e) {
          QWindow *w = e->window()->windowHandle();
          while (w && !w->isExposed())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
          shown = true;
        });
    QElapsedTimer clock;
    clock.start();
    app->FullScreenCapture(); // as the hotkey does
    while (!shown)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    total.push_back(clock.nsecsElapsed() / 1e6);
    QObject::disconnect(c);
    const auto &t = road.lastStageTimes();
    grab.push_back(t.grab / 1e6);
    strip.push_back(t.strip / 1e6);
    clip.push_back(t.clipboard / 1e6);
    window.push_back(t.window / 1e6);
    captured = app->GetSelectedImage().size();

    QElapsedTimer enc;
    enc.start();
    const QByteArray bytes = CaptureMimeData::encodePng(app->GetSelectedImage());
    png.push_back(enc.nsecsElapsed() / 1e6);

    road.canvas()->setIsSaved(true);
    app->DismissCanvasWindowController();
    QCoreApplication::processEvents();
  }
  const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
  std::printf("full-screen capture, screen %dx%d, capture with strip %dx%d, median of %d runs\n",
              screen.width(), screen.height(), captured.width(), captured.height(), runs);
  std::printf("%-34s %10s %10s\n", "", "median", "first run");
  const auto row = [](const char *name, const std::vector<double> &v) {
    std::printf("%-34s %7.1f ms %7.1f ms\n", name, median(v), v.empty() ? 0.0 : v.front());
  };
  row("  hotkey to editor window shown", total);
  row("    grab", grab);
  row("    image-info strip", strip);
  row("    clipboard", clip);
  row("    editor window", window);
  row("  PNG encode (worker thread)", png);
  app->setCaptureCommands(nullptr);
  return 0;
}
