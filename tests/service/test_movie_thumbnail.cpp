// Thumbnails of movies: a real PNG of the right frame, in the private
// temporary folder, matching what the ffmpeg tool decodes.
#include "platform/Folders.h"
#include "service/upload/FileAttachmentWrapper.h"
#include "service/upload/MovieThumbnail.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Succeeds only if the tool starts, ends within 60 seconds and exits normally with code 0. A
// missing ffmpeg also gives false, because waitForFinished fails for a process that never started.
// The -y flag overwrites an existing output without a prompt, which would otherwise hold the
// process until the timeout.
bool runFfmpeg(const QStringList &args) {
  QProcess p;
  p.start("ffmpeg", QStringList{"-hide_banner", "-loglevel", "error", "-y"} + args);
  return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Mean absolute difference per channel, 0..255.
double difference(const QImage &a, const QImage &b) {
  // Both images become three bytes per pixel, so the inner loop covers width * 3 bytes and leaves
  // out the padding at the end of a scan line. The loops use the size of the first image, so the
  // second must be at least as large.
  const QImage x = a.convertToFormat(QImage::Format_RGB888);
  const QImage y = b.convertToFormat(QImage::Format_RGB888);
  double sum = 0;
  for (int row = 0; row < x.height(); ++row) {
    const uchar *p = x.constScanLine(row);
    const uchar *q = y.constScanLine(row);
    for (int i = 0; i < x.width() * 3; ++i)
      sum += std::abs(int(p[i]) - int(q[i]));
  }
  // The product is formed in double. An empty first image gives 0/0, a NaN, and both EXPECT_LT and
  // EXPECT_GT fail on that.
  return sum / (double(x.width()) * x.height() * 3);
}

class MovieThumbnailTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    movie = dir.filePath("clip.mp4");
    // One second at 10 frames per second gives ten frames, so 0.5 seconds is frame index 5. The
    // video is encoded lossily, and the comparisons below therefore allow a mean difference of up
    // to 3 rather than none.
    ASSERT_TRUE(runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=10", "-t", "1",
                           "-pix_fmt", "yuv420p", movie}));
  }
  // Uses EXPECT because ASSERT cannot be used in a function that returns a value; if ffmpeg fails,
  // the caller gets a null image. The seek text is part of the file name, so references for
  // different times do not overwrite each other.
  QImage reference(const QString &seek) {
    const QString out = dir.filePath("ref" + seek + ".png");
    EXPECT_TRUE(runFfmpeg({"-ss", seek, "-i", movie, "-frames:v", "1", out}));
    return QImage(out);
  }
  QTemporaryDir dir;
  QString movie;
};

TEST_F(MovieThumbnailTest, FirstFrameIsARealPngInThePrivateTempFolder) {
  const auto made = MovieThumbnail::writePng(movie);
  ASSERT_FALSE(made.path.isEmpty()) << made.error.toStdString();
  const QFileInfo info(made.path);
  EXPECT_EQ(info.absolutePath(), QDir(platform::Folders::privateTemp()).absolutePath());
  // Masks out the group and other bits; a result of 0 means that none of the four is set.
  EXPECT_EQ(info.permissions() &
                (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
            0);
  QFile file(made.path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  EXPECT_TRUE(bytes.startsWith("\x89PNG\r\n\x1a\n"));
  EXPECT_EQ(bytes, made.png);
  const QImage image = QImage::fromData(bytes, "PNG");
  ASSERT_EQ(image.size(), QSize(320, 240));
  const QImage first = reference("0");
  ASSERT_FALSE(first.isNull());
  EXPECT_LT(difference(image, first), 3.0);
  // testsrc moves from frame to frame: the first frame is not a later one.
  EXPECT_GT(difference(image, reference("0.5")), 3.0);
  // The thumbnail lies outside the fixture's temporary directory, so the test has to delete it
  // itself.
  QFile::remove(made.path);
}

TEST_F(MovieThumbnailTest, FrameAtATimeMatchesTheDecoderOfTheTool) {
  const auto made = MovieThumbnail::writePng(movie, 0.5);
  ASSERT_FALSE(made.path.isEmpty()) << made.error.toStdString();
  EXPECT_LT(difference(made.image, reference("0.5")), 3.0);
  QFile::remove(made.path);
}

TEST_F(MovieThumbnailTest, ThumbnailItemAndUnreadableMovie) {
  std::unique_ptr<FileAttachmentWrapper> item(MovieThumbnail::createThumbnailItem(movie, "4242"));
  ASSERT_TRUE(item);
  EXPECT_EQ(item->iFileName, "4242.png");
  EXPECT_TRUE(item->isVideoThumbUpload);
  EXPECT_EQ(item->iContentType, 0);
  EXPECT_EQ(item->partContentTypeLine(), "Content-Type: image/png");
  EXPECT_EQ(item->iFileSize, double(item->iFileData.size()));
  EXPECT_EQ(QImage::fromData(item->iFileData).size(), QSize(320, 240));
  EXPECT_TRUE(QFile::exists(item->iFileStoragePath));
  QFile::remove(item->iFileStoragePath);

  const QString notMovie = dir.filePath("notes.mp4");
  QFile f(notMovie);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("this is not a movie");
  f.close();
  // The listings before and after are compared by name, so a partly written thumbnail would show
  // up as an extra entry.
  const QStringList before = QDir(platform::Folders::privateTemp()).entryList(QDir::Files);
  QString error;
  EXPECT_EQ(MovieThumbnail::createThumbnailItem(notMovie, "1", 0, nullptr, &error), nullptr);
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(QDir(platform::Folders::privateTemp()).entryList(QDir::Files), before)
      << "nothing left behind";
}

} // namespace
