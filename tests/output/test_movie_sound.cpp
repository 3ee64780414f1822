// The video player's sound: the decoder's PCM from any time on, the player
// driving a sound output (a fake one that plays in real time) through play,
// pause, seek and the end of the movie, the picture following what is
// heard, and the real thing on a private sound server's null sink.

#include "MediaTestSupport.h"

#include "output/video/MediaEnginePlayer.h"
#include "output/video/MovieSound.h"
#include "support/PrivateSoundServer.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cmath>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>

using namespace output::video;
using namespace media_test;
using platform::media::MediaEngine;
using platform::media::MediaError;
using platform::media::MediaErrorCode;
using platform::media::Result;
using platform::media::SoundFormat;
using platform::media::SoundOutput;

namespace {

constexpr double kMovieSeconds = 3.0;

// Movies shared by the tests of this file, made once.
struct Movies {
  QTemporaryDir dir;
  QString withSound, silent, lateSound;
  bool ok = false;
  Movies() {
    withSound = dir.filePath("sound.mov");
    silent = dir.filePath("silent.mov");
    lateSound = dir.filePath("late.mov");
    ok = makeMovie(withSound, kMovieSeconds, "160x90", "30", true) &&
         makeMovie(silent, kMovieSeconds, "160x90", "30", false) &&
         // The sound begins half a second after the picture.
         ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=30:duration=3", "-itsoffset",
                 "0.5", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2.5",
                 "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac",
                 lateSound});
  }
};

const Movies &movies() {
  static Movies m;
  return m;
}

// Root mean square of s16 samples.
double rms(const QByteArray &pcm, qsizetype from = 0, qsizetype to = -1) {
  const auto *s = reinterpret_cast<const qint16 *>(pcm.constData());
  const qsizetype n = pcm.size() / 2;
  to = to < 0 ? n : std::min(to, n);
  double sum = 0;
  for (qsizetype i = from; i < to; ++i)
    sum += double(s[i]) * s[i];
  return to > from ? std::sqrt(sum / double(to - from)) : 0;
}

// What a fake sound output saw, shared with the test.
struct SinkLog {
  std::atomic<int> openAttempts{0}, open{0}, flushes{0};
  std::atomic<qint64> frames{0};
  std::atomic<bool> refuse{false};
  std::atomic<qint64> latencyMs{0};
};

// A sound output that plays in real time: write() takes as long as the
// sound it is given, and the sound written is heard `latencyMs` later.
class FakeSink : public SoundOutput {
public:
  FakeSink(std::shared_ptr<SinkLog> log, SoundFormat format)
      : log_(std::move(log)), format_(format) {
    ++log_->open;
  }
  ~FakeSink() override { --log_->open; }
  std::optional<MediaError> write(const QByteArray &pcm) override {
    const qint64 frames = pcm.size() / format_.bytesPerFrame();
    std::this_thread::sleep_for(std::chrono::microseconds(frames * 1000000 / format_.sampleRate));
    log_->frames += frames;
    return std::nullopt;
  }
  qint64 latencyUs() override { return log_->latencyMs * 1000; }
  void flush() override { ++log_->flushes; }

private:
  std::shared_ptr<SinkLog> log_;
  SoundFormat format_;
};

MovieSound::OutputOpener fakeOutput(std::shared_ptr<SinkLog> log) {
  return [log](const SoundFormat &format) -> Result<std::unique_ptr<SoundOutput>> {
    ++log->openAttempts;
    if (log->refuse)
      return MediaError{MediaErrorCode::NoSoundOutput, "No sound server could be reached."};
    return std::unique_ptr<SoundOutput>(std::make_unique<FakeSink>(log, format));
  };
}

void pauseFor(int ms) {
  QTest::qWait(ms);
}

qint64 pictureMs(const MediaEnginePlayer &p) {
  return p.currentTime().value; // timescale 1000
}

// How far the picture is from the sound it followed, read once: the sound
// is read on either side of the picture, and the heard time the picture
// went by lies between the two. Nothing when no sound is heard, or when
// the sound moved on too far during the reading (the thread was held up)
// to tell which sound the picture followed.
std::optional<qint64> avGap(const MediaEnginePlayer &p) {
  const std::optional<qint64> before = p.sound()->heardMs();
  const qint64 picture = pictureMs(p);
  const std::optional<qint64> after = p.sound()->heardMs();
  if (!before || !after || *after < *before || *after - *before > 25)
    return std::nullopt;
  return std::max<qint64>({0, *before - picture, picture - *after});
}

struct AvGaps {
  qint64 worst = 0;
  int samples = 0;
};

// The largest gap between picture and sound over `samples` readings while
// playing, and until the picture went `pictureSpanMs` further; it stops
// early when the player stops (at the end of the movie).
AvGaps worstAvGap(const MediaEnginePlayer &p, int samples, qint64 pictureSpanMs = 0) {
  AvGaps g;
  const qint64 from = pictureMs(p);
  QElapsedTimer bound;
  bound.start();
  while (p.rate() != 0 && (g.samples < samples || pictureMs(p) - from < pictureSpanMs) &&
         bound.elapsed() < 20000) {
    QTest::qWait(7);
    if (auto gap = avGap(p)) {
      g.worst = std::max(g.worst, *gap);
      ++g.samples;
    }
  }
  return g;
}

} // namespace

TEST(MovieSoundSync, PictureClockCorrection) {
  const struct {
    qint64 picture;
    std::optional<qint64> heard;
    std::optional<qint64> jumpTo;
  } cases[] = {
      {500, std::nullopt, std::nullopt}, // nothing heard: the picture keeps its clock
      {500, 500, std::nullopt},
      {500, 520, std::nullopt}, // within the tolerance: no jitter
      {500, 480, std::nullopt},
      {500, 521, 521},
      {500, 350, 350}, // the sound is late: the picture waits for it
      {0, -80, -80},   // the first sound is not heard yet
  };
  for (const auto &c : cases)
    EXPECT_EQ(pictureClockCorrection(c.picture, c.heard), c.jumpTo)
        << c.picture << " " << c.heard.value_or(-1);
}

// The decoder's PCM starts where it is asked to, fills a late track's start
// with silence, and tells a movie without sound.
TEST(MovieSoundReader, StartsWhereAsked) {
  ASSERT_TRUE(movies().ok);
  const SoundFormat format{48000, 2};
  auto readAll = [&](platform::media::SoundReader &r) {
    QByteArray all;
    for (;;) {
      auto chunk = r.read(4800);
      EXPECT_TRUE(chunk.ok());
      if (!chunk.ok() || chunk->isEmpty())
        return all;
      all += chunk.value();
    }
  };
  auto reader = MediaEngine::openSound(movies().withSound, format);
  ASSERT_TRUE(reader.ok()) << reader.error().message.toStdString();
  const qint64 slack = 2048; // one AAC frame and the encoder's padding
  const QByteArray whole = readAll(*reader.value());
  EXPECT_NEAR(whole.size() / 4, 3 * 48000, slack);
  EXPECT_GT(rms(whole), 1000);
  reader.value()->seek(1.5);
  EXPECT_NEAR(readAll(*reader.value()).size() / 4, 1.5 * 48000, slack);
  reader.value()->seek(0.2); // backwards
  EXPECT_NEAR(readAll(*reader.value()).size() / 4, 2.8 * 48000, slack);

  auto late = MediaEngine::openSound(movies().lateSound, format);
  ASSERT_TRUE(late.ok()) << late.error().message.toStdString();
  const QByteArray lateAll = readAll(*late.value());
  EXPECT_NEAR(lateAll.size() / 4, 3 * 48000, slack);
  EXPECT_LT(rms(lateAll, 0, 2 * 48000 * 45 / 100), 50);               // silence up to 0.45 s
  EXPECT_GT(rms(lateAll, 2 * 48000 * 55 / 100, 2 * 48000 * 2), 1000); // the tone from 0.55 s

  auto none = MediaEngine::openSound(movies().silent, format);
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().code, MediaErrorCode::NoAudio);
}

// The player drives its sound through play, pause, seek and the end of
// the movie; a movie without sound, or no sound output, plays the picture.
TEST(MovieSoundPlayer, FollowsThePicture) {
  ASSERT_TRUE(movies().ok);
  struct Case {
    const char *name;
    bool sound = true;
    bool refuse = false;
    qint64 latencyMs = 0;
    std::function<void(MediaEnginePlayer &, SinkLog &)> run;
  };
  const Case cases[] = {
      {"plays from the picture's time, picture and sound together", true, false, 0,
       [](MediaEnginePlayer &p, SinkLog &log) {
         p.seek(MediaTime{1000, 1000});
         QElapsedTimer t;
         t.start();
         p.play();
         const AvGaps gaps = worstAvGap(p, 21);
         EXPECT_LE(gaps.worst, 40);
         EXPECT_GT(gaps.samples, 20);
         // What the output took, read on either side of the picture.
         const qint64 soundBefore = log.frames / 48;
         const qint64 played = pictureMs(p) - 1000;
         const qint64 soundAfter = log.frames / 48;
         const qint64 passed = t.elapsed();
         EXPECT_EQ(log.open, 1);
         // The picture went as far as the sound the output took, and no
         // further than the time that passed (a loaded machine may only
         // make both slower).
         EXPECT_GT(played, 0);
         EXPECT_GE(played, soundBefore - 120);
         EXPECT_LE(played, soundAfter + 120);
         EXPECT_LE(played, passed + 40);
       }},
      {"pause stops the sound at once and closes the stream", true, false, 0,
       [](MediaEnginePlayer &p, SinkLog &log) {
         p.play();
         pauseFor(400);
         p.pause();
         EXPECT_FALSE(p.sound()->heardMs());
         // The stream closes once a write under way ends; nothing follows.
         ASSERT_TRUE(testing_support::waitUntil([&] { return log.open == 0; }));
         const qint64 frames = log.frames;
         pauseFor(250);
         EXPECT_EQ(log.frames, frames);
         EXPECT_GE(log.flushes, 1);
         // Playing again goes on where the picture paused, no further than
         // the time that passed.
         const qint64 at = pictureMs(p);
         QElapsedTimer t;
         t.start();
         p.play();
         const AvGaps gaps = worstAvGap(p, 10);
         EXPECT_GE(gaps.samples, 10);
         EXPECT_LE(gaps.worst, 40);
         ASSERT_TRUE(p.sound()->heardMs());
         const qint64 heard = *p.sound()->heardMs();
         EXPECT_GE(heard, at - 40);
         EXPECT_LE(heard, at + t.elapsed() + 40);
       }},
      {"a seek while playing jumps the sound", true, false, 0,
       [](MediaEnginePlayer &p, SinkLog &log) {
         p.play();
         pauseFor(300);
         QElapsedTimer t;
         t.start();
         p.seek(MediaTime{2000, 1000});
         pauseFor(300);
         ASSERT_TRUE(testing_support::waitUntil([&] { return p.sound()->heardMs().has_value(); }));
         const qint64 heard = *p.sound()->heardMs();
         // From the new place on, no further than the time that passed.
         EXPECT_GE(heard, 2000 - 40);
         EXPECT_LE(heard, 2000 + t.elapsed() + 40);
         std::optional<qint64> gap;
         ASSERT_TRUE(testing_support::waitUntil([&] { return (gap = avGap(p)).has_value(); }));
         EXPECT_LE(*gap, 40);
         EXPECT_GE(log.flushes, 1);
         EXPECT_EQ(log.openAttempts, 1); // the stream is kept
       }},
      {"a seek while paused plays nothing", true, false, 0,
       [](MediaEnginePlayer &p, SinkLog &log) {
         p.seek(MediaTime{2000, 1000});
         pauseFor(200);
         EXPECT_EQ(log.openAttempts, 0);
         EXPECT_EQ(log.frames, 0);
         EXPECT_FALSE(p.sound()->heardMs());
       }},
      {"the end of the movie stops the sound", true, false, 0,
       [](MediaEnginePlayer &p, SinkLog &log) {
         p.seek(MediaTime{2400, 1000});
         p.play();
         ASSERT_TRUE(testing_support::waitUntil([&] { return p.reachedEnd(); }));
         EXPECT_FALSE(p.sound()->heardMs());
         EXPECT_TRUE(testing_support::waitUntil([&] { return log.open == 0; }));
         EXPECT_NEAR(double(log.frames) / 48.0, 600, 100); // up to the end, not past it
       }},
      {"the picture waits for a late sound", true, false, 150,
       [](MediaEnginePlayer &p, SinkLog &) {
         QElapsedTimer t;
         t.start();
         p.play();
         pauseFor(200); // the first sound is heard
         const AvGaps gaps = worstAvGap(p, 20);
         EXPECT_GE(gaps.samples, 20);
         EXPECT_LE(gaps.worst, 40);
         // Held back by the output's latency: behind the time that passed
         // by at least that much (a loaded machine may only hold it back
         // further).
         EXPECT_LE(pictureMs(p), t.elapsed() - 150 + 100);
       }},
      {"a movie without sound plays its picture", false, false, 0,
       [](MediaEnginePlayer &p, SinkLog &log) {
         EXPECT_EQ(p.sound(), nullptr);
         p.seek(MediaTime{2500, 1000});
         p.play();
         EXPECT_TRUE(testing_support::waitUntil([&] { return p.reachedEnd(); }));
         EXPECT_EQ(log.openAttempts, 0);
       }},
      {"no sound output: the picture plays on its own clock", true, true, 0,
       [](MediaEnginePlayer &p, SinkLog &log) {
         p.seek(MediaTime{2000, 1000});
         QElapsedTimer t;
         t.start();
         p.play();
         ASSERT_TRUE(testing_support::waitUntil([&] { return p.reachedEnd(); }));
         // Paced by its clock, not run to the end at once (a loaded machine
         // may only make it slower).
         EXPECT_GE(t.elapsed(), 850);
         EXPECT_TRUE(p.sound()->failed());
         EXPECT_FALSE(p.sound()->heardMs());
         EXPECT_EQ(log.openAttempts, 1);
         p.play(); // no new attempt, no message
         pauseFor(100);
         EXPECT_EQ(log.openAttempts, 1);
         p.pause();
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto log = std::make_shared<SinkLog>();
    log->refuse = c.refuse;
    log->latencyMs = c.latencyMs;
    MediaEnginePlayer player(nullptr, fakeOutput(log));
    QString error;
    ASSERT_TRUE(player.open(c.sound ? movies().withSound : movies().silent, &error))
        << error.toStdString();
    c.run(player, *log);
  }
}

// The real sound server: the tone reaches a private null sink, the picture
// keeps with what the server says is heard, and without a server the
// picture plays alone.
TEST(MovieSoundServer, PlaysOnANullSink) {
  ASSERT_TRUE(movies().ok);
  testing_support::PrivateSoundServer server;
  QString why;
  if (!server.start(&why))
    GTEST_SKIP() << "no private sound server: " << why.toStdString();
  QTemporaryDir dir;
  const QString recording = dir.filePath("monitor.raw");
  ASSERT_TRUE(server.startRecording(recording));

  MediaEnginePlayer player;
  QString error;
  ASSERT_TRUE(player.open(movies().withSound, &error)) << error.toStdString();
  QElapsedTimer t;
  t.start();
  player.play();
  const AvGaps gaps = worstAvGap(player, 21, 1500);
  const qint64 worst = gaps.worst;
  const int samples = gaps.samples;
  player.pause();
  const qint64 pictureShown = pictureMs(player), passed = t.elapsed();
  pauseFor(300);
  server.stopRecording();
  EXPECT_FALSE(player.sound()->failed());
  EXPECT_GT(samples, 20);
  EXPECT_LE(worst, 40);
  RecordProperty("worst_av_gap_ms", int(worst));

  QFile f(recording);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray pcm = f.readAll();
  // The tone: loud, 440 Hz (zero crossings of the left channel).
  const auto *s = reinterpret_cast<const qint16 *>(pcm.constData());
  const qsizetype frames = pcm.size() / 4;
  qsizetype first = -1, last = -1, crossings = 0;
  for (qsizetype i = 1; i < frames; ++i) {
    if (std::abs(s[2 * i]) > 500) {
      if (first < 0)
        first = i;
      last = i;
    }
    if (first >= 0 && (s[2 * i - 2] < 0) != (s[2 * i] < 0))
      ++crossings;
  }
  ASSERT_GE(first, 0) << "the null sink heard nothing";
  const double heardSeconds = double(last - first) / 48000.0;
  // The tone was heard, for no longer than the time that passed (a loaded
  // machine may only play less).
  EXPECT_GT(heardSeconds, 0.5);
  EXPECT_LE(heardSeconds, passed / 1000.0 + 0.25);
  // What the sink received against how far the picture went: the same
  // stretch of the movie, up to the server's own latency at either end.
  const qint64 sinkVsPicture = std::llabs(qint64(heardSeconds * 1000) - pictureShown);
  std::cerr << "worst A/V gap " << worst << " ms over " << samples << " samples; tone on the sink "
            << qint64(heardSeconds * 1000) << " ms, picture played " << pictureShown << " ms\n";
  EXPECT_LE(sinkVsPicture, 100);
  EXPECT_GT(rms(pcm, 2 * first, 2 * last), 1000);
  EXPECT_NEAR(crossings / 2.0 / heardSeconds, 440, 25);
}

TEST(MovieSoundServer, PictureWithoutAServer) {
  ASSERT_TRUE(movies().ok);
  QTemporaryDir dir;
  // The sound server the test found is back however the test ends.
  testing_support::ScopedEnv noServer("PULSE_SERVER",
                                      ("unix:" + dir.filePath("no-server")).toUtf8());
  MediaEnginePlayer player;
  QString error;
  ASSERT_TRUE(player.open(movies().withSound, &error)) << error.toStdString();
  player.seek(MediaTime{2000, 1000});
  player.play();
  EXPECT_TRUE(testing_support::waitUntil([&] { return player.reachedEnd(); }));
  EXPECT_TRUE(player.sound()->failed());
}
