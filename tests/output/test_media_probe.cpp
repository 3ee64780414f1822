// Probe and exact frames of the media engine, against movies made by the
// ffmpeg tool and frames decoded by it.
#include "MediaTestSupport.h"

#include "platform/media/MovieFrame.h"

#include <thread>

using namespace platform::media;
using namespace media_test;

class MediaProbe : public ::testing::Test {
protected:
  QString path(const QString &name) const { return dir.filePath(name); }
  QTemporaryDir dir;
};

TEST_F(MediaProbe, ReportsDurationSizeRotationRateAndAudio) {
  ASSERT_TRUE(makeMovie(path("plain.mp4"), 2, "320x180", "30000/1001", true));
  ASSERT_TRUE(makeMovie(path("silent.mp4"), 1, "160x90", "25", false));
  ASSERT_TRUE(turnClockwise(path("silent.mp4"), path("turned.mp4")));
  // The other way round: a display matrix of +90° turns counter-clockwise.
  ASSERT_TRUE(ffmpeg(
      {"-i", path("silent.mp4"), "-c", "copy", "-metadata:s:v:0", "rotate=90", path("ccw.mp4")}));
  // Pixel aspect ratios in the container: 2:1 widens the picture; 1:256
  // would leave a 160-pixel movie no width at all and is ignored.
  const auto withAspect = [this](const QString &sar, const QString &file) {
    return ffmpeg({"-f", "lavfi", "-i", "color=c=blue:size=160x90:rate=25:duration=1", "-vf",
                   "setsar=" + sar, "-c:v", "mpeg4", path(file)});
  };
  ASSERT_TRUE(withAspect("2/1", "wide.avi"));
  ASSERT_TRUE(withAspect("1/256", "sliver.avi"));
  const struct {
    QString file;
    QSize natural, display;
    int rotation;
    Rational rate;
    bool audio;
    double duration;
  } cases[] = {
      {"plain.mp4", {320, 180}, {320, 180}, 0, {30000, 1001}, true, 2.0},
      {"silent.mp4", {160, 90}, {160, 90}, 0, {25, 1}, false, 1.0},
      {"turned.mp4", {160, 90}, {90, 160}, 90, {25, 1}, false, 1.0},
      {"ccw.mp4", {160, 90}, {90, 160}, 270, {25, 1}, false, 1.0},
      {"wide.avi", {320, 90}, {320, 90}, 0, {25, 1}, false, 1.0},
      {"sliver.avi", {160, 90}, {160, 90}, 0, {25, 1}, false, 1.0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    const Result<MovieInfo> info = MediaEngine::probe(path(c.file));
    ASSERT_TRUE(info.ok()) << info.error().message.toStdString();
    EXPECT_TRUE(info->hasVideo);
    EXPECT_EQ(info->naturalSize, c.natural);
    EXPECT_EQ(info->displaySize(), c.display);
    EXPECT_EQ(info->rotation, c.rotation);
    EXPECT_EQ(info->frameRate, c.rate);
    EXPECT_EQ(info->hasAudio, c.audio);
    EXPECT_NEAR(info->duration, c.duration, 0.1);
    // A frame is a picture of the size shown.
    auto frames = MediaEngine::openFrames(path(c.file));
    ASSERT_TRUE(frames.ok()) << frames.error().message.toStdString();
    const Result<QImage> frame = frames.value()->frameAt(0.5);
    ASSERT_TRUE(frame.ok()) << frame.error().message.toStdString();
    EXPECT_EQ(frame->size(), c.display);
  }
}

TEST_F(MediaProbe, UnreadableAndVideolessFilesAreErrors) {
  ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "sine=duration=1", "-c:a", "aac", path("tone.m4a")}));
  QFile junk(path("junk.mp4"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write(QByteArray(4096, 'x'));
  junk.close();
  const Result<MovieInfo> missing = MediaEngine::probe(path("missing.mp4"));
  EXPECT_EQ(missing.error().code, MediaErrorCode::CannotOpen);
  EXPECT_EQ(MediaEngine::probe(path("junk.mp4")).error().code, MediaErrorCode::CannotOpen);
  const Result<MovieInfo> tone = MediaEngine::probe(path("tone.m4a"));
  ASSERT_TRUE(tone.ok());
  EXPECT_FALSE(tone->hasVideo);
  EXPECT_TRUE(tone->hasAudio);
  EXPECT_EQ(MediaEngine::openFrames(path("tone.m4a")).error().code, MediaErrorCode::NoVideo);
  QString why;
  EXPECT_TRUE(movieFrameAt(path("missing.mp4"), 0, &why).isNull());
  EXPECT_FALSE(why.isEmpty());
}

// One reader, many times, forward and back: each frame equals the frame
// ffmpeg decodes at that time (a 10 fps movie with a key frame every 2 s).
TEST_F(MediaProbe, FramesAtExactTimesWithOneReader) {
  ASSERT_TRUE(makeMovie(path("clip.mp4"), 6, "160x120", "10", false, {"-g", "20"}));
  Result<std::unique_ptr<FrameReader>> reader = MediaEngine::openFrames(path("clip.mp4"));
  ASSERT_TRUE(reader.ok()) << reader.error().message.toStdString();
  const double times[] = {0.0, 0.3, 0.35, 0.5, 2.7, 5.1, 1.2, 0.0, 4.95};
  for (double t : times) {
    SCOPED_TRACE(t);
    const Result<QImage> frame = reader.value()->frameAt(t);
    ASSERT_TRUE(frame.ok());
    // The frame shown at t is the one that started at the last tenth not after t.
    const double shown = std::floor(t * 10 + 1e-6) / 10;
    const QImage reference = ffmpegFrame(path("clip.mp4"), shown, path("ref.png"));
    ASSERT_FALSE(reference.isNull());
    EXPECT_LT(difference(frame.value(), reference), 3.0);
    const QImage neighbour = ffmpegFrame(path("clip.mp4"), shown + 0.1, path("next.png"));
    EXPECT_GT(difference(frame.value(), neighbour), 3.0);
  }
  // Past the end: the last frame.
  const Result<QImage> last = reader.value()->frameAt(60);
  ASSERT_TRUE(last.ok());
  EXPECT_LT(difference(last.value(), ffmpegFrame(path("clip.mp4"), 5.9, path("last.png"))), 3.0);
}

TEST_F(MediaProbe, FramesComeOutUpright) {
  // A red block in the stored top-left corner; turned 90° clockwise for display
  // it shows in the top-right corner.
  ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "color=c=blue:size=160x90:rate=10:duration=1", "-vf",
                      "drawbox=x=0:y=0:w=40:h=30:color=red:t=fill", "-c:v", "libx264", "-preset",
                      "ultrafast", "-pix_fmt", "yuv420p", path("stored.mp4")}));
  ASSERT_TRUE(turnClockwise(path("stored.mp4"), path("turned.mp4")));
  QString why;
  const QImage frame = movieFrameAt(path("turned.mp4"), 0.5, &why);
  ASSERT_FALSE(frame.isNull()) << why.toStdString();
  ASSERT_EQ(frame.size(), QSize(90, 160));
  EXPECT_TRUE(isRed(meanColor(frame, QRect(70, 5, 15, 30))));
  EXPECT_FALSE(isRed(meanColor(frame, QRect(5, 5, 15, 30))));
  EXPECT_LT(difference(frame, ffmpegFrame(path("turned.mp4"), 0.5, path("ref.png"))), 3.0);
  EXPECT_NEAR(movieDuration(path("turned.mp4")), 1.0, 0.1);
}

// Widths whose lines are not a whole number of the scaler's blocks: the
// converter writes past the last pixel of such a line. The frames of a
// dragged recording region have such widths; each frame, handed to another
// thread and dropped there as the video mode does, leaves the heap whole,
// and its last line holds the picture ffmpeg decodes.
TEST_F(MediaProbe, FramesOfAnyWidthStayInsideTheirImage) {
  const char *sizes[] = {"346x240", "202x100", "98x50", "634x358"};
  for (const char *size : sizes) {
    SCOPED_TRACE(size);
    const QString movie = path(QStringLiteral("clip-%1.mp4").arg(size));
    ASSERT_TRUE(makeMovie(movie, 2, size, "10", false));
    Result<std::unique_ptr<FrameReader>> reader = MediaEngine::openFrames(movie);
    ASSERT_TRUE(reader.ok()) << reader.error().message.toStdString();
    QImage kept;
    for (int i = 0; i < 20; ++i) {
      const Result<QImage> frame = reader.value()->frameAt(i / 10.0);
      ASSERT_TRUE(frame.ok());
      ASSERT_EQ(frame.value().size(), QSize(QString(size).section('x', 0, 0).toInt(),
                                            QString(size).section('x', 1, 1).toInt()));
      if (i == 5)
        kept = frame.value();
      std::thread([copy = frame.value()]() mutable { copy = QImage(); }).join();
    }
    const QImage reference = ffmpegFrame(movie, 0.5, path("ref.png"));
    const int last = kept.height() - 1;
    EXPECT_LT(difference(kept.copy(0, last - 7, kept.width(), 8),
                         reference.copy(0, last - 7, reference.width(), 8)),
              3.0);
  }
}
