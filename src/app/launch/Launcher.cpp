#include "app/launch/Launcher.h"

#include "app/launch/AfterTrayIconPaint.h"
#include "app/launch/LaunchSteps.h"
#include "appcore/AppDelegate.h"
#include "platform/Appearance.h"
#include "platform/Autostart.h"
#include "platform/Dispatch.h"
#include "platform/NamedImages.h"
#include "platform/NotificationCenter.h"
#include "platform/Reachability.h"
#include "platform/Settings.h"
#include "platform/SingleInstance.h"
#include "platform/grab/Compositor.h"
#include "platform/hotkeys/GlobalHotkeys.h"
#include "service/ServiceNames.h"
#include "ui/ApplicationStyle.h"
#include "ui/ColorManager.h"
#include "ui/WindowPlacement.h"

#include <QApplication>
#include <QDebug>
#include <QFile>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

using platform::NotificationCenter;

namespace {

AppDelegate::ReachabilityStatus mapStatus(platform::Reachability::Status s) {
  switch (s) {
  case platform::Reachability::Status::NotReachable:
    return AppDelegate::ReachabilityStatus::NotReachable;
  case platform::Reachability::Status::Reachable:
    return AppDelegate::ReachabilityStatus::ReachableViaWiFi;
  default:
    return AppDelegate::ReachabilityStatus::Other;
  }
}

} // namespace

Launcher::Launcher() : Launcher(Options{}) {}

Launcher::Launcher(Options options)
    : options_(std::move(options)), app_(AppDelegate::getAppDelegate()) {
  auto &steps = LaunchSteps::shared();
  if (!steps.has("AppDelegate::setUpNewPreferenceKeys"))
    steps.registerStep("AppDelegate::setUpNewPreferenceKeys",
                       [] { AppDelegate::getAppDelegate()->setUpNewPreferenceKeys(); });
}

Launcher::~Launcher() {
  if (app_->globalHotkeys() == ownHotkeys_.get())
    app_->setGlobalHotkeys(nullptr);
}

bool Launcher::applicationWillFinishLaunching() {
  if (!options_.singleInstance)
    return true;
  instance_ = std::make_unique<platform::SingleInstance>(options_.instanceSocket);
  const int asked = instance_->terminateOlderInstances(3000);
  if (asked > 0)
    qInfo("Asked %d older Korvel instance(s) to quit.", asked);
  connect(instance_.get(), &platform::SingleInstance::quitRequested, this, [this] {
    qInfo("A newer Korvel instance started: quitting.");
    app_->quitNow();
  });
  if (!instance_->listen()) {
    if (!instance_->socketPath().isEmpty()) // an empty path is reported by listen()
      qWarning().noquote() << "Cannot listen on" << instance_->socketPath()
                           << "- newer instances will not be able to replace this one.";
    return false;
  }
  return true;
}

void Launcher::applicationDidFinishLaunching() {
  auto &steps = LaunchSteps::shared();
  AppDelegate *app = app_;
  auto &center = NotificationCenter::defaultCenter();

  // 1. Fresh state.
  app->_registeredHotKeys.clear();
  app->isReadyToUse = false;
  // The widgets' style, before any editor or menu is made.
  ui::ApplicationStyle::install();
  // 2-3. Icon fonts, theme observer. (What's New waits until the tray icon
  // is in place: see the end.)
  steps.run("FontManager::loadFonts");
  steps.run("ColorManager::addThemeObserver");
  // New windows open where the user is: centred on the pointer's screen.
  WindowPlacement::install();
  // 5. Appearance changes rebuild the status menu (its icons follow the theme).
  center.addObserver(
      NSNotification::appAppearanceChanged(), nullptr,
      [app](const platform::Notification &) { app->appearanceModeChanged(); }, app);
  // 6. Missing settings.
  steps.run("AppDelegate::setUpNewPreferenceKeys");
  // 7-8. Cameras. (Phone and tablet screens come as ordinary video devices
  // here; there is no separate switch to allow them.)
  if (options_.devices) {
    app->setDeviceLister(options_.devices);
  } else {
    devices_ = std::make_unique<platform::CaptureDevices>();
    platform::CaptureDevices *d = devices_.get();
    app->setDeviceLister([d] { return d->videoDevices(); });
  }
  app->devicesArray = options_.devices ? options_.devices() : devices_->videoDevices();
  // 10-11. Crash handling.
  steps.run("CrashReporting::start");
  // 12. Status item, menu and global hotkeys. The icon goes in the tray
  // first and does not wait for the others: the global hotkeys are taken
  // just before its first paint (so a hotkey pressed once the icon shows
  // reaches the program), the menu is made right after it (nobody opens it
  // before seeing the icon). Without a tray, or with one that draws the
  // icon itself (status notifiers over D-Bus), there is no paint to wait for.
  app->showStatusItem();
  const bool iconPaints =
      app->statusItem() && app->statusItem()->isVisible() && AfterTrayIconPaint::iconPaintsHere();
  // What the icon need not wait for waits until it is painted (at most 1 s).
  auto *afterIcon = new AfterTrayIconPaint(iconPaints ? 1000 : 0, this);
  afterIcon->beforePaint([this, app] {
    if (options_.hotkeys) {
      app->setGlobalHotkeys(options_.hotkeys);
    } else {
      ownHotkeys_ = platform::createGlobalHotkeys();
      app->setGlobalHotkeys(ownHotkeys_.get());
    }
    app->getHotKeysFromLocalStore();
    app->takeHotKeys();
  });
  afterIcon->then([app] {
    app->rebuildStatusMenu();
    app->tellHotKeyProblems();
  });
  // 15. The implicit update check's answer.
  steps.run("AppDelegate::observeImplicitVersionUpdateResponse");
  // 16. The shared tool palette, made without showing it, once the icon is
  // painted (no editor opens before).
  afterIcon->then(
      [] { LaunchSteps::shared().run("SKTToolPaletteController::sharedToolPaletteController"); });
  // 17. Application icon, once the tray icon is painted: the pictures of
  // its SVG drawn ahead at the window icon's sizes (the SVG renderer and
  // its icon engine stay unloaded until a window draws an SVG).
  afterIcon->then([] {
    const QIcon icon = platform::namedWindowIcon(QStringLiteral("error_message"));
    if (icon.isNull())
      qWarning("The application icon \"error_message\" is not among the program's images.");
    else
      QApplication::setWindowIcon(icon);
  });
  // 18.
  app->iAppWillTerminate = false;
  app->iAppShownException = false;
  // 19. Standard error to the console log.
  steps.run("Logger::redirectConsoleLogToApplicationDirectory");
  // 20. Start at login, once the icon is painted (the entry's file is
  // written and synced to the disk).
  if (options_.loginItem)
    afterIcon->then([] {
      if (!platform::Autostart::enable(
              platform::Autostart::programToStart(QCoreApplication::applicationFilePath())))
        qWarning("Could not write the autostart entry %s.",
                 qPrintable(platform::Autostart::entryPath()));
    });
  // 21. First run: the splash window for 3 seconds.
  if (options_.splash)
    showSplashOnFirstRun();
  // 24. Reachability, watched once the tray icon is painted (loading the
  // network information backend holds the icon up otherwise); until then
  // the network counts as reachable.
  if (options_.reachability) {
    app->isReachable = true;
    afterIcon->then([this, app] {
      reachability_ = std::make_unique<platform::Reachability>();
      connect(reachability_.get(), &platform::Reachability::reachabilityChanged, app,
              [app](platform::Reachability::Status s) { app->reachabilityChanged(mapStatus(s)); });
      reachability_->startNotifier();
      app->reachabilityChanged(mapStatus(reachability_->currentStatus()));
    });
  }
  // 25. Account-data answers: the ready-to-use note and a menu rebuild.
  center.addObserver(
      ServiceNames::kUserStorageUpdated, nullptr,
      [app](const platform::Notification &) { app->checkForResponse(); }, app);
  // 26. With a session: the account data; without: the log-in note.
  const bool session = app->hasSession();
  if (session)
    app->accountService()->getUserPromotData();
  else
    platform::dispatchMainAfter(options_.popoverDelayMs, app, [app] {
      app->showLoginCompletionPopOverWithMessage("Click here to log in.");
    });
  // 27. Camera connections and disconnections.
  if (devices_)
    connect(devices_.get(), &platform::CaptureDevices::devicesChanged, app,
            [app] { app->refreshDevices(); });
  // 28. With a session: the file list, then the account data again.
  if (session) {
    app->accountService()->getFileList();
    app->accountService()->getUserPromotData();
  }
  // What's New, once per version, after the launch: the tray icon is
  // painted first, and the window (which waits for its button) holds nothing up. On
  // the first run it waits for the splash, which tells where the icon is.
  const auto whatsNew = [afterIcon] {
    afterIcon->then([] { LaunchSteps::shared().run("WhatsNewManager::displayWhatNew"); });
  };
  if (splash_)
    connect(splash_, &QObject::destroyed, this, whatsNew);
  else
    whatsNew();
  // Once idle: what the first capture needs, so it is as quick as the next.
  if (options_.warmUpDelayMs >= 0 && steps.has("CaptureController::prepareFirstCapture"))
    platform::dispatchMainAfter(options_.warmUpDelayMs, this, [] {
      if (LaunchSteps::shared().has("CaptureController::prepareFirstCapture"))
        LaunchSteps::shared().run("CaptureController::prepareFirstCapture");
    });
}

void Launcher::showSplashOnFirstRun() {
  if (!settings::isFirstTime.get().isEmpty())
    return;
  QWidget *splash = WindowHub::shared().isRegistered(HubWindow::Splash)
                        ? WindowHub::shared().create(HubWindow::Splash)
                        : nullptr;
  if (!splash) {
    splash = new QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint);
    // A light veil over the desktop where windows can be see-through; a
    // plain panel in the theme's colours where they cannot (a "veil" there
    // is black, and the words on it unreadable).
    splash->setObjectName(QStringLiteral("KorvelSplash"));
    splash->setAttribute(Qt::WA_StyledBackground);
    const QPalette palette = QApplication::palette();
    if (platform::Compositor::isRunning() && !platform::Appearance::instance().isDark()) {
      splash->setAttribute(Qt::WA_TranslucentBackground);
      splash->setStyleSheet("#KorvelSplash { background: rgba(255, 255, 255, 51); }");
    } else {
      splash->setStyleSheet(
          QStringLiteral("#KorvelSplash { background: %1; border: 1px solid %2; }")
              .arg(palette.color(QPalette::Window).name(), palette.color(QPalette::Mid).name()));
    }
    auto *layout = new QVBoxLayout(splash);
    auto *label = new QLabel("Korvel is in the system tray.\nClick its icon to capture.", splash);
    QPalette text = label->palette();
    text.setColor(QPalette::WindowText, palette.color(QPalette::WindowText));
    label->setPalette(text);
    label->setAlignment(Qt::AlignCenter);
    QFont f = label->font();
    f.setPointSize(16);
    label->setFont(f);
    layout->addWidget(label);
    splash->resize(420, 160);
    if (const QScreen *s = QGuiApplication::primaryScreen())
      splash->move(s->geometry().center() - splash->rect().center());
  }
  splash->setAttribute(Qt::WA_DeleteOnClose);
  splash->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  splash->show();
  splash->raise();
  splash->activateWindow();
  splash_ = splash;
  QTimer::singleShot(3000, splash, [splash] { splash->close(); });
  settings::isFirstTime.set(QStringLiteral("NO"));
}

void Launcher::applicationWillTerminate() {
  app_->applicationWillTerminate();
  // Windows the quit closed are deleted now, so they finish their own
  // clean-up (an upload window removes its files) before the process ends.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
