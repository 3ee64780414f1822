// The launch on an X display with a system tray, as a desktop's panel
// gives one (here the test is the tray, over the XEmbed protocol): the tray
// icon is painted, and a global hotkey pressed the moment the icon shows
// reaches its command.
#include "Fakes.h"

#include "app/launch/AfterTrayIconPaint.h"
#include "app/launch/Launcher.h"
#include "appcore/AppDelegate.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "support/TestSupport.h"
#include "support/XembedTrayHost.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QProcess>
#include <QSystemTrayIcon>

#include <xcb/xcb.h>

#include <cstdlib>
#include <vector>

namespace {

// The system tray of the display, with Korvel's icon docked at the top
// left corner of the screen.
class XembedTray {
public:
  bool open() { return host_.open(64); }

  // Embeds the icons that asked to dock since the last call.
  void serve() {
    while (xcb_generic_event_t *e = xcb_poll_for_event(host_.connection())) {
      if (const xcb_window_t icon = host_.dockRequest(e))
        host_.embed(icon, 0);
      std::free(e);
    }
  }

  // Whether the icon's square on the screen shows Korvel's mark (its
  // orange), i.e. the icon has been painted as a user would see it.
  bool showsTheIcon() {
    const std::vector<uint8_t> p = host_.iconPixels(0); // blue, green, red, unused
    for (size_t i = 0; i + 3 < p.size(); i += 4)
      if (p[i + 2] > 200 && p[i + 1] > 50 && p[i + 1] < 110 && p[i] < 50)
        return true;
    return false;
  }

private:
  testing_support::XembedTrayHost host_;
};

// The launch puts the icon in the tray without waiting for the hotkeys and
// the menu, but the hotkeys are the X server's before the icon's pixels
// are: the key is pressed (by XTest) as soon as the icon shows, before this
// process handles anything more, and still reaches region capture.
TEST(LaunchWithATray, AHotkeyPressedAsSoonAsTheIconShowsReachesItsCommand) {
  if (QGuiApplication::platformName() != QLatin1String("xcb"))
    GTEST_SKIP() << "needs the test X server";
  XembedTray tray;
  ASSERT_TRUE(tray.open());
  ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable());
  platform::UserDefaults::standard().remove("k_HOT_KEYS_STORED");
  platform::UserDefaults::standard().remove("k_DISABLE_HOT_KEYS");
  AppDelegate *app = AppDelegate::getAppDelegate();
  FakeAccountService account;
  FakeCaptureCommands commands;
  QStringList alerts;
  app->setAccountService(&account);
  app->setCaptureCommands(&commands);
  app->setAlertPresenter([&alerts](const QString &, const QString &m) { alerts << m; });
  Launcher::Options options;
  options.singleInstance = false;
  options.loginItem = false;
  options.reachability = false;
  options.splash = false;
  options.popoverDelayMs = 60000;
  options.warmUpDelayMs = -1;
  options.devices = [] { return QList<platform::CaptureDevice>{}; };
  {
    Launcher launcher(options); // with the X server's global hotkeys
    launcher.applicationDidFinishLaunching();
    ASSERT_TRUE(app->statusItem() && app->statusItem()->isVisible());
    EXPECT_TRUE(AfterTrayIconPaint::iconPaintsHere()) << "an XEmbed icon, painted by the program";
    ASSERT_TRUE(testing_support::waitUntil([&] {
      tray.serve();
      return tray.showsTheIcon();
    }));
    // Pressed while this process is held (no event of its own handled).
    ASSERT_EQ(QProcess::execute("xdotool", {"key", "super+shift+r"}), 0);
    ASSERT_TRUE(testing_support::waitUntil([&] { return !commands.calls.isEmpty(); }))
        << "the hotkey pressed as the icon showed was lost";
    EXPECT_EQ(commands.calls, QStringList{"Click"});
    // The menu followed the icon.
    ASSERT_TRUE(testing_support::waitUntil([&] { return app->statusMenu() != nullptr; }));
    EXPECT_EQ(app->currentMenuSet, StatusMenuSet::LoggedOut);
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join("\n").toStdString();
  }
  app->closePopover();
  app->setCaptureCommands(nullptr);
  app->setAccountService(nullptr);
  platform::NotificationCenter::defaultCenter().removeObserver(app);
}

} // namespace
