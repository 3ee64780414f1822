// The media engine's decisions that need no codec: the slideshow schedule,
// presets and routes from file sizes (stat on sparse files), output names,
// jobs with progress and cancel from another thread.
#include "MediaTestSupport.h"

#include "platform/Folders.h"
#include "platform/media/MediaBackend.h"

#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <thread>

using namespace platform::media;

namespace {

// One row of the table: the input durations in seconds, then what the schedule must hold. A sample
// is {image index, second it appears at}, and skipped lists the indices of images that get no
// sample.
struct ScheduleCase {
  QList<double> durations;
  std::vector<MovieSample> samples;
  qint64 total;
  std::vector<int> skipped;
};

} // namespace

// Each duration is cut to whole seconds, with a negative one counted as 0, and a shown image
// starts at the sum of those before it. {3, 1, 4} starts its images at seconds 0, 3 and 4 and
// totals 8; {2.9, 1.5} totals 2 + 1 = 3, not 4. The total can reach past the last sample: {5} has
// one sample at 0 but lasts 5.
TEST(SlideshowSchedule, FollowsTheSampleTable) {
  const std::vector<ScheduleCase> cases = {
      {{3, 1, 4}, {{0, 0}, {1, 3}, {2, 4}, {2, 5}, {2, 6}, {2, 7}}, 8, {}},
      {{2, 1}, {{0, 0}, {0, 1}, {1, 2}}, 3, {}},
      {{3, 3}, {{0, 0}, {1, 3}, {1, 4}, {1, 5}}, 6, {}},
      {{1, 1, 1}, {{0, 0}, {1, 1}, {2, 2}}, 3, {}},
      {{5}, {{0, 0}}, 5, {}},
      {{2, 2, 1}, {{0, 0}, {1, 2}, {1, 3}, {2, 4}}, 5, {}},
      // Fractions count by their whole part.
      {{2.9, 1.5}, {{0, 0}, {0, 1}, {1, 2}}, 3, {}},
      // A last image of 0 s is not shown; the extra second of the one before counts.
      {{3, 0}, {{0, 0}, {0, 2}}, 3, {1}},
      // An image of 0 s gives way to the next one at the same second.
      {{0, 3}, {{1, 0}, {1, 1}, {1, 2}}, 3, {0}},
      // Nothing lasts a second: nothing to write.
      {{0.5, 0.2}, {}, 0, {0, 1}},
      {{-4, 2}, {{1, 0}, {1, 1}}, 2, {0}},
  };
  for (const ScheduleCase &c : cases) {
    SCOPED_TRACE(
        ::testing::PrintToString(std::vector<double>(c.durations.begin(), c.durations.end())));
    const MovieSchedule s = slideshowSchedule(c.durations);
    EXPECT_EQ(s.samples, c.samples);
    EXPECT_EQ(s.total, c.total);
    EXPECT_EQ(s.skipped, c.skipped);
  }
}

// The second image is cut to one day, 86400 s. As the last image it gets a sample for each of its
// seconds, so without the bound the sample list itself would grow with the duration: here it is 1
// + 86400 entries.
TEST(SlideshowSchedule, AHugeDurationIsBounded) {
  const MovieSchedule s = slideshowSchedule({1, 1e15});
  EXPECT_EQ(s.total, 1 + 24 * 3600);
  EXPECT_EQ(s.samples.size(), size_t(1 + 24 * 3600));
}

// Fixture for rules that look at a file's size alone. Each file is named after its byte count, so
// different sizes never share a path, and the temporary folder goes away with the fixture.
class SizeRules : public ::testing::Test {
protected:
  QString sparse(qint64 bytes) {
    const QString path = dir.filePath(QString::number(bytes) + ".mov");
    // EXPECT, not ASSERT: a fatal assertion returns without a value, which a function returning
    // QString cannot do.
    EXPECT_TRUE(media_test::makeSparse(path, bytes));
    return path;
  }
  QTemporaryDir dir;
};

// Each limit is tested one byte below and exactly on it, and the limit itself already belongs to
// the lower quality: 52428799 is still HighestQuality, 52428800 is MediumQuality.
TEST_F(SizeRules, PresetComesFromTheSizeOnDisk) {
  const struct {
    qint64 bytes;
    VideoPreset preset;
  } cases[] = {{0, VideoPreset::HighestQuality},
               {52428799, VideoPreset::HighestQuality},
               {52428800, VideoPreset::MediumQuality},
               {209715199, VideoPreset::MediumQuality},
               {209715200, VideoPreset::LowQuality}};
  // Taken before the loop, so creating the files counts too. Their sizes add up to about 500 MiB,
  // so reading even one of the larger ones would break the 1 MiB bound below.
  const qint64 before = media_test::bytesReadByProcess();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(videoPresetForFile(sparse(c.bytes)), c.preset);
  }
  // Sparse files of hundreds of megabytes were judged without reading them.
  EXPECT_LT(media_test::bytesReadByProcess() - before, 1 << 20);
  // A file that cannot be found is judged like an empty one, not reported as an error.
  EXPECT_EQ(videoPresetForFile(dir.filePath("missing.mov")), VideoPreset::HighestQuality);
}

// The two sizes differ by one byte, so a size rounded to larger units before the comparison would
// fail here.
TEST_F(SizeRules, ExplicitRouteFromTheSizeOnDisk) {
  const qint64 before = media_test::bytesReadByProcess();
  EXPECT_EQ(exportRouteForFile(sparse(1932735284)), ExportRoute::Standard);
  EXPECT_EQ(exportRouteForFile(sparse(1932735285)), ExportRoute::ExplicitSettings);
  EXPECT_LT(media_test::bytesReadByProcess() - before, 1 << 20);
  EXPECT_EQ(exportRouteForFile(dir.filePath("missing.mov")), ExportRoute::Standard);
}

// The smaller of the two scales wins: for 1920x1080 in 1024x768 the width gives 0.533 and the
// height 0.711, hence 1024x576. In the second case 1080 * 360 / 1920 = 202.5 is cut to 202. A zero
// side gives the invalid QSize(), with no division by it.
TEST(FitInside, KeepsTheAspect) {
  EXPECT_EQ(fitInside({1920, 1080}, {1024, 768}), QSize(1024, 576));
  EXPECT_EQ(fitInside({1080, 1920}, {640, 360}), QSize(202, 360));
  EXPECT_EQ(fitInside({0, 10}, {640, 360}), QSize());
}

// A backend that writes a marker into the file it is given, or fails.
class RecordingBackend : public MediaBackend {
public:
  Result<MovieInfo> probe(const QString &) override { return MovieInfo{}; }
  Result<std::unique_ptr<FrameReader>> openFrames(const QString &) override {
    return MediaError{MediaErrorCode::CannotOpen, "none"};
  }
  Result<std::unique_ptr<SoundReader>> openSound(const QString &, SoundFormat) override {
    return MediaError{MediaErrorCode::NoAudio, "none"};
  }
  Result<std::unique_ptr<SoundOutput>> openSoundOutput(SoundFormat, const QString &) override {
    return MediaError{MediaErrorCode::NoSoundOutput, "none"};
  }
  std::optional<MediaError> transcode(const TranscodeSpec &, JobControl &) override {
    return MediaError{MediaErrorCode::Codec, "none"};
  }
  // Keeps the spec for the test to inspect and asks for no picture, so a request whose images are
  // null still succeeds.
  std::optional<MediaError> encodeImages(const ImageMovieSpec &spec, JobControl &) override {
    lastSpec = spec;
    return write(spec.output);
  }
  std::optional<MediaError> encodeGif(const GifSpec &spec, JobControl &control) override {
    for (size_t i = 0; i < spec.delays.size(); ++i) {
      // The hold comes before the cancel check, so a cancel made while the job is held is seen as
      // soon as the hold is lifted, before this step reports progress.
      while (holdOpen.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      if (control.isCancelled())
        return MediaError{MediaErrorCode::Cancelled, "Cancelled."};
      // Divided by one more than the frame count, so the fake never reports 1.0 itself: 50 frames
      // end at 50/51.
      control.setProgress(double(i + 1) / double(spec.delays.size() + 1));
    }
    lastDelays = spec.delays;
    return write(spec.output);
  }
  std::optional<MediaError> write(const QString &path) {
    // Recorded before the failure branch, so a test can look for leftovers at the path of a
    // refused write too.
    writtenTo = path;
    if (fail)
      return MediaError{MediaErrorCode::Codec, "refused"};
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
      return MediaError{MediaErrorCode::Unwritable, "cannot"};
    f.write(marker);
    return std::nullopt;
  }
  QByteArray marker = "new";
  bool fail = false;
  // Atomic because the test thread clears it while the job's thread polls it.
  std::atomic<bool> holdOpen{false};
  QString writtenTo;
  ImageMovieSpec lastSpec;
  std::vector<int> lastDelays;
};

class OutputFiles : public ::testing::Test {
protected:
  void SetUp() override { MediaEngine::setBackendForTesting(&backend); }
  // Runs before the fixture's members are destroyed, so the engine is not left pointing at a dead
  // backend.
  void TearDown() override { MediaEngine::setBackendForTesting(nullptr); }
  GifRequest gif(const OutputTarget &target) {
    GifRequest r;
    r.image = [](int) { return QImage(4, 4, QImage::Format_RGB32); };
    r.durations = {1, 2};
    r.size = QSize(4, 4);
    r.output = target;
    return r;
  }
  // A file that cannot be opened reads as empty, so comparing with "old" or "new" also proves that
  // it exists.
  static QByteArray contents(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  RecordingBackend backend;
  QTemporaryDir dir;
  JobControl control;
};

TEST_F(OutputFiles, SameBaseNameNeverReplacesAnEarlierFile) {
  QFile old(dir.filePath("clip.gif"));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old");
  old.close();
  const OutputTarget target{dir.path(), "clip", "gif"};
  const MediaResult first = MediaEngine::writeGif(gif(target), control);
  const MediaResult second = MediaEngine::writeGif(gif(target), control);
  ASSERT_TRUE(first.ok()) << first.error().message.toStdString();
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(first->path, dir.filePath("clip-2.gif"));
  EXPECT_EQ(second->path, dir.filePath("clip-3.gif"));
  EXPECT_EQ(contents(dir.filePath("clip.gif")), "old");
  EXPECT_EQ(contents(first->path), "new");
}

TEST_F(OutputFiles, ConfirmedReplaceSwapsOnlyACompleteFile) {
  QFile old(dir.filePath("saved.gif"));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old");
  old.close();
  // The fake now refuses before it opens its output, so any harm to the old file would come from
  // the engine's own handling.
  backend.fail = true;
  const MediaResult failed =
      MediaEngine::writeGif(gif(OutputTarget::fromPath(dir.filePath("saved.gif"), true)), control);
  EXPECT_FALSE(failed.ok());
  EXPECT_EQ(contents(dir.filePath("saved.gif")), "old"); // the old file survives a failure
  backend.fail = false;
  const MediaResult done =
      MediaEngine::writeGif(gif(OutputTarget::fromPath(dir.filePath("saved.gif"), true)), control);
  ASSERT_TRUE(done.ok());
  EXPECT_EQ(done->path, dir.filePath("saved.gif"));
  EXPECT_EQ(contents(done->path), "new");
  // Hidden files are listed as well, so a leftover working file with a leading dot would show up.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"saved.gif"});
}

TEST_F(OutputFiles, DefaultsToAPrivateTemporaryFileAndCleansUpFailures) {
  const MediaResult made = MediaEngine::writeGif(gif({}), control);
  ASSERT_TRUE(made.ok());
  const QFileInfo info(made->path);
  EXPECT_EQ(info.absolutePath(), QDir(platform::Folders::privateTemp()).absolutePath());
  EXPECT_EQ(info.fileName(), "Korvel.gif");
  // The fake sets no permissions of its own; under an ordinary umask the missing read bits have to
  // come from the engine.
  EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
  backend.fail = true;
  const MediaResult failed = MediaEngine::writeGif(gif({}), control);
  EXPECT_EQ(failed.error().code, MediaErrorCode::Codec);
  EXPECT_FALSE(QFile::exists(backend.writtenTo)); // the reserved name is released
}

TEST_F(OutputFiles, BadDestinationsAreRefusedBeforeAnyWork) {
  // A regular file used as a folder in the path: nothing can be created below it, even by a user
  // whom permission bits would not stop.
  QFile plain(dir.filePath("plain"));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  const struct {
    OutputTarget target;
    MediaErrorCode code;
  } cases[] = {
      {{dir.filePath("plain/sub"), "x", "gif"}, MediaErrorCode::Unwritable},
      {{dir.path(), "../escape", "gif"}, MediaErrorCode::InvalidRequest},
      {{dir.path(), "..", "gif"}, MediaErrorCode::InvalidRequest},
  };
  for (const auto &c : cases) {
    // Cleared for each case, so an empty path afterwards means that this request never reached the
    // fake's write().
    backend.writtenTo.clear();
    const MediaResult r = MediaEngine::writeGif(gif(c.target), control);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().code, c.code);
    EXPECT_TRUE(backend.writtenTo.isEmpty());
  }
}

TEST_F(OutputFiles, RequestsAreCheckedAndConverted) {
  GifRequest r = gif({dir.path(), "d", "gif"});
  r.durations = {1, 2, 5, 0.014};
  ASSERT_TRUE(MediaEngine::writeGif(r, control).ok());
  // Delays are whole hundredths of a second: 0.014 s is 1.4, stored as 1.
  EXPECT_EQ(backend.lastDelays, (std::vector<int>{100, 200, 500, 1}));
  r.durations.clear();
  EXPECT_EQ(MediaEngine::writeGif(r, control).error().code, MediaErrorCode::InvalidRequest);

  ImagesToMovieRequest m;
  m.image = [](int) { return QImage(); };
  m.durations = {3, 1, 4};
  m.size = QSizeF(640.7, 481.2);
  m.output = {dir.path(), "slides", "mp4"};
  ASSERT_TRUE(MediaEngine::imagesToMovie(m, control).ok());
  // Fractions of a pixel are cut: 640.7 x 481.2 gives a 640x481 picture, inside a frame whose odd
  // height grows to 482.
  EXPECT_EQ(backend.lastSpec.pictureSize, QSize(640, 481));
  EXPECT_EQ(backend.lastSpec.size, QSize(640, 482)); // padded to even
  EXPECT_TRUE(backend.lastSpec.mp4);
  m.output.extension = "mov";
  ASSERT_TRUE(MediaEngine::imagesToMovie(m, control).ok());
  EXPECT_FALSE(backend.lastSpec.mp4);
  // Half a second has a whole part of 0, so the schedule is empty and the request is refused. The
  // width of 0.5 below is cut to 0 in the same way.
  m.durations = {0.5};
  EXPECT_EQ(MediaEngine::imagesToMovie(m, control).error().code, MediaErrorCode::InvalidRequest);
  m.durations = {1};
  m.size = QSizeF(0.5, 10);
  EXPECT_EQ(MediaEngine::imagesToMovie(m, control).error().code, MediaErrorCode::InvalidRequest);
}

TEST_F(OutputFiles, JobReportsProgressAndCancelsFromAnotherThread) {
  backend.holdOpen = true;
  std::atomic<int> progressCalls{0};
  std::atomic<bool> doneCalled{false};
  std::thread::id doneThread;
  GifRequest r = gif({dir.path(), "job", "gif"});
  r.durations = QList<double>(200, 1.0);
  // The callbacks capture locals by reference and run on another thread, so the job must be done
  // before this scope ends; result() below waits for it.
  auto job = MediaEngine::startWriteGif(
      r,
      [&](const MediaResult &) {
        doneThread = std::this_thread::get_id();
        doneCalled = true;
      },
      [&](double) { ++progressCalls; });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(job->isFinished());
  // Cancel first, then lift the hold: the other way round, the fake could get through its 200
  // frames before the cancel arrived.
  job->cancel();
  backend.holdOpen = false;
  const MediaResult result = job->result();
  EXPECT_TRUE(doneCalled);
  EXPECT_NE(doneThread, std::this_thread::get_id());
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().code, MediaErrorCode::Cancelled);
  EXPECT_FALSE(QFile::exists(dir.filePath("job.gif"))); // a cancelled write leaves nothing

  r.durations = QList<double>(50, 1.0);
  auto finished = MediaEngine::startWriteGif(r, {}, [&](double) { ++progressCalls; });
  ASSERT_TRUE(finished->result().ok());
  // The fake stops at 50/51, so the final 1.0 is the engine's doing.
  EXPECT_DOUBLE_EQ(finished->progress(), 1.0);
  EXPECT_GT(progressCalls.load(), 10);
}

TEST(MediaModule, MissingModuleIsAClearError) {
  const QByteArray saved = qgetenv("KORVEL_MEDIA_MODULE");
  qputenv("KORVEL_MEDIA_MODULE", "/nonexistent/korvel_media_ffmpeg.so");
  QString why;
  EXPECT_FALSE(MediaEngine::load(&why));
  EXPECT_TRUE(why.contains("korvel_media_ffmpeg")) << why.toStdString();
  // With no module the answer is EngineMissing, although the movie does not exist either: the
  // module is looked at first.
  const Result<MovieInfo> info = MediaEngine::probe("/nonexistent.mp4");
  ASSERT_FALSE(info.ok());
  EXPECT_EQ(info.error().code, MediaErrorCode::EngineMissing);
  qputenv("KORVEL_MEDIA_MODULE", saved);
  // A failed load is not remembered: once the variable is back, the next call tries again.
  EXPECT_TRUE(MediaEngine::load(&why)) << why.toStdString();
}

// The tray starts light: the program itself links no codec library; they
// come with the module on the first media call. (giflib, a small library
// without dependencies, stays linked: the drawing library's GIF reader
// checks a file's frame sizes with it before anything is decoded.)
TEST(MediaModule, TheProgramLinksNoCodec) {
  const QByteArray libraries = media_test::runTool("ldd", {KORVEL_EXECUTABLE});
  // Guards the loop below: if ldd failed and printed nothing, every "does not contain" check would
  // pass.
  ASSERT_TRUE(libraries.contains("libQt6Core"));
  for (const char *codec : {"libavcodec", "libavformat", "libavfilter", "libswscale",
                            "libswresample", "libx264", "libimagequant"})
    EXPECT_FALSE(libraries.contains(codec)) << codec;
}
