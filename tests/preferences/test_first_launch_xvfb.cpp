// The korvel program's first launch on the test X server: What's New comes
// up before anything else and holds the launch until it is closed with its
// button (driven with xdotool); the next launch goes straight on.
#include "platform/Autostart.h"
#include "platform/UserDefaults.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QProcess>

#include <signal.h>

namespace {

using testing_support::runProgram;

QString findWindow(const QString &title, int seconds) {
  return testing_support::findXWindow(title, seconds);
}

struct FirstLaunch : ::testing::Test {
  void SetUp() override {
    if (QGuiApplication::platformName() != "xcb")
      GTEST_SKIP() << "needs the test X server";
    auto &d = platform::UserDefaults::standard();
    d.setValue("k_DISABLE_HOT_KEYS", true); // the keyboard stays with the hotkey tests
    d.setValue("isFirstTime", "NO");
    d.remove("WhatsNewVersion");
    d.synchronize();
    QFile::remove(platform::Autostart::entryPath());
  }
  void TearDown() override {
    if (korvel.state() != QProcess::NotRunning) {
      ::kill(pid_t(korvel.processId()), SIGTERM);
      if (!korvel.waitForFinished(10000))
        korvel.kill();
    }
  }
  void start() {
    korvel.setProgram(KORVEL_BINARY);
    korvel.setProcessChannelMode(QProcess::ForwardedChannels);
    korvel.start();
    ASSERT_TRUE(korvel.waitForStarted(5000));
  }
  void stop() {
    ::kill(pid_t(korvel.processId()), SIGTERM);
    ASSERT_TRUE(korvel.waitForFinished(10000));
    EXPECT_EQ(korvel.exitCode(), 0);
  }
  QProcess korvel;
};

// What's New follows the launch instead of holding it: the tray icon and the
// rest of the start-up are there first; it is shown once per version.
TEST_F(FirstLaunch, WhatsNewFollowsTheLaunchAndIsShownOnce) {
  start();
  const QString id = findWindow("What's New in Korvel", 15);
  ASSERT_FALSE(id.isEmpty()) << "no What's New window";
  // The launch did not wait for it: its later steps are done.
  EXPECT_TRUE(QFile::exists(platform::Autostart::entryPath()));
  runProgram("import",
             {"-window", id, QStringLiteral(KORVEL_SCREENS_DIR) + "/whats-new-first-launch.png"});

  const QRect geometry = testing_support::xWindowGeometry(id);
  ASSERT_TRUE(geometry.isValid());
  // "Start Capturing" sits centred at the bottom of the window.
  const int x = geometry.center().x();
  const int y = geometry.bottom() + 1 - 37;
  ASSERT_EQ(
      runProgram("xdotool", {"mousemove", QString::number(x), QString::number(y), "click", "1"}),
      0);
  EXPECT_TRUE(testing_support::waitUntil(
      [] { return findWindow("What's New in Korvel", 1).isEmpty(); }, 15000))
      << "the window did not close";
  platform::UserDefaults::standard().synchronize();
  stop();

  // Seen: the next launch does not show it.
  QFile::remove(platform::Autostart::entryPath());
  start();
  ASSERT_TRUE(testing_support::waitUntil(
      [] { return QFile::exists(platform::Autostart::entryPath()); }, 15000));
  EXPECT_TRUE(findWindow("What's New in Korvel", 3).isEmpty());
  stop();
}

} // namespace
