// The webcam window on the fake camera (lavfi testsrc2) and microphone
// (sine): presets, window size, movies, stills, failures and teardown.
#include "MovieProbe.h"
#include "RecorderHarness.h"
#include "editor/CanvasWindowController.h"
#include "platform/Folders.h"
#include "platform/Presenters.h"
#include "recording/CamRecordingWindow.h"
#include "recording/LiveSession.h"
#include "recording/RecordingSupport.h"
#include "support/TestResponder.h"

#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace recording;
using testing_support::waitUntil;

namespace {

class Webcam : public ::testing::Test {
protected:
  void SetUp() override {
    QString error;
    cam = CamRecordingWindow::create(&error);
    ASSERT_NE(cam, nullptr) << error.toStdString();
    view = cam->window();
  }
  void TearDown() override {
    if (cam && harness.app->getCamRecorderInstance() == cam)
      harness.app->DismissWebCamController();
    else if (cam)
      delete cam->window();
    waitUntil([] { return false; }, 50);
  }
  // Held by the application object, as the webcam commands leave it.
  void hold() { harness.app->setCamRecordingWindow(cam); }
  bool waitForFrame() {
    return waitUntil([&] { return !cam->view()->shownFrame().isNull(); });
  }

  RecorderHarness harness;
  QPointer<CamRecordingWindow> cam;
  QPointer<QWidget> view;
};

TEST_F(Webcam, OffersOnlyThePresetsTheCameraCanShow) {
  cam->setVideoCaptureFromDevice(FakeDeviceCatalog::fakeCamera());
  EXPECT_EQ(cam->availableSessionPresets(),
            (QStringList{"Default(Highest)", "640x480", "1280x720"}));
  ASSERT_TRUE(cam->presetValueChange(1));
  EXPECT_EQ(cam->sessionPreset(), "640x480");
  EXPECT_EQ(cam->session()->session().videoSize(), QSize(640, 480));
  // The menu: cameras, microphones, presets, with the ones in use ticked.
  QMenu *menu = cam->createCaptureMenu();
  QStringList ticked, titles;
  for (QAction *a : menu->actions()) {
    titles << a->text();
    if (a->isChecked())
      ticked << a->text();
  }
  EXPECT_EQ(ticked, (QStringList{"Fake Camera", "Fake Microphone", "640x480"}));
  EXPECT_TRUE(titles.contains("1280x720"));
  EXPECT_FALSE(titles.contains("320x240"));
}

TEST_F(Webcam, WindowTakesThePictureShape) {
  cam->changeWindowFrameForPicture(QSize(1920, 1080), QSizeF(1440, 900));
  EXPECT_EQ(cam->window()->size(), QSize(1284, 712));
  cam->changeWindowFrameForPicture(QSize(320, 240), QSizeF(1440, 900));
  EXPECT_EQ(cam->window()->size(), QSize(520, 372));
  cam->changeWindowFrameForPicture(QSize(0, 240), QSizeF(1440, 900)); // no picture: unchanged
  EXPECT_EQ(cam->window()->size(), QSize(520, 372));
}

TEST_F(Webcam, FailedDeviceChangeKeepsTheOldInput) {
  harness.devices.setCameras({FakeDeviceCatalog::fakeCamera(), FakeDeviceCatalog::brokenCamera()});
  harness.devices.setMicrophones(
      {FakeDeviceCatalog::sineMicrophone(), FakeDeviceCatalog::brokenMicrophone()});
  cam->setVideoCaptureFromDevice(FakeDeviceCatalog::fakeCamera());
  ASSERT_TRUE(waitForFrame());
  EXPECT_FALSE(cam->setSelectedVideoDevice(FakeDeviceCatalog::brokenCamera()));
  EXPECT_FALSE(cam->setSelectedAudioDevice(FakeDeviceCatalog::brokenMicrophone()));
  EXPECT_EQ(cam->selectedVideoDevice().id, "fake:testsrc2");
  EXPECT_EQ(cam->selectedAudioDevice().id, "fake:sine");
  EXPECT_EQ(harness.host.errors.size(), 2);
  EXPECT_TRUE(cam->session()->session().hasVideoInput());
  EXPECT_TRUE(cam->session()->session().hasAudioInput());
  // Unplugged: the camera in use disappears from the list and is let go.
  harness.devices.setCameras({});
  EXPECT_TRUE(cam->selectedVideoDevice().isNull());
  EXPECT_FALSE(cam->session()->session().hasVideoInput());
}

TEST_F(Webcam, MovieWithPauseOpensInTheEditorEvenSignedOut) {
  hold();
  cam->setVideoCaptureFromDevice(FakeDeviceCatalog::fakeCamera());
  ASSERT_TRUE(cam->presetValueChange(1)); // 640x480 keeps the test quick
  cam->showWindow();
  ASSERT_TRUE(waitForFrame());
  auto *timeLabel = cam->view()->recordTimeLabel;
  // What the recorder says it wrote, read as the movie is handed on.
  RecordingStats written;
  QObject::connect(cam->lifecycle(), &RecordingLifecycle::recordingFinished, cam,
                   [&] { written = cam->lifecycle()->capture().stats(); });
  // The time the recording ran, as this test sees it: from before the start
  // to after the stop, less the pause (from after it began to before it
  // ended), so it holds all the recorder may have recorded.
  QElapsedTimer span;
  span.start();
  cam->startRecording();
  ASSERT_TRUE(cam->isRecording()) << harness.host.errors.join(";").toStdString();
  EXPECT_EQ(timeLabel->text(), "00:00");
  EXPECT_FALSE(cam->view()->stopButton->isEnabled()); // not in the first second
  EXPECT_EQ(cam->buttonTitle(), "Stop");
  cam->startRecording(); // already recording: nothing
  ASSERT_TRUE(waitUntil([&] { return timeLabel->text() == "00:01"; }));
  EXPECT_TRUE(cam->view()->stopButton->isEnabled());
  cam->pauseRecording();
  qint64 recordedNs = span.nsecsElapsed();
  EXPECT_TRUE(cam->isPaused());
  waitUntil([] { return false; }, 1200);
  EXPECT_EQ(timeLabel->text(), "00:01"); // the clock stood still
  cam->startRecording();                 // starting while paused does nothing
  EXPECT_TRUE(cam->isPaused());
  span.restart();
  cam->pauseRecording();
  const QString path = cam->outputPath();
  EXPECT_TRUE(path.startsWith(platform::Folders::privateTemp()));
  EXPECT_TRUE(QFileInfo(path).fileName().endsWith(".mov"));
  waitUntil([] { return false; }, 300);
  cam->stopRecording();
  recordedNs += span.nsecsElapsed();
  ASSERT_TRUE(waitUntil([&] { return !harness.host.movies.isEmpty(); }, 60000));
  EXPECT_EQ(harness.host.movies.first(), path);
  const MovieProbe p = probeMovie(path);
  EXPECT_TRUE(p.hasVideo);
  EXPECT_TRUE(p.hasAudio);
  EXPECT_EQ(p.width, 640);
  // The movie is what the recorder wrote, without the 1.2 s of pause.
  expectMovieIsWhatWasWritten(p, written, recordedNs / 1e9);
  EXPECT_GT(p.videoDuration, 0.8); // the clock above counted a second
  // No session, yet the movie is open in the editor's video mode.
  ASSERT_NE(harness.editor(), nullptr);
  EXPECT_TRUE(harness.editor()->isVideo());
  EXPECT_EQ(harness.app->iSelectedVideoUrl, QUrl::fromLocalFile(path));
  EXPECT_EQ(harness.app->getCamRecorderInstance(), nullptr);
}

TEST_F(Webcam, CloseQuestionDiscardsOrKeepsTheRecording) {
  for (const int answer : {1, 0}) { // Cancel, then Close
    platform::Presenters::TestResponder responder;
    responder.answerAlert(answer);
    if (!cam) {
      cam = CamRecordingWindow::create(nullptr);
      view = cam->window();
    }
    hold();
    cam->setVideoCaptureFromDevice(FakeDeviceCatalog::fakeCamera());
    cam->presetValueChange(1);
    if (!cam->isRecording())
      cam->startRecording();
    ASSERT_TRUE(cam->isRecording());
    const QString path = cam->outputPath();
    view->close(); // the window's close button
    ASSERT_EQ(responder.alerts().size(), 1);
    EXPECT_EQ(responder.alerts()[0].message,
              "Do you want to close this recording? All the data will be lost.");
    waitUntil([] { return false; }, 100);
    if (answer == 1) {
      EXPECT_TRUE(cam->isPaused()); // Cancel: paused, window open
      EXPECT_FALSE(view.isNull());  // the window stays
      continue;
    }
    EXPECT_FALSE(QFile::exists(path)); // Close: nothing is kept
    ASSERT_TRUE(waitUntil([&] { return view.isNull(); }));
    EXPECT_TRUE(harness.host.movies.isEmpty());
  }
}

TEST_F(Webcam, StillDecodesToThePatternAndOpensInTheEditor) {
  hold();
  harness.session = "token-1";
  cam->setImageCaptureFromDevice(FakeDeviceCatalog::fakeCamera());
  cam->presetValueChange(1);
  cam->showWindow();
  EXPECT_EQ(view->windowTitle(), "Capture an Image");
  EXPECT_EQ(cam->view()->startRecording->text(), "Capture Image");
  EXPECT_FALSE(cam->session()->session().hasAudioInput());
  ASSERT_TRUE(waitForFrame());
  // Inside the hand-off the lock is free and the window still exists, even
  // though the editor's opener dismisses it at once.
  bool lockFree = false, windowAlive = false;
  harness.host.onStill = [&] {
    lockFree = cam->stillLock().tryLock();
    if (lockFree)
      cam->stillLock().unlock();
    harness.app->DismissWebCamController();
    windowAlive = !cam.isNull();
  };
  cam->startRecording();
  cam->startRecording(); // a second click before the frame: still one still
  ASSERT_TRUE(waitUntil([&] { return !harness.host.stills.isEmpty(); }));
  waitUntil([] { return false; }, 200);
  EXPECT_EQ(harness.host.stills.size(), 1);
  EXPECT_TRUE(lockFree);
  EXPECT_TRUE(windowAlive);
  EXPECT_TRUE(cam.isNull()); // freed afterwards
  const QString path = harness.host.stills.first();
  EXPECT_TRUE(path.startsWith(platform::Folders::privateTemp()));
  EXPECT_EQ(QFile::permissions(path) & (QFile::ReadOther | QFile::ReadGroup), 0);
  QImage still(path);
  ASSERT_FALSE(still.isNull());
  EXPECT_EQ(still.size(), QSize(640, 480));
  QString why;
  EXPECT_TRUE(showsTestPattern(still, &why)) << why.toStdString();
  ASSERT_NE(harness.editor(), nullptr);
  EXPECT_FALSE(harness.editor()->isVideo());
}

TEST_F(Webcam, ACameraThatCannotOpenLeavesNoStillButtonWaiting) {
  harness.devices.setCameras({FakeDeviceCatalog::brokenCamera(), FakeDeviceCatalog::fakeCamera()});
  cam->setImageCaptureFromDevice(FakeDeviceCatalog::brokenCamera());
  cam->showWindow();
  ASSERT_EQ(harness.host.errors.size(), 1); // the camera's failure is told
  EXPECT_FALSE(cam->view()->startRecording->isEnabled());
  cam->startRecording(); // the hotkey: told, and nothing waits for a frame
  EXPECT_EQ(harness.host.errors.size(), 2);
  waitUntil([] { return false; }, 300);
  EXPECT_TRUE(harness.host.stills.isEmpty());
  // Another camera from the menu makes the button work.
  ASSERT_TRUE(cam->setSelectedVideoDevice(FakeDeviceCatalog::fakeCamera()));
  EXPECT_TRUE(cam->view()->startRecording->isEnabled());
}

TEST_F(Webcam, RecordingLooksForACameraAndForAPhone) {
  CameraInfo phone = FakeDeviceCatalog::fakeCamera();
  phone.modelId = "iOS Device";
  phone.name = "Jo's Phone";
  const auto imageOf = [](QAbstractButton *b) {
    return b->icon()
        .pixmap(QSize(15, 15))
        .toImage()
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
  };
  const QImage pauseImage = recordingImage("pause", QSize(15, 15));
  const QImage recordImage = recordingImage("record", QSize(15, 15));
  ASSERT_FALSE(pauseImage.isNull());
  ASSERT_FALSE(recordImage.isNull());
  for (const CameraInfo &camera : {FakeDeviceCatalog::fakeCamera(), phone}) {
    SCOPED_TRACE(camera.name.toStdString());
    harness.devices.setCameras({camera});
    QString error;
    QPointer<CamRecordingWindow> w = CamRecordingWindow::create(&error);
    ASSERT_NE(w, nullptr) << error.toStdString();
    w->setVideoCaptureFromDevice(camera);
    w->presetValueChange(1);
    w->showWindow();
    CamWindowView *v = w->view();
    EXPECT_FALSE(v->audioLevelMeter->isHidden());
    w->startRecording();
    ASSERT_TRUE(w->isRecording()) << harness.host.errors.join(";").toStdString();
    // A phone or tablet hides the sound level while it records.
    EXPECT_EQ(v->audioLevelMeter->isHidden(), camera.isPhone());
    EXPECT_EQ(imageOf(v->pauseButton), pauseImage);
    w->pauseRecording();
    EXPECT_EQ(imageOf(v->pauseButton), recordImage);
    EXPECT_EQ(v->pauseButton->text(), "Record");
    w->pauseRecording();
    EXPECT_EQ(imageOf(v->pauseButton), pauseImage);
    EXPECT_EQ(v->pauseButton->text(), "Pause");
    delete w->window(); // not held: discarded with the window
    EXPECT_TRUE(w.isNull());
  }
}

TEST_F(Webcam, MovieThatCannotStartBringsTheStartButtonBack) {
  cam->setVideoCaptureFromDevice(FakeDeviceCatalog::fakeCamera());
  // A session with nothing to record fails to start.
  cam->setSelectedVideoDevice(CameraInfo());
  cam->setSelectedAudioDevice(AudioInputInfo());
  cam->startRecording();
  EXPECT_FALSE(cam->isRecording());
  ASSERT_EQ(harness.host.errors.size(), 1);
  EXPECT_TRUE(harness.host.errors[0].startsWith("The recording could not start"));
  EXPECT_FALSE(cam->view()->startRecording->isHidden());
  EXPECT_TRUE(cam->view()->stopButton->isHidden());
  EXPECT_EQ(cam->buttonTitle(), "Record");
}

} // namespace
