// The capture engine on synthetic sources (lavfi test pattern and sine):
// movies with both tracks, paused time left out, inputs that fail to open,
// movie files that cannot be written, the sound level, the module loader.
#include "MovieProbe.h"
#include "recording/RecorderEngine.h"
#include "recording/engine/AudioSources.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

extern "C" recording::CaptureEngine *korvel_recorder_engine();

using recording::MediaInput;

namespace {

MediaInput pattern(int w = 320, int h = 240, int fps = 30) {
  return {"lavfi", QString("testsrc2=size=%1x%2:rate=%3,realtime").arg(w).arg(h).arg(fps), {}};
}
MediaInput sine() {
  return {"lavfi", "sine=frequency=440:sample_rate=48000,arealtime", {}};
}

void sleepMs(int ms) {
  QThread::msleep(ms);
}

class CaptureEngineTest : public ::testing::Test {
protected:
  void SetUp() override {
    session = korvel_recorder_engine()->createSession();
    session->setCallbacks({nullptr,
                           [this](const QString &path, const QString &error) {
                             finishedPath = path;
                             finishedError = error;
                             finished = true;
                           },
                           nullptr});
    ASSERT_TRUE(dir.isValid());
  }
  bool waitFinished() { // generous: a loaded machine encodes slowly
    for (int i = 0; i < 6000 && !finished; ++i)
      sleepMs(10);
    return finished;
  }
  QString path(const QString &name) const { return dir.filePath(name); }

  QTemporaryDir dir;
  std::unique_ptr<recording::CaptureSession> session;
  std::atomic<bool> finished{false};
  QString finishedPath, finishedError;
};

TEST_F(CaptureEngineTest, RecordsVideoAndSoundLeavingPausedTimeOut) {
  QString error;
  ASSERT_TRUE(session->setVideoInput(pattern(), &error)) << error.toStdString();
  ASSERT_TRUE(session->setAudioInput(sine(), &error)) << error.toStdString();
  session->startRunning();
  sleepMs(200);
  const QString out = path("movie.mov");
  // The time the recording ran as this test sees it: from before the start
  // to after the stop, less the pause (from after it began to before it
  // ended), so it holds all the engine may have recorded.
  QElapsedTimer recorded;
  recorded.start();
  ASSERT_TRUE(session->startRecording(out, {30, false}, &error)) << error.toStdString();
  sleepMs(1000);
  session->pauseRecording();
  const qint64 beforePause = recorded.nsecsElapsed();
  EXPECT_TRUE(session->isPaused());
  sleepMs(700);
  recorded.restart();
  session->resumeRecording();
  sleepMs(500);
  session->stopRecording();
  const double ran = (beforePause + recorded.nsecsElapsed()) / 1e9;
  ASSERT_TRUE(waitFinished());
  EXPECT_TRUE(finishedError.isEmpty()) << finishedError.toStdString();
  EXPECT_EQ(finishedPath, out);

  const MovieProbe p = probeMovie(out);
  ASSERT_TRUE(p.ok);
  EXPECT_TRUE(p.hasVideo);
  EXPECT_TRUE(p.hasAudio);
  EXPECT_EQ(p.videoCodec, "h264");
  EXPECT_EQ(p.audioCodec, "aac");
  EXPECT_EQ(p.width, 320);
  EXPECT_EQ(p.height, 240);
  // Both tracks are as long as the engine's own account of what it wrote,
  // and the 0.7 s pause is in neither: each is no longer than the recording
  // ran. (How much of that a loaded machine let the sources deliver is not
  // for this test to say.)
  const recording::RecordingStats stats = session->stats();
  expectMovieIsWhatWasWritten(p, stats, ran);
  EXPECT_NEAR(p.audioSeconds, stats.audioSeconds, 0.05);
  EXPECT_LE(p.audioSeconds, ran + 0.15);
  EXPECT_GT(p.videoDuration, 0.5);
  EXPECT_GT(p.audioSeconds, 0.5);
  EXPECT_GT(p.audioRms, 0.05);             // the sine, not silence
  EXPECT_GE(stats.firstFrameLatencyUs, 0); // a frame was taken
}

TEST_F(CaptureEngineTest, MutedSoundTrackIsWrittenSilent) {
  QString error;
  ASSERT_TRUE(session->setAudioInput(sine(), &error));
  session->startRunning();
  const QString out = path("muted.mov");
  ASSERT_TRUE(session->startRecording(out, {30, true}, &error)) << error.toStdString();
  sleepMs(400);
  session->stopRecording();
  ASSERT_TRUE(waitFinished());
  const MovieProbe p = probeMovie(out);
  EXPECT_TRUE(p.hasAudio);
  EXPECT_FALSE(p.hasVideo);
  EXPECT_GT(p.audioSeconds, 0.2);
  EXPECT_LT(p.audioRms, 1e-4);
}

TEST_F(CaptureEngineTest, InputThatFailsToOpenKeepsTheOldOne) {
  QString error;
  ASSERT_TRUE(session->setAudioInput(sine(), &error));
  ASSERT_TRUE(session->setVideoInput(pattern(), &error));
  session->startRunning();
  const struct {
    MediaInput input;
    bool video;
  } broken[] = {
      {{"lavfi", "nosuchsource=1", {}}, false},
      {{"nosuchformat", "x", {}}, false},
      {{"lavfi", "nosuchsource=1", {}}, true},
      {{"x11grab", ":9999", {}}, true},
  };
  for (const auto &b : broken) {
    error.clear();
    const bool ok =
        b.video ? session->setVideoInput(b.input, &error) : session->setAudioInput(b.input, &error);
    EXPECT_FALSE(ok) << b.input.url.toStdString();
    EXPECT_FALSE(error.isEmpty());
  }
  EXPECT_TRUE(session->hasAudioInput());
  EXPECT_EQ(session->videoSize(), QSize(320, 240));
  // The old inputs still deliver: the level is that of the sine.
  sleepMs(300);
  const recording::AudioLevel level = session->audioLevel();
  EXPECT_EQ(level.channels, 1);
  EXPECT_NEAR(level.averagePowerDb, -21.1, 1.5); // amplitude 1/8
}

TEST_F(CaptureEngineTest, MovieThatCannotBeOpenedIsReportedAndNothingRecords) {
  QString error;
  ASSERT_TRUE(session->setVideoInput(pattern(), &error));
  session->startRunning();
  const QString bad[] = {path("missing-folder/movie.mov"), path("movie.notaformat")};
  for (const QString &out : bad) {
    error.clear();
    EXPECT_FALSE(session->startRecording(out, {}, &error)) << out.toStdString();
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(session->isRecording());
  }
  // Nothing to record at all.
  auto empty = korvel_recorder_engine()->createSession();
  EXPECT_FALSE(empty->startRecording(path("nothing.mov"), {}, &error));
}

TEST_F(CaptureEngineTest, DiscardRemovesTheFileAndReportsNothing) {
  QString error;
  ASSERT_TRUE(session->setVideoInput(pattern(), &error));
  session->startRunning();
  const QString out = path("discarded.mov");
  ASSERT_TRUE(session->startRecording(out, {}, &error));
  sleepMs(300);
  session->discardRecording();
  EXPECT_FALSE(session->isRecording());
  EXPECT_FALSE(QFile::exists(out));
  sleepMs(100);
  EXPECT_FALSE(finished);
}

TEST(CaptureEngineModule, LoadsFromTheBuildAndSaysWhenMissing) {
  recording::setEngine(nullptr);
  QString error;
  recording::CaptureEngine *e = recording::engine(&error);
  ASSERT_NE(e, nullptr) << error.toStdString();
  EXPECT_NE(e->createSession(), nullptr);

  const struct {
    QString path;
    QString says;
  } broken[] = {
      {"/nonexistent/libkorvel_recorder.so", "is missing; looked in /nonexistent"},
      {testing_support::sourcePath("recording/CMakeLists.txt"), "could not be loaded"},
  };
  for (const auto &b : broken) {
    error.clear();
    EXPECT_EQ(recording::loadEngineModule({b.path}, &error), nullptr);
    EXPECT_TRUE(error.contains(b.says)) << error.toStdString();
  }
  qputenv("KORVEL_RECORDER_MODULE", "/elsewhere/libkorvel_recorder.so");
  EXPECT_EQ(recording::moduleSearchPaths(), QStringList{"/elsewhere/libkorvel_recorder.so"});
  qunsetenv("KORVEL_RECORDER_MODULE");
}

} // namespace

// ALSA lists plugins beside the cards; only cards (and the system's default)
// are offered as microphones. "null" would record silence faster than real
// time, so the movie's sound would run seconds past its picture.
TEST(CaptureEngineMicrophones, AlsaListsOnlySoundCardsAndTheDefault) {
  const struct {
    const char *name;
    bool microphone;
  } cases[] = {
      {"default", true},
      {"sysdefault", true},
      {"sysdefault:CARD=PCH", true},
      {"hw:CARD=PCH,DEV=0", true},
      {"plughw:CARD=Webcam,DEV=0", true},
      {"front:CARD=PCH,DEV=0", true},
      {"dsnoop:CARD=PCH,DEV=0", true},
      {"hw:1,0", true},
      {"null", false},
      {"lavrate", false},
      {"samplerate", false},
      {"speexrate", false},
      {"jack", false},
      {"oss", false},
      {"pulse", false},
      {"speex", false},
      {"upmix", false},
      {"vdownmix", false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(recording::ffmpeg::isAlsaMicrophone(QString::fromLatin1(c.name)), c.microphone)
        << c.name;
}
