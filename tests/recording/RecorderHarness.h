#pragma once

// What the recorder tests share: the engine linked in, the fake devices,
// a host that records hand-offs, and the application object's capture road
// with fakes, so a hand-off opens a real editor.
#include "FakeDevices.h"
#include "app/capture/CaptureController.h"
#include "app/capture/ImageInfoManager.h"
#include "appcore/AppDelegate.h"
#include "app/launch/RecorderBridge.h"
#include "support/FakeScreenGrabber.h"
#include "recording/RecorderHost.h"

#include "app/test_capture_fakes.h"

#include <QImage>
#include <QStringList>

#include <memory>

extern "C" recording::CaptureEngine *korvel_recorder_engine();

// Records what the recorders hand on, then passes it to the application
// object as the running program does.
struct RecordingHost : recording::RecorderHost {
  explicit RecordingHost(AppDelegate *app) : bridge(app) {}
  QStringList movies, stills, errors;
  bool forward = true;
  std::function<void()> onStill; // runs inside the still hand-off
  void openRecordingCanvasWithVideoUrl(const QUrl &url) override {
    movies << url.toLocalFile();
    if (forward)
      bridge.openRecordingCanvasWithVideoUrl(url);
  }
  void openCanvasForWebcamImage(const QString &path) override {
    stills << path;
    if (onStill)
      onStill();
    if (forward)
      bridge.openCanvasForWebcamImage(path);
  }
  void showError(const QString &message) override { errors << message; }
  RecorderBridge bridge;
};

class RecorderHarness {
public:
  RecorderHarness() {
    app = AppDelegate::getAppDelegate();
    app->isCanvasLoaded = false;
    app->isAlertLoaded = false;
    app->sessionSource = [this] { return session; };
    info = std::make_unique<ImageInfoManager>();
    road = std::make_unique<CaptureController>(
        app, CaptureController::Parts{&grabber, &prompts, &neighbours, info.get(), &keyring});
    app->setCaptureCommands(road.get());
    recording::setEngine(korvel_recorder_engine());
    recording::DeviceCatalog::setCurrent(&devices);
    recording::RecorderHost::install(&host);
  }
  ~RecorderHarness() {
    recording::RecorderHost::install(nullptr);
    recording::DeviceCatalog::setCurrent(nullptr);
    recording::setEngine(nullptr);
    road->dismissCanvas();
    app->setCaptureCommands(nullptr);
  }
  CanvasWindowController *editor() const { return app->canvasWindow(); }

  AppDelegate *app = nullptr;
  QString session; // signed out unless a test sets a token
  platform::FakeScreenGrabber grabber;
  FakePrompts prompts;
  FakeNeighbours neighbours;
  MapKeyring keyring;
  std::unique_ptr<ImageInfoManager> info;
  std::unique_ptr<CaptureController> road;
  FakeDeviceCatalog devices;
  RecordingHost host{AppDelegate::getAppDelegate()};
};

// testsrc2's six colour bars, sampled across the middle of the picture.
inline bool showsTestPattern(const QImage &image, QString *why = nullptr) {
  if (image.isNull())
    return false;
  const QRgb bars[] = {qRgb(255, 0, 0), qRgb(0, 255, 0),   qRgb(255, 255, 0),
                       qRgb(0, 0, 255), qRgb(255, 0, 255), qRgb(0, 255, 255)};
  const int xs[] = {50, 190, 265, 370, 480, 590}; // of 640, clear of the moving parts
  // Moving shapes cross the bars now and then: two of three rows will do.
  const int rows[] = {150, 200, 250};
  for (int i = 0; i < 6; ++i) {
    int matches = 0;
    QRgb seen = 0;
    for (int row : rows) {
      const QRgb c = image.pixel(xs[i] * image.width() / 640, row * image.height() / 480);
      const int d = std::abs(qRed(c) - qRed(bars[i])) + std::abs(qGreen(c) - qGreen(bars[i])) +
                    std::abs(qBlue(c) - qBlue(bars[i]));
      matches += d <= 120;
      seen = c;
    }
    if (matches < 2) {
      if (why)
        *why = QString("bar %1 is #%2").arg(i).arg(seen & 0xffffff, 6, 16, QChar('0'));
      return false;
    }
  }
  return true;
}
