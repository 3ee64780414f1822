#pragma once

#include "platform/CaptureDevices.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class AppDelegate;
class QWidget;
namespace platform {
class CaptureDevices;
class GlobalHotkeys;
class Reachability;
class SingleInstance;
} // namespace platform

// Start-up and shutdown of the process: the single-instance rule before
// launching finishes, then the launch sequence in its fixed order.
class Launcher : public QObject {
  Q_OBJECT
public:
  struct Options {
    bool singleInstance = true;
    QString instanceSocket; // empty: the per-user default
    bool loginItem = true;  // write the autostart entry
    bool reachability = true;
    bool splash = true;
    int popoverDelayMs = 1000;
    // How long after launching the first capture is readied; negative: never.
    int warmUpDelayMs = 1500;
    // Replace the platform's hotkeys and camera list (tests).
    platform::GlobalHotkeys *hotkeys = nullptr;
    std::function<QList<platform::CaptureDevice>()> devices;
  };

  Launcher();
  explicit Launcher(Options options);
  ~Launcher() override;

  // Asks older instances to quit (waiting up to 3 s each) and starts
  // answering newer ones. False when this instance could not take over.
  bool applicationWillFinishLaunching();
  void applicationDidFinishLaunching();
  void applicationWillTerminate();

  QWidget *splashWindow() const { return splash_; }

private:
  void showSplashOnFirstRun();

  Options options_;
  AppDelegate *app_;
  std::unique_ptr<platform::SingleInstance> instance_;
  std::unique_ptr<platform::GlobalHotkeys> ownHotkeys_;
  std::unique_ptr<platform::CaptureDevices> devices_;
  std::unique_ptr<platform::Reachability> reachability_;
  QPointer<QWidget> splash_;
};
