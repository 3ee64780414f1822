// The korvel program itself under the test X server: it starts, a second
// copy replaces it, it writes its autostart entry, and SIGTERM ends it
// cleanly. It starts light: it does not link the libraries that only some
// windows need, and none of them is mapped once it has started.
#include "platform/Autostart.h"
#include "platform/Folders.h"
#include "platform/UserDefaults.h"
#include "preferences/DiagnosticBundle.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <signal.h>

namespace {

std::unique_ptr<QProcess> startKorvel(bool readTerminal = false) {
  auto p = std::make_unique<QProcess>();
  p->setProgram(KORVEL_BINARY);
  p->setProcessChannelMode(readTerminal ? QProcess::SeparateChannels : QProcess::ForwardedChannels);
  p->start();
  return p;
}

struct KorvelProcessTest : ::testing::Test {
  void SetUp() override {
    if (QGuiApplication::platformName() != "xcb")
      GTEST_SKIP() << "needs the test X server";
    // This test is about the process, not the keys: leave the keyboard to
    // the hotkey tests that may run on the same X server.
    auto &d = platform::UserDefaults::standard();
    d.setValue("k_DISABLE_HOT_KEYS", true);
    d.setValue("isFirstTime", "NO");
    d.setValue("WhatsNewVersion", KORVEL_VERSION); // no What's New window in the way
    d.synchronize();
  }
  void TearDown() override {
    for (auto *p : {first.get(), second.get()})
      if (p && p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(3000);
      }
  }
  bool running(QProcess *p, int ms) {
    return !p->waitForFinished(ms) && p->state() == QProcess::Running;
  }
  std::unique_ptr<QProcess> first, second;
};

TEST_F(KorvelProcessTest, StartsTakesOverAndExitsZeroOnSigterm) {
  const QString socket = platform::Folders::privateRuntime() + "/instance.sock";
  const QString autostart = platform::Autostart::entryPath();
  first = startKorvel();
  ASSERT_TRUE(first->waitForStarted(5000));
  ASSERT_TRUE(testing_support::waitUntil(
      [&] { return QFile::exists(socket) && QFile::exists(autostart); }, 15000));
  EXPECT_TRUE(running(first.get(), 500)); // stays up

  QFile entry(autostart);
  ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
  EXPECT_TRUE(entry.readAll().contains(QByteArray("Exec=\"") + KORVEL_BINARY + "\""));

  second = startKorvel();
  ASSERT_TRUE(second->waitForStarted(5000));
  ASSERT_TRUE(first->waitForFinished(10000)) << "the older instance did not quit";
  EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(first->exitCode(), 0);
  EXPECT_TRUE(running(second.get(), 1500)); // the newer one carries on

  ::kill(pid_t(second->processId()), SIGTERM);
  ASSERT_TRUE(second->waitForFinished(10000));
  EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second->exitCode(), 0);
}

TEST_F(KorvelProcessTest, StartingLeavesTheTerminalQuiet) {
  const QString socket = platform::Folders::privateRuntime() + "/instance.sock";
  first = startKorvel(true);
  ASSERT_TRUE(first->waitForStarted(5000));
  ASSERT_TRUE(testing_support::waitUntil([&] { return QFile::exists(socket); }));
  QTest::qWait(1500); // the launch's later work runs
  ::kill(pid_t(first->processId()), SIGTERM);
  ASSERT_TRUE(first->waitForFinished(10000));
  const QString terminal =
      QString::fromUtf8(first->readAllStandardOutput() + first->readAllStandardError());
  for (const char *noise : {"Launch step", "Path for log", "skipped"})
    EXPECT_FALSE(terminal.contains(noise)) << noise << " in:\n" << terminal.toStdString();
}

// Libraries that only some windows load, when they first open; the
// web-view module and the recorder's engine bring them in.
const struct {
  const char *what;
  const char *pattern; // in a library's file name
} kHeavyLibraries[] = {
    {"Qt WebEngine", "libQt6WebEngine"}, {"Qt Multimedia", "libQt6Multimedia"},
    {"Qt Quick", "libQt6Quick"},         {"Qt QML", "libQt6Qml"},
    {"libavdevice", "libavdevice"},      {"Mesa's OpenGL driver", "libGLX_mesa"},
    {"an OpenGL DRI driver", "_dri.so"}, {"Qt Print Support", "libQt6PrintSupport"},
};

TEST(KorvelLinkage, NeedsNoLibraryThatOnlySomeWindowsUse) {
  QProcess readelf;
  readelf.start("readelf", {"--dynamic", KORVEL_BINARY});
  ASSERT_TRUE(readelf.waitForFinished(30000));
  ASSERT_EQ(readelf.exitCode(), 0) << readelf.readAllStandardError().toStdString();
  const QString dynamic = QString::fromUtf8(readelf.readAllStandardOutput());
  QStringList needed;
  static const QRegularExpression entry(R"(\(NEEDED\)\s+Shared library: \[([^\]]+)\])");
  for (auto it = entry.globalMatch(dynamic); it.hasNext();)
    needed << it.next().captured(1);
  ASSERT_TRUE(needed.join(' ').contains("libQt6Widgets")) << "could not read the NEEDED entries";
  for (const auto &heavy : kHeavyLibraries)
    EXPECT_FALSE(needed.join(' ').contains(heavy.pattern))
        << "korvel links " << heavy.what << ": " << needed.join(' ').toStdString();
}

TEST_F(KorvelProcessTest, StartedTrayMapsNoOpenGlWebEngineOrMultimedia) {
  const QString socket = platform::Folders::privateRuntime() + "/instance.sock";
  first = startKorvel();
  ASSERT_TRUE(first->waitForStarted(5000));
  ASSERT_TRUE(testing_support::waitUntil([&] { return QFile::exists(socket); }));
  QTest::qWait(1500); // the launch's later work runs
  ASSERT_EQ(first->state(), QProcess::Running);
  QFile maps(QStringLiteral("/proc/%1/maps").arg(first->processId()));
  ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
  const QByteArray mapped = maps.readAll();
  ASSERT_TRUE(mapped.contains("libQt6Widgets"));
  for (const auto &heavy : kHeavyLibraries)
    EXPECT_FALSE(mapped.contains(heavy.pattern)) << "a started korvel has " << heavy.what;
}

// A crash of the run before: the next start asks, and "Relaunch" (the
// alert's Escape button) starts Korvel again in the same process, which the
// starter still holds; it writes its autostart entry again as every start
// does, and a SIGTERM still ends it cleanly.
TEST_F(KorvelProcessTest, RelaunchAfterACrashKeepsTheSameProcess) {
  const QString reports = DiagnosticBundle::crashReportsFolder();
  ASSERT_TRUE(QDir().mkpath(reports));
  QFile report(reports + "/Korvel_4242.crash");
  ASSERT_TRUE(report.open(QIODevice::WriteOnly));
  report.write("Korvel crash report\nProcess: 4242\nReason: Signal 11 was raised.\nBacktrace:\n"
               "0 korvel 0x1\n");
  report.close();
  QFile marker(reports + "/.crash-pending");
  ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
  marker.write("Korvel_4242.crash");
  marker.close();

  const QString autostart = platform::Autostart::entryPath();
  first = startKorvel();
  ASSERT_TRUE(first->waitForStarted(5000));
  const qint64 pid = first->processId();
  ASSERT_TRUE(testing_support::waitUntil([&] { return QFile::exists(autostart); }));
  QProcess search;
  search.start("xdotool", {"search", "--sync", "--onlyvisible", "--name", "^Korvel$"});
  ASSERT_TRUE(search.waitForFinished(15000)) << "no crash question on the screen";
  const QString alert = QString::fromUtf8(search.readAllStandardOutput()).split('\n').first();
  ASSERT_FALSE(alert.isEmpty());
  EXPECT_FALSE(QFile::exists(marker.fileName())); // asked once
  QFile::remove(autostart);
  QProcess::execute("xdotool", {"windowfocus", "--sync", alert});
  // Pressed and released through XTEST at the focus: `key --window` would
  // send the release to the alert that the press has closed, and the X
  // server would keep Escape down for every later test on this display.
  QProcess::execute("xdotool", {"key", "Escape"});

  // Started again: the entry is written anew by the same process.
  ASSERT_TRUE(testing_support::waitUntil([&] { return QFile::exists(autostart); }, 20000))
      << "no new start";
  EXPECT_EQ(first->state(), QProcess::Running);
  EXPECT_EQ(first->processId(), pid);
  EXPECT_TRUE(running(first.get(), 1000));
  ::kill(pid_t(pid), SIGTERM);
  ASSERT_TRUE(first->waitForFinished(10000));
  EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(first->exitCode(), 0);
}

} // namespace

namespace {

// Without a display, the program and the script that starts it with the
// stand-in say what is missing and stop, before any stand-in has started.
TEST(KorvelWithoutADisplay, SaysItNeedsAGraphicalSession) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    env.remove(name);
  const struct {
    const char *name;
    QString program;
  } cases[] = {
      {"the program", KORVEL_BINARY},
      {"the script", QStringLiteral(KORVEL_TESTS_DIR "/../scripts/run-with-standin.sh")},
  };
  for (const auto &c : cases) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(c.program, {});
    ASSERT_TRUE(p.waitForFinished(30000)) << c.name;
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << c.name << ": " << err.toStdString();
    EXPECT_EQ(p.exitCode(), 1) << c.name;
    EXPECT_TRUE(err.contains("Korvel needs a graphical session"))
        << c.name << ": " << err.toStdString();
    EXPECT_FALSE(err.contains("stand-in at")) << c.name;
  }
}

} // namespace
