// The screen recorder on a real X display: a region around a window that
// shows a known pattern is chosen with the mouse (xdotool), recorded with a
// pause, and the movie opens in the editor's video mode. The microphone is
// a PulseAudio null sink fed a sine by a private sound server (or the fake
// sine input when no server can run here).
#include "MovieProbe.h"
#include "RecorderHarness.h"
#include "editor/CanvasWindowController.h"
#include "platform/Folders.h"
#include "platform/Presenters.h"
#include "recording/CamRecordingWindow.h"
#include "recording/LiveSession.h"
#include "recording/RecordingWidgets.h"
#include "recording/ScreenRecordingWindowController.h"
#include "support/TestResponder.h"

#include "support/PatternWindow.h"
#include "support/PrivateSoundServer.h"
#include "support/TestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace recording;
using testing_support::PatternWindow;
using testing_support::waitUntil;

namespace {

void pause(int ms) {
  waitUntil([] { return false; }, ms);
}

bool nearColor(QRgb c, QColor want) {
  return std::abs(qRed(c) - want.red()) + std::abs(qGreen(c) - want.green()) +
             std::abs(qBlue(c) - want.blue()) <
         60;
}

bool showsQuadrants(const QImage &f) {
  if (f.isNull())
    return false;
  const int w = f.width(), h = f.height();
  return nearColor(f.pixel(w / 4, h / 4), QColor(220, 30, 30)) &&
         nearColor(f.pixel(3 * w / 4, h / 4), QColor(30, 200, 30)) &&
         nearColor(f.pixel(w / 4, 3 * h / 4), QColor(30, 30, 220)) &&
         nearColor(f.pixel(3 * w / 4, 3 * h / 4), QColor(240, 240, 240));
}

// The system's microphones (the private server's), or the fake sine.
class SystemMicrophones : public FakeDeviceCatalog {
public:
  bool pulse = false;
  QList<AudioInputInfo> microphones() override {
    return pulse ? SystemDeviceCatalog().microphones() : FakeDeviceCatalog::microphones();
  }
  AudioInputInfo defaultMicrophone() override {
    return pulse ? SystemDeviceCatalog().defaultMicrophone()
                 : FakeDeviceCatalog::defaultMicrophone();
  }
};

class ScreenRecorderX11 : public ::testing::Test {
protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
      GTEST_SKIP() << "needs an X display";
    QString why;
    devices.pulse = pulse.start(&why, {"module-sine sink=korvel_null frequency=440"});
    recording::DeviceCatalog::setCurrent(&devices);
    QString error;
    recorder = ScreenRecordingWindowController::create(&error);
    ASSERT_NE(recorder, nullptr) << error.toStdString();
    harness.app->setScreenRecordingWindow(recorder);
  }
  void TearDown() override {
    if (recorder && harness.app->getScreenRecordingWindowInstance() == recorder)
      harness.app->dismissScreenCaptureWindow();
    pause(100);
  }
  static int xdotool(const QStringList &args) { return QProcess::execute("xdotool", args); }
  // Shows the recorder's shades and waits until they are on the screen, so
  // the mouse meets them.
  void showShades() {
    recorder->showWindow();
    ASSERT_FALSE(recorder->shadeWindows().isEmpty());
    for (DrawMouseBoxView *shade : recorder->shadeWindows())
      ASSERT_TRUE(QTest::qWaitForWindowExposed(shade, 20000)) << "a shade did not show";
  }
  // Drags a region from a to b on the shade with the real mouse, each step
  // taken once this program has seen the one before.
  void dragRegion(const QPoint &a, const QPoint &b) {
    ASSERT_TRUE(testing_support::movePointer(a));
    xdotool({"mousedown", "1"});
    ASSERT_TRUE(waitUntil([] { return QGuiApplication::mouseButtons() == Qt::LeftButton; }))
        << "the press did not arrive";
    ASSERT_TRUE(testing_support::movePointer((a + b) / 2));
    pause(50);
    ASSERT_TRUE(testing_support::movePointer(b));
    pause(50);
    xdotool({"mouseup", "1"});
    ASSERT_TRUE(waitUntil([] { return QGuiApplication::mouseButtons() == Qt::NoButton; }))
        << "the release did not arrive";
    pause(50);
  }

  RecorderHarness harness;
  testing_support::PrivateSoundServer pulse;
  SystemMicrophones devices;
  QPointer<ScreenRecordingWindowController> recorder;
};

TEST_F(ScreenRecorderX11, RecordsARegionWithPauseAndOpensTheEditor) {
  const QRect region(200, 150, 320, 240);
  PatternWindow pattern(region);
  ASSERT_TRUE(waitUntil([&] { return pattern.painted; }));
  pause(200);
  ASSERT_NO_FATAL_FAILURE(showShades());
  ASSERT_EQ(recorder->shadeWindows().size(), QGuiApplication::screens().size());
  RecordingBar *bar = recorder->bar();
  EXPECT_FALSE(bar->isVisible());
  ASSERT_NO_FATAL_FAILURE(dragRegion(region.topLeft(), region.bottomRight() + QPoint(1, 1)));
  ASSERT_FALSE(recorder.isNull()) << "the drag dismissed the recorder";
  ASSERT_EQ(recorder->captureRect(), region);
  EXPECT_TRUE(recorder->shadeWindows().isEmpty());
  EXPECT_EQ(recorder->regionFrame().windows().size(), 4);
  ASSERT_TRUE(bar->isVisible());
  // The tooltips name the bindings the hotkeys really have.
  EXPECT_EQ(bar->startRecording->toolTip(), "Start Recording (Ctrl+Shift+R)");
  EXPECT_EQ(bar->pauseButton->toolTip(), "Pause Recording (Ctrl+Shift+P)");
  EXPECT_EQ(bar->stopButton->toolTip(), "Stop Recording (Ctrl+Shift+D)");
  // The default microphone is chosen and heard.
  ASSERT_FALSE(recorder->audioDevices().isEmpty());
  EXPECT_TRUE(recorder->hasRecordingDevice());
  EXPECT_TRUE(recorder->isAudioEnable());
  if (devices.pulse)
    EXPECT_EQ(recorder->selectedAudioDevice().id, "korvel_null.monitor");

  float loudest = 0;
  QTimer meterWatch;
  QObject::connect(&meterWatch, &QTimer::timeout,
                   [&] { loudest = std::max(loudest, bar->audioLevelMeter->value()); });
  meterWatch.start(50);

  // What the recorder says it wrote, read as the movie is handed on.
  RecordingStats written;
  QObject::connect(recorder->lifecycle(), &RecordingLifecycle::recordingFinished, recorder,
                   [&] { written = recorder->lifecycle()->capture().stats(); });
  // The time the recording ran, as this test sees it: from before the start
  // to after the stop, less the pause (from after it began to before it
  // ended), so it holds all the recorder may have recorded.
  QElapsedTimer span;
  span.start();
  recorder->startRecording();
  ASSERT_TRUE(recorder->isRecording()) << harness.host.errors.join(";").toStdString();
  EXPECT_EQ(bar->recordTimeLabel->text(), "00:00");
  EXPECT_FALSE(bar->stopButton->isEnabled());
  ASSERT_TRUE(waitUntil([&] { return bar->recordTimeLabel->text() == "00:02"; }, 20000));
  recorder->pauseRecording();
  qint64 recordedNs = span.nsecsElapsed();
  EXPECT_EQ(bar->pauseButton->text(), "Record");
  pause(1000);
  EXPECT_EQ(bar->recordTimeLabel->text(), "00:02"); // the pause is not counted
  span.restart();
  recorder->pauseRecording();
  EXPECT_EQ(bar->pauseButton->text(), "Pause");
  ASSERT_TRUE(waitUntil([&] { return bar->recordTimeLabel->text() == "00:03"; }, 20000));
  recorder->stopRecording();
  recordedNs += span.nsecsElapsed();
  const QString movie = recorder->outputPath();
  ASSERT_TRUE(waitUntil([&] { return !harness.host.movies.isEmpty(); }, 60000));
  meterWatch.stop();
  EXPECT_EQ(harness.host.movies.first(), movie);
  EXPECT_EQ(bar->recordTimeLabel->text(), "00:03");

  const MovieProbe p = probeMovie(movie);
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.width, 320);
  EXPECT_EQ(p.height, 240);
  // The movie is what the recorder wrote, without the second of pause.
  expectMovieIsWhatWasWritten(p, written, recordedNs / 1e9);
  EXPECT_GT(p.videoDuration, 2.5); // the clock above counted three seconds
  EXPECT_TRUE(p.hasAudio);
  EXPECT_GT(p.audioRms, 0.02);
  EXPECT_GT(loudest, 0.5); // the meter moved with the sine
  for (double t : {0.5, 1.5, 2.5})
    EXPECT_TRUE(showsQuadrants(movieFrameAt(movie, t))) << "at " << t << " s";

  // Handed on: the editor's video mode shows the movie; the recorder is gone.
  ASSERT_NE(harness.editor(), nullptr);
  EXPECT_TRUE(harness.editor()->isVideo());
  EXPECT_EQ(harness.app->iSelectedVideoUrl, QUrl::fromLocalFile(movie));
  EXPECT_TRUE(movie.startsWith(platform::Folders::privateTemp()));
  EXPECT_EQ(harness.app->getScreenRecordingWindowInstance(), nullptr);
  ASSERT_TRUE(waitUntil([&] { return recorder.isNull(); }, 20000));
  // Nothing was made on the desktop.
  EXPECT_TRUE(QDir(QDir::homePath() + "/Desktop")
                  .entryList(QDir::NoDotAndDotDot | QDir::AllEntries)
                  .isEmpty());
}

// The start hotkey while the shades wait for a region: the whole main
// display as it is live, without the shades' frozen, dimmed picture and
// without the bar.
TEST_F(ScreenRecorderX11, StartBeforeARegionRecordsTheLiveDisplayWithNothingOfTheRecorder) {
  QScreen *screen = QGuiApplication::primaryScreen();
  const QRect display = screen->geometry();
  PatternWindow pattern(display);
  ASSERT_TRUE(waitUntil([&] { return pattern.painted; }));
  pause(200);
  ASSERT_NO_FATAL_FAILURE(showShades());
  // The pointer over the shade dims it, as a user's pointer would.
  ASSERT_TRUE(testing_support::movePointer(display.center()));
  pause(300);
  ASSERT_FALSE(recorder.isNull()) << "the recorder went away before the start";
  recorder->startRecording(); // what the start hotkey sends
  EXPECT_TRUE(recorder->shadeWindows().isEmpty());
  EXPECT_FALSE(recorder->bar()->isVisible());
  ASSERT_TRUE(waitUntil([&] { return recorder->isRecording(); }, 20000))
      << harness.host.errors.join(";").toStdString();
  const double dpr = screen->devicePixelRatio();
  EXPECT_EQ(recorder->captureRect().size(), (QSizeF(display.size()) * dpr).toSize());
  EXPECT_FALSE(recorder->bar()->isVisible());
  // The movie's time written so far, as the recorder counts it.
  auto movieSeconds = [&] { return recorder->lifecycle()->capture().stats().videoSeconds; };
  // A second of movie before the turn (its frame at half a second is looked at).
  ASSERT_TRUE(waitUntil([&] { return movieSeconds() >= 1.0; }, 20000));
  // Paused, nothing records and the bar is there to resume or stop.
  recorder->pauseRecording();
  EXPECT_TRUE(recorder->bar()->isVisible());
  recorder->pauseRecording();
  EXPECT_FALSE(recorder->bar()->isVisible());
  pattern.turn();
  // A second of movie after the turn (its last frames are looked at).
  const double turnedAt = movieSeconds();
  ASSERT_TRUE(waitUntil([&] { return movieSeconds() >= turnedAt + 1.0; }, 20000));
  const QString movie = recorder->outputPath();
  recorder->stopRecording();
  ASSERT_TRUE(waitUntil([&] { return !harness.host.movies.isEmpty(); }, 60000));
  EXPECT_EQ(harness.host.movies.first(), movie);

  const MovieProbe p = probeMovie(movie);
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(QSize(p.width, p.height), (QSizeF(display.size()) * dpr).toSize());
  // The quadrants at full strength (not dimmed), and later turned round:
  // the recording follows the screen.
  EXPECT_TRUE(showsQuadrants(movieFrameAt(movie, 0.5))) << "before the turn";
  const QImage late = movieFrameAt(movie, p.videoDuration - 0.2);
  EXPECT_TRUE(showsQuadrants(late.mirrored(true, true))) << "after the turn";
}

TEST_F(ScreenRecorderX11, StartThatCannotRecordIsReportedAndTheStartButtonComesBack) {
  const struct {
    const char *name;
    std::function<void()> breakIt, mendIt;
  } cases[] = {
      {"private folder unusable", // a file where each private folder could be
       [] {
         const QString folder = platform::Folders::privateTemp();
         QDir().rename(folder, folder + ".away");
         QFile f(folder);
         f.open(QIODevice::WriteOnly);
         // A temporary folder whose private sub-folder is taken by a file.
         const QString tmp = qEnvironmentVariable("XDG_RUNTIME_DIR") + "/tmp-taken";
         QDir().mkpath(tmp);
         QFile taken(tmp + "/korvel-" + QString::number(::getuid()));
         taken.open(QIODevice::WriteOnly);
         qputenv("TMPDIR", QFile::encodeName(tmp));
         qputenv("XDG_CACHE_HOME", "/dev/null/cache");
       },
       [tmp = qgetenv("TMPDIR"), cache = qgetenv("XDG_CACHE_HOME")] {
         const QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR") + "/korvel";
         QFile::remove(folder);
         QDir().rename(folder + ".away", folder);
         tmp.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", tmp);
         cache.isNull() ? qunsetenv("XDG_CACHE_HOME") : qputenv("XDG_CACHE_HOME", cache);
       }},
      {"screen that cannot be opened", [] { qputenv("DISPLAY", ":9999"); },
       [d = qgetenv("DISPLAY")] { qputenv("DISPLAY", d); }},
  };
  recorder->showWindow();
  recorder->drawMouseBoxView_didSelectRect_andWindow(recorder->shadeWindows().first(),
                                                     QRectF(100, 100, 200, 100), nullptr);
  RecordingBar *bar = recorder->bar();
  for (const auto &c : cases) {
    harness.host.errors.clear();
    c.breakIt();
    recorder->startRecording();
    c.mendIt();
    EXPECT_FALSE(recorder->isRecording()) << c.name;
    ASSERT_EQ(harness.host.errors.size(), 1) << c.name;
    EXPECT_TRUE(harness.host.errors[0].startsWith("The recording could not start")) << c.name;
    EXPECT_FALSE(bar->startRecording->isHidden()) << c.name;
    EXPECT_TRUE(bar->pauseButton->isHidden()) << c.name;
    EXPECT_TRUE(bar->recordTimeLabel->isHidden()) << c.name;
  }
  // Once mended, the same bar records.
  recorder->startRecording();
  EXPECT_TRUE(recorder->isRecording());
}

TEST_F(ScreenRecorderX11, ClickWithoutDragOrEscapeDismissesTheRecorder) {
  ASSERT_NO_FATAL_FAILURE(showShades());
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  ASSERT_NO_FATAL_FAILURE(dragRegion(screen.center(), screen.center()));
  EXPECT_EQ(harness.app->getScreenRecordingWindowInstance(), nullptr);
  EXPECT_TRUE(waitUntil([&] { return recorder.isNull(); }, 20000));
}

TEST_F(ScreenRecorderX11, MicrophoneThatFailsKeepsTheOneInUse) {
  recorder->showWindow();
  recorder->drawMouseBoxView_didSelectRect_andWindow(recorder->shadeWindows().first(),
                                                     QRectF(100, 100, 200, 100), nullptr);
  const AudioInputInfo before = recorder->selectedAudioDevice();
  ASSERT_FALSE(before.input.isNull());
  EXPECT_FALSE(recorder->setSelectedAudioDevice(FakeDeviceCatalog::brokenMicrophone()));
  EXPECT_EQ(recorder->selectedAudioDevice(), before);
  EXPECT_TRUE(recorder->hasRecordingDevice());
  EXPECT_EQ(harness.host.errors.size(), 1);
}

TEST_F(ScreenRecorderX11, CloseWhileRecordingAsksAndCloseDiscards) {
  platform::Presenters::TestResponder responder;
  responder.answerAlert(0); // "Close"
  recorder->showWindow();
  recorder->drawMouseBoxView_didSelectRect_andWindow(recorder->shadeWindows().first(),
                                                     QRectF(100, 100, 200, 100), nullptr);
  recorder->startRecording();
  ASSERT_TRUE(recorder->isRecording());
  const QString movie = recorder->outputPath();
  recorder->bar()->close(); // the bar's close button
  ASSERT_EQ(responder.alerts().size(), 1);
  EXPECT_EQ(responder.alerts()[0].buttons, (QStringList{"Close", "Cancel"}));
  // Dismissal is deferred: the recorder outlives the call that closed it.
  EXPECT_FALSE(recorder.isNull());
  ASSERT_TRUE(waitUntil([&] { return recorder.isNull(); }, 20000));
  EXPECT_FALSE(QFile::exists(movie));
  EXPECT_TRUE(harness.host.movies.isEmpty());
  EXPECT_EQ(harness.editor(), nullptr);
}

// Pictures of the recorder's windows for a person to look at, written to
// $KORVEL_SCREENSHOTS when it is set.
TEST_F(ScreenRecorderX11, Screenshots) {
  const QString dir = qEnvironmentVariable("KORVEL_SCREENSHOTS");
  if (dir.isEmpty())
    GTEST_SKIP() << "KORVEL_SCREENSHOTS not set";
  PatternWindow pattern(QRect(600, 300, 480, 320));
  ASSERT_TRUE(waitUntil([&] { return pattern.painted; }));
  pause(200);
  recorder->showWindow();
  DrawMouseBoxView *shade = recorder->shadeWindows().first();
  QProcess::execute("xdotool", {"mousemove", "700", "400"});
  pause(200);
  shade->mouseDownAt(QPointF(650, 700));
  shade->mouseDraggedAt(QPointF(1010, 420));
  pause(200);
  QGuiApplication::primaryScreen()->grabWindow(0).save(dir + "/shade.png");
  shade->mouseUpAt(QPointF(1010, 420));
  pause(300);
  recorder->startRecording();
  pause(1300);
  QGuiApplication::primaryScreen()->grabWindow(0).save(dir + "/bar.png");
  recorder->bar()->grab().save(dir + "/bar-only.png");
  recorder->stopRecording();
  waitUntil([&] { return !harness.host.movies.isEmpty(); }, 60000);

  harness.app->DismissCanvasWindowController();
  auto *cam = CamRecordingWindow::create(nullptr);
  harness.app->setCamRecordingWindow(cam);
  cam->setVideoCaptureFromDevice(FakeDeviceCatalog::fakeCamera());
  cam->presetValueChange(1);
  cam->showWindow();
  cam->window()->move(100, 100);
  pause(800);
  QProcess::execute("xdotool", {"mousemove", "400", "300"});
  pause(500);
  QGuiApplication::primaryScreen()->grabWindow(0).save(dir + "/webcam.png");
  cam->createCaptureMenu()->popup(QPoint(300, 200));
  pause(300);
  QGuiApplication::primaryScreen()->grabWindow(0).save(dir + "/webcam-menu.png");
  cam->recordingMenu()->hide();
  harness.app->DismissWebCamController();
}

} // namespace
