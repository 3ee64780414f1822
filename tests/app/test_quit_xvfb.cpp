// The korvel program on the test X server, ended by the session's SIGTERM:
// with an unsaved annotated capture open, with no window open, with What's
// New holding the launch, and during an upload to the stand-in. Each time
// it exits with code 0, and nothing the user made is lost.
#include "output/image/ImageFiles.h"
#include "platform/Autostart.h"
#include "platform/UserDefaults.h"
#include "service/KorvelServiceProvider.h"
#include "support/StandinServer.h"
#include "support/TestSupport.h"
#include "ui/Logger.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <signal.h>

using testing_support::waitUntil;

namespace {

const char *const kDemoEmail = "demo@korvel.localhost";

int xdotool(const QStringList &args) {
  return testing_support::runProgram("xdotool", args);
}

// The first visible window with exactly this title, or empty. Each search
// is short and tried again: a search that meets a window going away as it
// reads it gives up at once.
QString findWindow(const QString &title, int seconds) {
  QString found;
  waitUntil(
      [&] {
        found = testing_support::findXWindow("^" + title + "$", 2);
        return !found.isEmpty();
      },
      seconds * 1000);
  return found;
}

// The editor: the large window titled "Korvel" (the tray's notes carry
// that title too), or empty when none shows within the time.
QString findEditor(int seconds) {
  QString found;
  waitUntil(
      [&] {
        QString out;
        testing_support::runProgram("xdotool", {"search", "--onlyvisible", "--name", "^Korvel$"},
                                    &out);
        for (const QString &id : out.split('\n', Qt::SkipEmptyParts))
          if (testing_support::xWindowGeometry(id).width() >= 600)
            found = id;
        return !found.isEmpty();
      },
      seconds * 1000);
  return found;
}

// The ids of every window mapped on the display; false when the listing
// did not complete.
bool visibleWindows(QStringList *ids) {
  QString out;
  if (testing_support::runProgram("xdotool", {"search", "--onlyvisible", "--class", "."}, &out) !=
      0)
    return false;
  *ids = out.split('\n', Qt::SkipEmptyParts);
  return true;
}

// The end of the program's own logs, for a failure's message.
std::string programLogs() {
  QString out;
  for (const QString &path : {Logger::getConsolFilePath(), Logger::getLogFilePath()}) {
    QFile f(path);
    if (f.open(QIODevice::ReadOnly))
      out += path + ":\n" + QString::fromUtf8(f.readAll().right(3000)) + "\n";
  }
  return out.toStdString();
}

QStringList historyPngs() {
  return QDir(ImageFiles::historyFolder()).entryList({"*.png"}, QDir::Files, QDir::Name);
}

// A full-screen window under everything korvel shows: what its full-screen
// capture grabs.
class Backdrop : public QWidget {
public:
  explicit Backdrop(QImage picture) : picture_(std::move(picture)) {
    setWindowTitle("quit-test-backdrop");
    setWindowFlag(Qt::FramelessWindowHint);
    setGeometry(QGuiApplication::primaryScreen()->geometry());
  }

protected:
  void paintEvent(QPaintEvent *) override { QPainter(this).drawImage(rect(), picture_); }

private:
  QImage picture_;
};

class QuitOnSignal : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    testing_support::StandinOptions o;
    o.demoAccount = true;
    o.demoPassword = "korvel-demo-pass";
    server = new testing_support::StandinServer(o);
    qputenv("KORVEL_SERVICE_BASE_URL", server->baseUrl().toString().toUtf8());
    qputenv("KORVEL_CA_FILE", server->caFile().toUtf8());
  }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }

  void SetUp() override {
    if (QGuiApplication::platformName() != "xcb")
      GTEST_SKIP() << "needs the test X server";
    ASSERT_TRUE(server && server->isRunning()) << server->errorString().toStdString();
    auto &d = platform::UserDefaults::standard();
    d.setValue("isFirstTime", "NO");
    d.setValue("WhatsNewVersion", KORVEL_VERSION); // no What's New window in the way
    d.setValue("k_DISABLE_HOT_KEYS", true);
    d.synchronize();
    QDir(ImageFiles::historyFolder()).removeRecursively();
  }
  void TearDown() override {
    if (korvel.state() != QProcess::NotRunning) {
      korvel.kill();
      korvel.waitForFinished(5000);
    }
    auto &d = platform::UserDefaults::standard();
    d.setValue("k_DISABLE_HOT_KEYS", true); // the keyboard goes back to the hotkey tests
    d.synchronize();
  }

  // Signed in as the demo account, as an earlier run would have left it,
  // with the global hotkeys on.
  void signedIn() {
    qint64 id = 0;
    for (const auto &u : server->users())
      if (u.email == kDemoEmail)
        id = u.id;
    ASSERT_GT(id, 0);
    const QString token = server->createSession(kDemoEmail);
    ASSERT_FALSE(token.isEmpty());
    auto *p = KorvelServiceProvider::sharedInstance();
    p->SetServerURL(server->host());
    p->SetZelcorSessionID(token);
    p->SetZelcorUserTesselID(id);
    p->SetUserID(QString::fromLatin1(kDemoEmail));
    auto &d = platform::UserDefaults::standard();
    d.setValue("k_DISABLE_HOT_KEYS", false);
    d.synchronize();
  }

  void start() {
    korvel.setProgram(KORVEL_BINARY);
    korvel.setProcessChannelMode(QProcess::ForwardedChannels);
    korvel.start();
    ASSERT_TRUE(korvel.waitForStarted(5000));
  }

  // Waits until the launch has run to its end (the autostart entry is its
  // last file), as a user would wait for the tray icon.
  void waitUntilLaunched() {
    const QString entry = platform::Autostart::entryPath();
    ASSERT_TRUE(waitUntil(
        [&] { return korvel.state() == QProcess::Running && QFile::exists(entry); }, 20000));
    QTest::qWait(500);
  }

  // Sends SIGTERM and waits (with slack for a loaded machine) for the end.
  void terminate() {
    QElapsedTimer clock;
    clock.start();
    ::kill(pid_t(korvel.processId()), SIGTERM);
    ASSERT_TRUE(korvel.waitForFinished(15000)) << "korvel did not end on SIGTERM";
    RecordProperty("secondsToExit", QString::number(clock.elapsed() / 1000.0).toStdString());
    EXPECT_EQ(korvel.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(korvel.exitCode(), 0);
  }

  // A full-screen capture (Super+Shift+L) of the backdrop, and an arrow
  // drawn across the editor with the pointer. Answers the editor's window.
  QString captureAndAnnotate() {
    xdotool({"key", "super+shift+l"});
    const QString editor = findEditor(30);
    if (editor.isEmpty())
      return {};
    QTest::qWait(800); // the editor picks its drawing tool after it opens
    const QRect g = testing_support::xWindowGeometry(editor);
    const QPoint from = g.center() - QPoint(150, 100), to = g.center() + QPoint(150, 100);
    xdotool({"mousemove", "--sync", QString::number(from.x()), QString::number(from.y())});
    xdotool({"mousedown", "1"});
    for (int step = 1; step <= 6; ++step) {
      const QPoint at = from + (to - from) * step / 6;
      xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
      QTest::qWait(30);
    }
    xdotool({"mouseup", "1"});
    QTest::qWait(300);
    return editor;
  }

  static testing_support::StandinServer *server;
  QProcess korvel;
};

testing_support::StandinServer *QuitOnSignal::server = nullptr;

TEST_F(QuitOnSignal, AnUnsavedAnnotatedCaptureIsKeptInTheHistoryFolder) {
  signedIn();
  const QColor backdropColour(40, 90, 160);
  QImage plain(64, 64, QImage::Format_RGB32);
  plain.fill(backdropColour);
  Backdrop backdrop(plain);
  backdrop.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&backdrop));
  start();
  waitUntilLaunched();
  ASSERT_FALSE(captureAndAnnotate().isEmpty()) << "no editor opened";
  ASSERT_TRUE(historyPngs().isEmpty());

  terminate();
  const QStringList kept = historyPngs();
  ASSERT_EQ(kept.size(), 1) << kept.join(", ").toStdString();
  // Named as a history save names it: the date text.
  EXPECT_TRUE(
      QRegularExpression(R"(^\d\d-\d\d-\d{4}-\d\d-\d\d-\d\d\.png$)").match(kept[0]).hasMatch())
      << kept[0].toStdString();
  const QImage image(QDir(ImageFiles::historyFolder()).filePath(kept[0]));
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), QGuiApplication::primaryScreen()->size()) << "the whole capture";
  // The capture is the backdrop; the arrow drawn on it is in the file too.
  int arrow = 0;
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2) {
      const QColor c = image.pixelColor(x, y);
      if (qAbs(c.red() - backdropColour.red()) + qAbs(c.green() - backdropColour.green()) +
              qAbs(c.blue() - backdropColour.blue()) >
          60)
        ++arrow;
    }
  EXPECT_GT(arrow, 100) << "the annotation is not in the kept capture";
}

TEST_F(QuitOnSignal, WithNoWindowOpenItEndsAtOnce) {
  start();
  waitUntilLaunched();
  terminate();
  EXPECT_TRUE(historyPngs().isEmpty()) << "nothing to keep, nothing written";
}

TEST_F(QuitOnSignal, WhatsNewHoldingTheLaunchDoesNotKeepItRunning) {
  auto &d = platform::UserDefaults::standard();
  d.remove("WhatsNewVersion");
  d.synchronize();
  start();
  ASSERT_FALSE(findWindow("What's New in Korvel", 20).isEmpty()) << "no What's New window";
  terminate();
}

TEST_F(QuitOnSignal, DuringAnUploadTheUploadStopsAndTheCaptureStaysOnThisComputer) {
  signedIn();
  // A noisy backdrop at the screen's own resolution makes a capture that no
  // encoder can shrink, larger than what the connection's buffers hold while
  // the service waits before it reads: the upload is still under way when
  // the signal comes.
  QImage noise(QGuiApplication::primaryScreen()->size(), QImage::Format_RGB32);
  auto *random = QRandomGenerator::global();
  for (int y = 0; y < noise.height(); ++y)
    for (int x = 0; x < noise.width(); ++x)
      noise.setPixel(x, y, random->generate() | 0xff000000u);
  Backdrop backdrop(noise);
  backdrop.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&backdrop));
  testing_support::Fault slow;
  slow.delayMs = 6000;
  server->clearRequests();
  server->injectFault("/fu", slow);
  start();
  waitUntilLaunched();
  const QString editor = captureAndAnnotate();
  ASSERT_FALSE(editor.isEmpty()) << "no editor opened";
  // File > Save Online (1-click), from the editor's menu bar.
  const QRect g = testing_support::xWindowGeometry(editor);
  xdotool({"mousemove", "--sync", QString::number(g.x() + 18), QString::number(g.y() + 10)});
  QStringList before;
  ASSERT_TRUE(waitUntil([&] { return visibleWindows(&before); }, 20000));
  xdotool({"click", "1"});
  // The menu is open: a window that was not there before the click shows
  // under the menu bar's first entry.
  const QPoint entry(g.x() + 18, g.y() + 10);
  ASSERT_TRUE(waitUntil(
      [&] {
        QStringList now;
        if (!visibleWindows(&now))
          return false;
        for (const QString &id : now) {
          if (before.contains(id))
            continue;
          const QRect w = testing_support::xWindowGeometry(id);
          if (w.left() <= entry.x() && entry.x() <= w.right() && w.top() > entry.y() &&
              w.top() < entry.y() + 100)
            return true;
        }
        return false;
      },
      20000))
      << "the File menu did not open";
  xdotool({"key", "Down", "Return"});
  ASSERT_FALSE(findWindow("Uploading to Korvel", 20).isEmpty()) << "no upload started";
  // The service has the upload's request (its held answer is taken once
  // the request begins): the upload is under way.
  ASSERT_TRUE(waitUntil(
      [] {
        return server->control("GET", "/__standin/faults").value("faults").toArray().isEmpty();
      },
      20000))
      << "the upload did not reach the service";

  terminate();
  // The capture the upload was sending stays in the history folder, once.
  const QStringList kept = historyPngs();
  EXPECT_EQ(kept.size(), 1) << kept.join(", ").toStdString();
  // The service saw the upload end before it was complete, and keeps nothing.
  ASSERT_TRUE(waitUntil(
      [] {
        for (const auto &r : server->requests())
          if (r.path == "/fu")
            return true;
        return false;
      },
      20000));
  for (const auto &r : server->requests()) {
    if (r.path == "/fu") {
      EXPECT_NE(r.status, 200) << "the service stored the upload";
    }
  }
  EXPECT_TRUE(QDir(server->dataDir() + "/blobs").isEmpty() ||
              !QDir(server->dataDir() + "/blobs").exists());
}

// An 8K capture of a noisy screen takes seconds to write as PNG, longer
// than the quit's usual deadline: the signal waits for it, and the capture
// is in the history folder, whole.
TEST_F(QuitOnSignal, ALargeCaptureBeingKeptIsWrittenWhole) {
  signedIn();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // A screen of 7680 x 4320 on a second X server of its own, its root
  // window painted with noise that no encoder can shrink.
  const QSize size(7680, 4320);
  {
    QFile ppm(dir.filePath("noise.ppm"));
    ASSERT_TRUE(ppm.open(QIODevice::WriteOnly));
    ppm.write(QStringLiteral("P6\n%1 %2\n255\n").arg(size.width()).arg(size.height()).toLatin1());
    QByteArray row(size.width() * 3, Qt::Uninitialized);
    auto *random = QRandomGenerator::global();
    for (int y = 0; y < size.height(); ++y) {
      random->fillRange(reinterpret_cast<quint32 *>(row.data()), row.size() / 4);
      ASSERT_EQ(ppm.write(row), row.size());
    }
  }
  QProcess xvfb;
  xvfb.setProgram("Xvfb");
  xvfb.setArguments({"-displayfd", "1", "-screen", "0",
                     QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height()), "-nolisten",
                     "tcp", "+extension", "XTEST"});
  xvfb.start();
  ASSERT_TRUE(xvfb.waitForStarted(5000));
  QByteArray number;
  ASSERT_TRUE(waitUntil(
      [&] {
        number += xvfb.readAllStandardOutput();
        return number.contains('\n');
      },
      20000))
      << "the large X server did not start";
  const testing_support::ScopedEnv display("DISPLAY", ":" + number.trimmed());
  const auto stopServer = qScopeGuard([&] {
    xvfb.terminate();
    xvfb.waitForFinished(5000);
  });
  // ImageMagick paints the root window (and exits with code 1 even then).
  QProcess paint;
  paint.start("display", {"-window", "root", dir.filePath("noise.ppm")});
  ASSERT_TRUE(paint.waitForFinished(180000)) << "the noise could not be put on the screen";

  start();
  waitUntilLaunched();
  xdotool({"key", "super+shift+l"});
  ASSERT_FALSE(findEditor(60).isEmpty()) << "no editor opened";
  QTest::qWait(800);
  ASSERT_TRUE(historyPngs().isEmpty());

  QElapsedTimer clock;
  clock.start();
  ::kill(pid_t(korvel.processId()), SIGTERM);
  ASSERT_TRUE(korvel.waitForFinished(60000)) << "korvel did not end on SIGTERM";
  RecordProperty("secondsToExit", QString::number(clock.elapsed() / 1000.0).toStdString());
  EXPECT_EQ(korvel.exitStatus(), QProcess::NormalExit);
  const QStringList kept = historyPngs();
  ASSERT_EQ(kept.size(), 1) << kept.join(", ").toStdString() << "; exit code " << korvel.exitCode()
                            << "\n"
                            << programLogs();
  QImageReader reader(QDir(ImageFiles::historyFolder()).filePath(kept[0]));
  EXPECT_EQ(reader.size(), size);
  const QImage image = reader.read();
  ASSERT_FALSE(image.isNull()) << "the kept capture is not a whole PNG: "
                               << reader.errorString().toStdString();
  EXPECT_EQ(image.size(), size);
  // Ended by the quit, not by its deadline.
  EXPECT_EQ(korvel.exitCode(), 0);
}

} // namespace
