#include "Fakes.h"

#include "app/launch/AfterTrayIconPaint.h"
#include "app/launch/AppNeighbours.h"
#include "app/launch/LaunchSteps.h"
#include "app/launch/Launcher.h"
#include "app/launch/PresenterPrompts.h"
#include "appcore/AppDelegate.h"
#include "appcore/menu/EditorMenus.h"
#include "platform/NotificationCenter.h"
#include "platform/Settings.h"
#include "platform/UserDefaults.h"
#include "support/TestResponder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QTest>

namespace {

struct LaunchTest : ::testing::Test {
  void SetUp() override {
    app = AppDelegate::getAppDelegate();
    app->closePopover();
    app->setAccountService(&account);
    app->setCaptureCommands(&commands);
    platform::UserDefaults::standard().setValue("isFirstTime", "NO");
    options.singleInstance = false;
    options.loginItem = false;
    options.reachability = false;
    options.splash = false;
    options.popoverDelayMs = 20;
    options.hotkeys = &hotkeys;
    options.devices = [] { return QList<platform::CaptureDevice>{{"c", "Cam", "UVC"}}; };
  }
  void TearDown() override {
    app->closePopover();
    app->setGlobalHotkeys(nullptr);
    app->setCaptureCommands(nullptr);
    app->setAccountService(nullptr);
    app->setScreenRecordingWindow(nullptr);
    platform::NotificationCenter::defaultCenter().removeObserver(app);
  }
  AppDelegate *app = nullptr;
  FakeAccountService account;
  FakeCaptureCommands commands;
  FakeGlobalHotkeys hotkeys;
  Launcher::Options options;
};

TEST_F(LaunchTest, WithASessionTheAccountRequestsAreQueuedInOrder) {
  account.session = "token";
  account.server = "team.korvel.app";
  Launcher launcher(options);
  launcher.applicationDidFinishLaunching();
  EXPECT_EQ(account.requests,
            (QStringList{"getUserPromotData", "getFileList", "getUserPromotData"}));
  QCoreApplication::processEvents();
  EXPECT_FALSE(testing_support::waitUntil([&] { return !app->popoverMessage().isEmpty(); }, 200));
  // The menu and the hotkeys are up.
  EXPECT_EQ(app->currentMenuSet, StatusMenuSet::OwnDomain);
  EXPECT_EQ(hotkeys.registered.size(), 12u);
  EXPECT_EQ(app->devicesArray.size(), 1);
}

// The tray icon goes up during the launch; the hotkeys and then the menu
// follow on the event loop's next turn (without a tray, as here, there is no
// icon paint to wait for).
TEST_F(LaunchTest, TheIconComesFirstThenTheHotkeysAndTheMenu) {
  Launcher launcher(options);
  launcher.applicationDidFinishLaunching();
  EXPECT_NE(app->statusItem(), nullptr);
  EXPECT_FALSE(AfterTrayIconPaint::iconPaintsHere());
  EXPECT_TRUE(hotkeys.registered.empty());
  QCoreApplication::processEvents();
  EXPECT_EQ(hotkeys.registered.size(), 12u);
  EXPECT_NE(app->statusMenu(), nullptr);
  EXPECT_EQ(app->currentMenuSet, StatusMenuSet::LoggedOut);
}

// The first capture is readied once, after the launch, when idle; never
// while launching, and not at all when turned off.
TEST_F(LaunchTest, FirstCaptureIsReadiedOnceWhenIdleAfterLaunching) {
  struct Case {
    int delayMs;
    int runs;
  } cases[] = {{0, 1}, {30, 1}, {-1, 0}};
  for (const auto &c : cases) {
    int runs = 0;
    LaunchSteps::shared().registerStep("CaptureController::prepareFirstCapture",
                                       [&runs] { ++runs; });
    options.warmUpDelayMs = c.delayMs;
    Launcher launcher(options);
    launcher.applicationDidFinishLaunching();
    EXPECT_EQ(runs, 0) << "not while launching";
    testing_support::waitUntil([&] { return runs > 0; }, 300);
    EXPECT_EQ(runs, c.runs) << "delay " << c.delayMs;
    LaunchSteps::shared().registerStep("CaptureController::prepareFirstCapture", nullptr);
  }
}

TEST_F(LaunchTest, WithoutASessionNothingIsRequestedAndTheLogInNoteAppears) {
  Launcher launcher(options);
  launcher.applicationDidFinishLaunching();
  EXPECT_TRUE(account.requests.isEmpty());
  EXPECT_TRUE(app->popoverMessage().isEmpty()); // only after the delay
  ASSERT_TRUE(testing_support::waitUntil([&] { return !app->popoverMessage().isEmpty(); }));
  EXPECT_EQ(app->popoverMessage(), "Click here to log in.");
  EXPECT_EQ(app->currentMenuSet, StatusMenuSet::LoggedOut);
}

// What's New comes once the launch is over, so the tray icon is there
// before it (a new user must not wait on a window to find the program).
TEST_F(LaunchTest, StepsOfOtherSubsystemsRunInOrderAndMissingOnesAreSkipped) {
  QStringList ran;
  bool trayBeforeWhatsNew = false;
  auto &steps = LaunchSteps::shared();
  for (const char *name : {"FontManager::loadFonts", "WhatsNewManager::displayWhatNew",
                           "Logger::redirectConsoleLogToApplicationDirectory"})
    steps.registerStep(name, [&ran, name] { ran << name; });
  steps.registerStep("WhatsNewManager::displayWhatNew", [&] {
    ran << "WhatsNewManager::displayWhatNew";
    trayBeforeWhatsNew = app->statusItem() != nullptr;
  });
  steps.clearTrail();
  Launcher launcher(options);
  launcher.applicationDidFinishLaunching();
  EXPECT_EQ(ran, (QStringList{"FontManager::loadFonts",
                              "Logger::redirectConsoleLogToApplicationDirectory"}));
  ASSERT_TRUE(testing_support::waitUntil([&] { return ran.size() == 3; }));
  QTest::qWait(2 * options.popoverDelayMs); // the log-in note comes and goes within this test
  EXPECT_EQ(ran.last(), "WhatsNewManager::displayWhatNew");
  EXPECT_TRUE(trayBeforeWhatsNew);
  EXPECT_EQ(steps.ranOrSkipped().mid(0, 8),
            (QStringList{"FontManager::loadFonts", "ColorManager::addThemeObserver",
                         "AppDelegate::setUpNewPreferenceKeys", "CrashReporting::start",
                         "AppDelegate::observeImplicitVersionUpdateResponse",
                         "Logger::redirectConsoleLogToApplicationDirectory",
                         "SKTToolPaletteController::sharedToolPaletteController",
                         "WhatsNewManager::displayWhatNew"}));
  for (const char *name : {"FontManager::loadFonts", "WhatsNewManager::displayWhatNew",
                           "Logger::redirectConsoleLogToApplicationDirectory"})
    steps.registerStep(name, {});
}

TEST_F(LaunchTest, MissingSettingsAreAddedAndExistingOnesKept) {
  settings::storePreferences(QVariantMap{{"LogInfoKey", 0}});
  app->setUpNewPreferenceKeys();
  EXPECT_EQ(settings::preferenceSettings.get(),
            (QVariantMap{{"LogInfoKey", 0}, {"IncludeInfoKey", 0}, {"AutoCopyClipboardKey", 1}}));
  const QVariantMap chosen{{"LogInfoKey", 1}, {"IncludeInfoKey", 1}, {"AutoCopyClipboardKey", 0}};
  settings::storePreferences(chosen);
  app->setUpNewPreferenceKeys();
  EXPECT_EQ(settings::preferenceSettings.get(), chosen);
  settings::storePreferences(std::nullopt);
  app->setUpNewPreferenceKeys();
  EXPECT_EQ(settings::preferenceSettings.get(), settings::preferenceDefaults());
}

TEST_F(LaunchTest, ReadyToUseIsShownOnceAndNoRebuildDuringARecording) {
  account.session = "token"; // no log-in note in the way
  Launcher launcher(options);
  launcher.applicationDidFinishLaunching();
  app->closePopover();
  app->isReadyToUse = false;
  auto &center = platform::NotificationCenter::defaultCenter();
  center.post("USER_STORAGE_UPDATED");
  ASSERT_TRUE(testing_support::waitUntil([&] { return !app->popoverMessage().isEmpty(); }));
  EXPECT_EQ(app->popoverMessage(), "Korvel is ready to use.");
  app->closePopover();
  center.post("USER_STORAGE_UPDATED");
  EXPECT_FALSE(testing_support::waitUntil([&] { return !app->popoverMessage().isEmpty(); }, 1300));

  FakeRecordingWindow recorder;
  recorder.widget.show();
  app->setScreenRecordingWindow(&recorder);
  const MenuItemPtr before = app->menuSets.korvelALMenuArray.at(0);
  center.post("USER_STORAGE_UPDATED");
  EXPECT_EQ(app->menuSets.korvelALMenuArray.at(0), before); // not rebuilt
  app->setScreenRecordingWindow(nullptr);
  center.post("USER_STORAGE_UPDATED");
  EXPECT_NE(app->menuSets.korvelALMenuArray.at(0), before);
}

TEST_F(LaunchTest, FirstRunShowsTheSplashOnce) {
  platform::UserDefaults::standard().remove("isFirstTime");
  options.splash = true;
  Launcher first(options);
  first.applicationDidFinishLaunching();
  ASSERT_NE(first.splashWindow(), nullptr);
  EXPECT_TRUE(first.splashWindow()->isVisible());
  EXPECT_EQ(platform::UserDefaults::standard().stringForKey("isFirstTime"), "NO");
  Launcher second(options);
  second.applicationDidFinishLaunching();
  EXPECT_EQ(second.splashWindow(), nullptr);
}

// On the first run What's New waits until the splash, which says where the
// tray icon is, has gone; it does not cover it.
TEST_F(LaunchTest, FirstRunWhatsNewFollowsTheSplash) {
  platform::UserDefaults::standard().remove("isFirstTime");
  options.splash = true;
  int whatsNew = 0;
  auto &steps = LaunchSteps::shared();
  steps.registerStep("WhatsNewManager::displayWhatNew", [&] { ++whatsNew; });
  Launcher launcher(options);
  launcher.applicationDidFinishLaunching();
  ASSERT_NE(launcher.splashWindow(), nullptr);
  QTest::qWait(100);
  EXPECT_EQ(whatsNew, 0) << "shown over the splash";
  launcher.splashWindow()->close(); // as its timer does
  EXPECT_TRUE(testing_support::waitUntil([&] { return whatsNew == 1; }));
  steps.registerStep("WhatsNewManager::displayWhatNew", {});
}

// True when a library whose file name contains `part` is loaded.
bool libraryLoaded(const char *part) {
  QFile maps(QStringLiteral("/proc/self/maps"));
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(part);
}

// The launch sets the program's icon (Korvel's mark: an orange tile with a
// white K) from pictures of its SVG drawn ahead at the sizes a window
// manager is given, without loading the SVG icon engine and Qt SVG (or any
// image-format plugin) for an icon every window carries. The pictures are the SVG's own drawing at
// each size (a picture left behind by a change of the SVG fails here).
TEST_F(LaunchTest, TheApplicationIconIsSetFromPicturesOfItsSvg) {
  Launcher launcher(options);
  launcher.applicationDidFinishLaunching();
  ASSERT_TRUE(testing_support::waitUntil([] { return !QApplication::windowIcon().isNull(); }));
  const QIcon icon = QApplication::windowIcon();
  for (const int side : {16, 32, 64, 128})
    (void)icon.pixmap(side, side); // as a window shows it
  EXPECT_FALSE(libraryLoaded("libqsvgicon")) << "the icon needed the SVG icon engine";
  EXPECT_FALSE(libraryLoaded("libQt6Svg")) << "the icon needed Qt SVG";
  EXPECT_FALSE(libraryLoaded("/imageformats/")) << "the pictures were offered to the plugins";
  // The sizes Qt gives a window manager for a scalable icon.
  QList<int> sides;
  for (const QSize &size : icon.availableSizes())
    sides << size.width();
  std::sort(sides.begin(), sides.end());
  EXPECT_EQ(sides, (QList<int>{16, 32, 64, 128}));

  const QIcon svg(QStringLiteral(":/images/error_message.svg"));
  for (const int side : {16, 32, 64, 128}) {
    SCOPED_TRACE(side);
    const QImage image = icon.pixmap(side, side).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage drawn = svg.pixmap(side, side).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(image.size(), QSize(side, side));
    ASSERT_EQ(drawn.size(), image.size());
    int differing = 0;
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        const QRgb a = image.pixel(x, y), b = drawn.pixel(x, y);
        differing += std::abs(qRed(a) - qRed(b)) > 8 || std::abs(qGreen(a) - qGreen(b)) > 8 ||
                     std::abs(qBlue(a) - qBlue(b)) > 8 || std::abs(qAlpha(a) - qAlpha(b)) > 8;
      }
    EXPECT_EQ(differing, 0) << "the picture is not the SVG drawn at this size";
  }

  // A size between the pictures': the next larger one, scaled down.
  EXPECT_EQ(icon.pixmap(48, 48).size(), QSize(48, 48));

  // Korvel's mark, not a warning sign: the tile fills the top corners,
  // where a triangle leaves nothing, and its middle holds the white letter.
  const QImage image = icon.pixmap(64, 64).toImage();
  const QColor corner = image.pixelColor(image.width() / 8, image.height() / 8);
  EXPECT_EQ(corner.alpha(), 255);
  EXPECT_GT(corner.red(), 200);
  EXPECT_LT(corner.green(), 120);
  EXPECT_LT(corner.blue(), 60);
  int white = 0;
  for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y)
    for (int x = image.width() / 4; x < image.width() * 3 / 4; ++x)
      white += QColor(image.pixel(x, y)).lightness() > 240 && qAlpha(image.pixel(x, y)) == 255;
  EXPECT_GT(white, 50);
}

// Every alert of the capture road has the error icon and the program's
// name as its title.
TEST(PresenterPrompts, AlertsCarryTheErrorIconAndTheProgramsName) {
  PresenterPrompts prompts;
  struct Case {
    const char *name;
    std::function<void()> ask;
    const char *messageStart;
  } cases[] = {
      {"save before capture", [&] { prompts.askSaveCapture([](int) {}); },
       "Do you want to save your capture"},
      {"update", [&] { prompts.showUpdateAvailable("2.10.0", [](int) {}); },
       "New version V2.10.0 is available."},
      {"screen access", [&] { prompts.showScreenAccess(nullptr); }, "Korvel would like to record"},
      {"error", [&] { prompts.showError("Upload failed."); }, "Upload failed."},
  };
  for (const auto &c : cases) {
    platform::Presenters::TestResponder responder;
    c.ask();
    ASSERT_EQ(responder.alerts().size(), 1) << c.name;
    const auto &alert = responder.alerts().at(0);
    EXPECT_TRUE(alert.message.startsWith(c.messageStart)) << c.name;
    EXPECT_EQ(alert.iconName, "error_message") << c.name;
    EXPECT_EQ(alert.title, "Korvel") << c.name;
    QCoreApplication::processEvents(); // the answer, as after a dialog
  }
}

TEST_F(LaunchTest, AppearanceChangeRebuildsTheMenu) {
  Launcher launcher(options);
  launcher.applicationDidFinishLaunching();
  ASSERT_TRUE(testing_support::waitUntil([&] { return !hotkeys.registered.empty(); }));
  const MenuItemPtr before = app->menuSets.korvelBLMenuArray.at(0);
  platform::NotificationCenter::defaultCenter().post("appAppearanceChanged");
  EXPECT_NE(app->menuSets.korvelBLMenuArray.at(0), before);
}

} // namespace

// An editor that opens gets the File menu of its own mode (not the last
// editor's) and starts with every Edit item off until its canvas says
// otherwise.
TEST(EditorOpening, FileMenuOfTheModeAndEveryEditItemOff) {
  AppDelegate *app = AppDelegate::getAppDelegate();
  struct Case {
    bool gif, video;
    QString firstAction, lastAction;
  } cases[] = {{false, false, "quickSaveAndShare", "closeCanvas"},
               {false, true, "quickSaveAndShare", "closeCanvas"},
               {true, false, "", "closeCanvas"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "gif " << c.gif << ", video " << c.video);
    for (int i = 0; i < 4; ++i)
      app->editorMenuBar()->enableEditItem(i, true); // left on by the last editor
    FakeEditor editor;                               // the File menu follows the open editor's mode
    editor.opened.mode = c.gif ? EditorMode::Gif : c.video ? EditorMode::Video : EditorMode::Image;
    app->setCanvas(&editor);
    AppNeighbours(app).attachEditorMenus(c.gif);
    const MenuItemList &file = app->editorMenuBar()->fileItems();
    ASSERT_FALSE(file.isEmpty());
    EXPECT_EQ(file.first()->action, c.firstAction);
    EXPECT_EQ(file.first()->submenu.size(), c.gif ? 2 : 0);
    EXPECT_EQ(file.last()->action, c.lastAction);
    const bool hasPrint = std::any_of(file.begin(), file.end(),
                                      [](const auto &item) { return item->action == "print"; });
    EXPECT_EQ(hasPrint, !c.video);
    for (int i = 0; i < 4; ++i)
      EXPECT_FALSE(app->editorMenuBar()->editItemEnabled(i)) << "edit item " << i;
    app->removeMenuItems();
    app->setCanvas(nullptr);
    delete editor.main;
  }
}
