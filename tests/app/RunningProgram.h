#pragma once

// The running program inside a test process: every subsystem connected by
// the real launch, with the test's hotkeys and without the single-instance
// socket, the autostart entry, the reachability probe, the splash, the
// What's New window or the start-up delays; standard error stays where the
// test runner reads it.
#include "Fakes.h"

#include "app/launch/LaunchSteps.h"
#include "app/launch/Launcher.h"
#include "app/launch/ProgramParts.h"
#include "appcore/AppDelegate.h"
#include "appcore/menu/MenuModel.h"
#include "platform/NotificationCenter.h"

#include <QCoreApplication>

#include <memory>

// The tray menu's item that runs `action`, or null.
inline MenuItemPtr findAction(const MenuItemList &items, const QString &action) {
  for (const auto &item : items)
    if (item->action == action)
      return item;
  return nullptr;
}

class RunningProgram {
public:
  explicit RunningProgram(const ProgramParts::Options &options = {},
                          QList<platform::CaptureDevice> cameras = {})
      : app(AppDelegate::getAppDelegate()), parts(std::make_unique<ProgramParts>(options)) {
    LaunchSteps::shared().registerStep("Logger::redirectConsoleLogToApplicationDirectory", nullptr);
    LaunchSteps::shared().registerStep("WhatsNewManager::displayWhatNew", nullptr);
    Launcher::Options lo;
    lo.singleInstance = false;
    lo.loginItem = false;
    lo.reachability = false;
    lo.splash = false;
    lo.popoverDelayMs = 0;
    lo.hotkeys = &hotkeys;
    lo.devices = [cameras] { return cameras; };
    launcher = std::make_unique<Launcher>(lo);
    launcher->applicationDidFinishLaunching();
    // The menu and the hotkeys follow the tray icon on the event loop's
    // next turn (at once here: the test display has no tray to paint in).
    QCoreApplication::processEvents();
  }
  ~RunningProgram() {
    app->DismissCanvasWindowController();
    app->closePopover();
    launcher.reset();
    parts.reset();
    app->setGlobalHotkeys(nullptr);
    platform::NotificationCenter::defaultCenter().removeObserver(app);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  RunningProgram(const RunningProgram &) = delete;
  RunningProgram &operator=(const RunningProgram &) = delete;

  AppDelegate *app;
  FakeGlobalHotkeys hotkeys;
  std::unique_ptr<ProgramParts> parts;
  std::unique_ptr<Launcher> launcher;
};
