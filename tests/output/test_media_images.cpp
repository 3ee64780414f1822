// Image lists to a slideshow movie and to an animated GIF, read back by the
// ffmpeg/ffprobe tools and ImageMagick.
#include "MediaTestSupport.h"

#include <QDir>
#include <QPainter>
#include <QRegularExpression>

#include <atomic>
#include <chrono>
#include <thread>

using namespace platform::media;
using namespace media_test;

namespace {

const QColor kColours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::magenta};

QImage solid(QSize size, const QColor &colour) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

// The index of the colour of kColours closest to the image's centre.
int colourIndex(const QImage &image) {
  const QColor c = meanColor(
      image, QRect(image.width() / 4, image.height() / 4, image.width() / 2, image.height() / 2));
  int best = -1, distance = INT_MAX;
  for (int i = 0; i < 5; ++i) {
    const int d = std::abs(c.red() - kColours[i].red()) +
                  std::abs(c.green() - kColours[i].green()) +
                  std::abs(c.blue() - kColours[i].blue());
    if (d < distance)
      best = i, distance = d;
  }
  return best;
}

// Every frame of a movie or GIF as decoded by ffmpeg, in order.
std::vector<QImage> decodedFrames(const QString &file, const QString &folder) {
  QDir().mkpath(folder);
  std::vector<QImage> frames;
  if (!ffmpeg({"-i", file, "-vsync", "passthrough", folder + "/%03d.png"}))
    return frames;
  for (const QString &name : QDir(folder).entryList({"*.png"}, QDir::Files, QDir::Name))
    frames.push_back(QImage(folder + "/" + name));
  return frames;
}

} // namespace

class ImageLists : public ::testing::Test {
protected:
  QString path(const QString &name) const { return dir.filePath(name); }
  QTemporaryDir dir;
  JobControl control;
};

// The sample table, decoded: presentation times, which picture each frame
// shows, and a movie that lasts the sum of the durations.
TEST_F(ImageLists, SlideshowFollowsTheSampleTable) {
  const struct {
    QList<double> durations;
    std::vector<double> times;
    std::vector<int> pictures;
    double duration;
  } cases[] = {
      {{3, 1, 4}, {0, 3, 4, 5, 6, 7}, {0, 1, 2, 2, 2, 2}, 8},
      {{2, 1}, {0, 1, 2}, {0, 0, 1}, 3},
      {{3, 3}, {0, 3, 4, 5}, {0, 1, 1, 1}, 6},
      {{1, 1, 1}, {0, 1, 2}, {0, 1, 2}, 3},
      {{5}, {0}, {0}, 5},
      {{2, 2, 1}, {0, 2, 3, 4}, {0, 1, 1, 2}, 5},
  };
  int n = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(n);
    std::vector<int> asked;
    std::atomic<int> inside = 0, overlapping = 0;
    ImagesToMovieRequest request;
    request.image = [&](int i) { // may run on a worker, never two at once
      overlapping += ++inside > 1;
      asked.push_back(i);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      --inside;
      return solid({64, 48}, kColours[i]);
    };
    request.durations = c.durations;
    request.size = QSizeF(64, 48);
    request.output = {dir.path(), QStringLiteral("slides%1").arg(n), "mp4"};
    const MediaResult made = MediaEngine::imagesToMovie(request, control);
    ASSERT_TRUE(made.ok()) << made.error().message.toStdString();
    // Pictures are asked for once each, in order, one at a time.
    EXPECT_EQ(overlapping, 0);
    std::vector<int> once(c.pictures);
    once.erase(std::unique(once.begin(), once.end()), once.end());
    EXPECT_EQ(asked, once);
    const std::vector<double> times = videoFrameTimes(made->path);
    EXPECT_EQ(times, c.times);
    const std::vector<QImage> frames = decodedFrames(made->path, path(QString("frames%1").arg(n)));
    ASSERT_EQ(frames.size(), c.pictures.size());
    for (size_t i = 0; i < frames.size(); ++i)
      EXPECT_EQ(colourIndex(frames[i]), c.pictures[i]) << "frame " << i;
    const QJsonObject format = probeJson(made->path).value("format").toObject();
    EXPECT_DOUBLE_EQ(format.value("duration").toString().toDouble(), c.duration);
    ++n;
  }
}

TEST_F(ImageLists, ContainerFromTheExtensionAndEvenSizes) {
  const struct {
    QString extension;
    QSizeF size;
    QString brand;
    QSize written;
  } cases[] = {{"mp4", {640.7, 480.2}, "isom", {640, 480}},
               {"mov", {641, 361}, "qt  ", {642, 362}}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.extension.toStdString());
    ImagesToMovieRequest request;
    // Pictures of another size are fitted inside, on the background.
    request.image = [](int) { return solid({100, 100}, Qt::red); };
    request.durations = {1, 1};
    request.size = c.size;
    request.background = Qt::blue;
    request.output = {dir.path(), "sized", c.extension};
    const MediaResult made = MediaEngine::imagesToMovie(request, control);
    ASSERT_TRUE(made.ok()) << made.error().message.toStdString();
    EXPECT_TRUE(made->path.endsWith("." + c.extension));
    const QJsonObject probe = probeJson(made->path);
    EXPECT_EQ(
        probe.value("format").toObject().value("tags").toObject().value("major_brand").toString(),
        c.brand);
    const QJsonObject video = streamOfType(probe, "video");
    EXPECT_EQ(video.value("codec_name").toString(), "h264");
    EXPECT_EQ(QSize(video.value("width").toInt(), video.value("height").toInt()), c.written);
    const QImage frame = decodedFrames(made->path, path("f" + c.extension)).at(0);
    EXPECT_TRUE(
        isRed(meanColor(frame, QRect(frame.width() / 2 - 20, 10, 40, frame.height() - 20))));
    EXPECT_EQ(meanColor(frame, QRect(5, 5, 40, 40)).blue() > 200, true); // the background
  }
}

class GifWriting : public ImageLists {
protected:
  static int netscapeLoopCount(const QString &gif) {
    QFile f(gif);
    if (!f.open(QIODevice::ReadOnly))
      return -1;
    const QByteArray bytes = f.readAll();
    const qsizetype at = bytes.indexOf("NETSCAPE2.0");
    if (at < 0 || at + 16 > bytes.size() || bytes[at + 11] != 3 || bytes[at + 12] != 1)
      return -1;
    return uchar(bytes[at + 13]) | uchar(bytes[at + 14]) << 8;
  }
  // ImageMagick's view of a GIF: per frame delay (cs), frame and page
  // geometry, and the loop count.
  struct Frame {
    int delay;
    QSize size;
    QSize page;
  };
  std::vector<Frame> identifyFrames(const QString &gif, int *iterations) {
    const QString text =
        QString::fromUtf8(runTool("identify", {"-format", "%T %w %h %W %H\n", gif}));
    std::vector<Frame> frames;
    for (const QString &line : text.split('\n', Qt::SkipEmptyParts)) {
      const QStringList v = line.split(' ');
      frames.push_back({v[0].toInt(), {v[1].toInt(), v[2].toInt()}, {v[3].toInt(), v[4].toInt()}});
    }
    const QString verbose = QString::fromUtf8(runTool("identify", {"-verbose", gif}));
    const QRegularExpressionMatch m = QRegularExpression("Iterations: (\\d+)").match(verbose);
    *iterations = m.hasMatch() ? m.captured(1).toInt() : -1;
    return frames;
  }
};

TEST_F(GifWriting, DelaysLoopCountAndFrameSizes) {
  for (int loop : {0, 2}) {
    SCOPED_TRACE(loop);
    GifRequest request;
    request.image = [](int i) { return solid({120, 80}, kColours[i]); };
    request.durations = {1, 2, 5};
    request.loopCount = loop;
    request.size = QSize(120, 80);
    request.output = {dir.path(), "three", "gif"};
    const MediaResult made = MediaEngine::writeGif(request, control);
    ASSERT_TRUE(made.ok()) << made.error().message.toStdString();
    int iterations = -1;
    const std::vector<Frame> frames = identifyFrames(made->path, &iterations);
    ASSERT_EQ(frames.size(), 3u);
    const int delays[] = {100, 200, 500};
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(frames[i].delay, delays[i]);
      EXPECT_EQ(frames[i].size, QSize(120, 80));
      EXPECT_EQ(frames[i].page, QSize(120, 80));
    }
    // The NETSCAPE2.0 block holds the loop count as given; ImageMagick counts
    // plays (the first one and the repeats), 0 being "for ever".
    EXPECT_EQ(netscapeLoopCount(made->path), loop);
    EXPECT_EQ(iterations, loop == 0 ? 0 : loop + 1);
  }
}

// Only what changed is written; the decoded animation still equals the
// pictures (a photo-like gradient and a screen-like one with a moving box).
TEST_F(GifWriting, PartialFramesDecodeToThePictures) {
  std::vector<QImage> pictures;
  for (int i = 0; i < 4; ++i) {
    QImage image(160, 120, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 160, 120);
    g.setColorAt(0, QColor(20, 60, 200));
    g.setColorAt(1, QColor(240, 200, 40));
    p.fillRect(image.rect(), g);
    p.fillRect(QRect(10 + 30 * i, 40, 30, 30), Qt::white);
    pictures.push_back(image);
  }
  GifRequest request;
  request.image = [&](int i) { return pictures[size_t(i)]; };
  request.durations = {1, 1, 1, 1};
  request.size = QSize(160, 120);
  request.output = {dir.path(), "moving", "gif"};
  const MediaResult made = MediaEngine::writeGif(request, control);
  ASSERT_TRUE(made.ok()) << made.error().message.toStdString();
  int iterations = -1;
  const std::vector<Frame> frames = identifyFrames(made->path, &iterations);
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[0].size, QSize(160, 120));
  EXPECT_LT(frames[1].size.width(), 80); // just the box's old and new place
  EXPECT_LE(frames[1].size.height(), 30);
  const std::vector<QImage> decoded = decodedFrames(made->path, path("gif"));
  ASSERT_EQ(decoded.size(), 4u);
  for (size_t i = 0; i < 4; ++i)
    EXPECT_LT(difference(decoded[i], pictures[i]), 4.0) << "frame " << i;
}

// A picture that drifts a little each frame: steps too small to see are not
// written again, but they add up, and once the animation has fallen behind
// by more than a few levels the pixels are written afresh — the shown
// colour never wanders far from the picture, however long the drift.
TEST_F(GifWriting, SlowDriftIsWrittenOnceItAddsUp) {
  const int count = 16;
  const auto grey = [](int i) { return QColor(60 + 3 * i, 90 + 3 * i, 120 + 3 * i); };
  GifRequest request;
  request.image = [&](int i) { return solid({64, 48}, grey(i)); };
  request.durations = QList<double>(count, 1.0);
  request.size = QSize(64, 48);
  request.output = {dir.path(), "drift", "gif"};
  const MediaResult made = MediaEngine::writeGif(request, control);
  ASSERT_TRUE(made.ok()) << made.error().message.toStdString();
  int iterations = -1;
  const std::vector<Frame> frames = identifyFrames(made->path, &iterations);
  ASSERT_EQ(frames.size(), size_t(count));
  int rewritten = 0;
  for (size_t i = 1; i < frames.size(); ++i)
    rewritten += frames[i].size == QSize(64, 48);
  EXPECT_GE(rewritten, 2);         // the drift is caught up with along the way
  EXPECT_LE(rewritten, count / 3); // but not every 3-level step is written
  const std::vector<QImage> decoded = decodedFrames(made->path, path("drift"));
  ASSERT_EQ(decoded.size(), size_t(count));
  for (int i = 0; i < count; ++i)
    EXPECT_LT(difference(decoded[size_t(i)], solid({64, 48}, grey(i))), 16.0) << "frame " << i;
}

TEST_F(GifWriting, UnwritableAndCancelledLeaveNothing) {
  GifRequest request;
  request.image = [](int i) { return solid({32, 32}, kColours[i % 5]); };
  request.durations = QList<double>(30, 1.0);
  request.size = QSize(32, 32);
  request.output = {"/proc/korvel/none", "x", "gif"};
  EXPECT_EQ(MediaEngine::writeGif(request, control).error().code, MediaErrorCode::Unwritable);
  request.output = {dir.path(), "cancelled", "gif"};
  JobControl cancelled;
  cancelled.cancel();
  EXPECT_EQ(MediaEngine::writeGif(request, cancelled).error().code, MediaErrorCode::Cancelled);
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}
