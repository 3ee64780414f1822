// Annotated export and MPEG-4 conversion, checked with ffprobe and frames
// decoded by the ffmpeg tool.
#include "MediaTestSupport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QtEndian>

#include <thread>

using namespace platform::media;
using namespace media_test;

namespace {

// The picture is 100×50 opaque red, so at the default position it covers x 100–199 and y 50–99.
// Tests sample well inside that area.
Overlay redBox(double begin, double end, QPoint at = {100, 50}) {
  QImage red(100, 50, QImage::Format_ARGB32);
  red.fill(Qt::red);
  return {red, at, begin, end};
}

// The byte offsets of the top-level MP4 boxes "moov" and "mdat".
std::pair<qint64, qint64> boxOffsets(const QString &path) {
  QFile f(path);
  // An unreadable file gives -1 for both offsets, the same value as a box that was not found, so
  // callers check for a non-negative offset before comparing.
  if (!f.open(QIODevice::ReadOnly))
    return {-1, -1};
  qint64 moov = -1, mdat = -1, at = 0;
  // A box header takes at least 8 bytes, a 32-bit size and a four-letter type, so a shorter
  // remainder ends the walk.
  while (at + 8 <= f.size()) {
    f.seek(at);
    // Sixteen bytes also cover the 64-bit size that may follow the type. A box near the end of the
    // file can yield fewer, which is enough while the short size is in use.
    const QByteArray head = f.read(16);
    quint64 size = qFromBigEndian<quint32>(head.constData());
    const QByteArray type = head.mid(4, 4);
    if (size == 1)
      size = qFromBigEndian<quint64>(head.constData() + 8);
    if (type == "moov")
      moov = at;
    if (type == "mdat")
      mdat = at;
    // Size 0 means the box runs to the end of the file, and other values below 8 cannot hold a
    // header; either way the walk could not move on properly. The offset is recorded before this
    // check, so a final "mdat" of size 0 still counts.
    if (size < 8)
      break;
    // The size includes the header, so this lands on the next top-level box and never descends
    // into the children of "moov".
    at += qint64(size);
  }
  return {moov, mdat};
}

} // namespace

class MediaExport : public ::testing::Test {
protected:
  QString path(const QString &name) const { return dir.filePath(name); }
  // The folder "out" is not created by the fixture, so a successful export into it also shows that
  // the engine makes missing folders.
  OutputTarget out(const QString &base) const { return {dir.filePath("out"), base, "mp4"}; }
  // GoogleTest builds a new fixture for each test, so the tests can reuse file names without
  // meeting each other's output.
  QTemporaryDir dir;
  JobControl control;
};

// 640×360, 10 s, red box over [3, 7): red on frames inside, none outside;
// H.264 in MP4 with the index first; audio as the source has it.
TEST_F(MediaExport, OverlayShowsExactlyInItsTimeRange) {
  ASSERT_TRUE(makeMovie(path("src.mp4"), 10, "640x360", "30", true));
  ExportRequest request{path("src.mp4"), {redBox(3, 7)}, {}, out("annotated")};
  const MediaResult made = MediaEngine::exportAnnotated(request, control);
  ASSERT_TRUE(made.ok()) << made.error().message.toStdString();
  EXPECT_EQ(made->route, ExportRoute::Standard);
  EXPECT_EQ(made->path, dir.filePath("out/annotated.mp4"));
  // Inset from the overlay's edges by 10 pixels at the sides and 5 at top and bottom, so colour
  // bleeding from lossy encoding at the border does not disturb the mean.
  const QRect box(110, 55, 80, 40);
  // Each time lies 0.1 s, or three frames at 30 fps, from an edge of the range. An overlay
  // switched a few frames early or late fails, while rounding of the seek time does not matter.
  const struct {
    double t;
    bool red;
  } frames[] = {{2.9, false}, {3.1, true}, {6.9, true}, {7.1, false}};
  for (const auto &f : frames) {
    SCOPED_TRACE(f.t);
    const QImage frame = ffmpegFrame(made->path, f.t, path("f.png"));
    ASSERT_EQ(frame.size(), QSize(640, 360));
    EXPECT_EQ(isRed(meanColor(frame, box)), f.red);
  }
  const QJsonObject probe = probeJson(made->path);
  EXPECT_EQ(streamOfType(probe, "video").value("codec_name").toString(), "h264");
  EXPECT_EQ(streamOfType(probe, "audio").value("codec_name").toString(), "aac");
  EXPECT_TRUE(probe.value("format").toObject().value("format_name").toString().contains("mp4"));
  EXPECT_NEAR(probe.value("format").toObject().value("duration").toString().toDouble(), 10, 0.1);
  const auto [moov, mdat] = boxOffsets(made->path);
  // A missing "moov" would be -1 and pass the comparison below, so it is ruled out first; a
  // missing "mdat" fails that comparison by itself.
  ASSERT_GE(moov, 0);
  EXPECT_LT(moov, mdat); // the index is at the front
}

TEST_F(MediaExport, KeepsRateAudioAndOrientationOfTheSource) {
  ASSERT_TRUE(makeMovie(path("ntsc.mp4"), 2, "320x180", "30000/1001", false));
  // Stored landscape with a red corner, shown turned a quarter clockwise.
  ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=30:duration=2", "-f",
                      "lavfi", "-i", "sine=duration=2", "-vf",
                      "drawbox=x=0:y=0:w=80:h=60:color=red:t=fill", "-c:v", "libx264", "-preset",
                      "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", path("stored.mp4")}));
  ASSERT_TRUE(turnClockwise(path("stored.mp4"), path("portrait.mp4")));
  const struct {
    QString source;
    QSize size;
    bool audio;
    QString rate;
  } cases[] = {{"ntsc.mp4", {320, 180}, false, "30000/1001"},
               {"portrait.mp4", {180, 320}, true, "30/1"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.source.toStdString());
    // At (0, 250) the box lies wholly below the 180-pixel-high landscape picture but inside the
    // 320-pixel-high portrait one, so an overlay outside the frame must not make the export fail.
    // Both rounds ask for the same base name, hence the checks read the returned path.
    const MediaResult made = MediaEngine::exportAnnotated(
        {path(c.source), {redBox(0, 0.5, {0, 250})}, {}, out("kept")}, control);
    ASSERT_TRUE(made.ok()) << made.error().message.toStdString();
    const QJsonObject probe = probeJson(made->path);
    const QJsonObject video = streamOfType(probe, "video");
    EXPECT_EQ(QSize(video.value("width").toInt(), video.value("height").toInt()), c.size);
    // Rates are compared as fractions, so 30000/1001 rewritten as a rounded 29.97 would fail. The
    // base and the average rate agree only if the frames are evenly spaced.
    EXPECT_EQ(video.value("r_frame_rate").toString(), c.rate);
    EXPECT_EQ(video.value("avg_frame_rate").toString(), c.rate);
    EXPECT_EQ(!streamOfType(probe, "audio").isEmpty(), c.audio);
    EXPECT_TRUE(video.value("side_data_list").toArray().isEmpty()); // upright, no rotation flag
  }
  // The portrait export is upright: the stored top-left corner is at the top right.
  const MediaResult turned =
      MediaEngine::exportAnnotated({path("portrait.mp4"), {}, {}, out("t")}, control);
  ASSERT_TRUE(turned.ok());
  const QImage frame = ffmpegFrame(turned->path, 1, path("t.png"));
  ASSERT_EQ(frame.size(), QSize(180, 320));
  // The stored 80×60 corner block becomes 60×80 after the quarter turn and covers x 120–179, y
  // 0–79. The sampled area is inside it.
  EXPECT_TRUE(isRed(meanColor(frame, QRect(135, 10, 30, 60))));
  EXPECT_LT(difference(frame, ffmpegFrame(path("portrait.mp4"), 1, path("r.png"))), 6.0);
}

// Rotation and scale composed: a portrait source fitted into a landscape
// box stays upright and undistorted, centred between black bars.
TEST_F(MediaExport, PortraitIntoALandscapeBoxIsFittedNotStretched) {
  ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "color=c=white:size=320x180:rate=10:duration=1", "-c:v",
                      "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", path("l.mp4")}));
  ASSERT_TRUE(turnClockwise(path("l.mp4"), path("p.mp4")));
  QImage mark(20, 20, QImage::Format_ARGB32);
  mark.fill(Qt::red);
  // The overlay's end at 5 s lies beyond the one-second movie, so a range longer than the source
  // has to be accepted.
  const MediaResult made = MediaEngine::exportAnnotated(
      {path("p.mp4"), {{mark, {0, 0}, 0, 5}}, QSize(320, 180), out("fit")}, control);
  ASSERT_TRUE(made.ok()) << made.error().message.toStdString();
  const QImage frame = ffmpegFrame(made->path, 0.5, path("f.png"));
  ASSERT_EQ(frame.size(), QSize(320, 180));
  // 180×320 upright fitted into 320×180: 100×180 in the middle.
  EXPECT_LT(meanColor(frame, QRect(30, 60, 40, 60)).lightness(), 30);   // left bar
  EXPECT_GT(meanColor(frame, QRect(130, 60, 60, 60)).lightness(), 220); // picture
  EXPECT_LT(meanColor(frame, QRect(250, 60, 40, 60)).lightness(), 30);  // right bar
  // The mark sits over the left bar, outside the fitted picture. Placed in source coordinates it
  // would start near x = 110, and scaled along with the movie it would shrink to about 11 pixels
  // and no longer fill this area.
  EXPECT_TRUE(isRed(meanColor(frame, QRect(4, 4, 12, 12))));            // overlay in output pixels
}

// The read counter is sampled right before and after the export, so making the source does not
// count. The limit of 64 << 20 is 67,108,864 bytes, about 3.5% of the file's length.
TEST_F(MediaExport, ExplicitRouteFromASparseFileWithoutReadingIt) {
  // A real movie followed by a sparse tail, 1,932,735,285 bytes on disk.
  ASSERT_TRUE(makeMovie(path("big.mp4"), 6, "640x360", "30", true, {"-movflags", "+faststart"}));
  // The index was put at the front when the movie was made, so lengthening the file at its end
  // leaves the offsets stored in it valid.
  QFile big(path("big.mp4"));
  ASSERT_TRUE(big.open(QIODevice::ReadWrite));
  ASSERT_TRUE(big.resize(1932735285));
  big.close();
  const qint64 before = bytesReadByProcess();
  const MediaResult made = MediaEngine::exportAnnotated(
      {path("big.mp4"), {redBox(1, 2)}, QSize(640, 360), out("explicit")}, control);
  const qint64 read = bytesReadByProcess() - before;
  ASSERT_TRUE(made.ok()) << made.error().message.toStdString();
  EXPECT_EQ(made->route, ExportRoute::ExplicitSettings);
  EXPECT_LT(read, 64 << 20) << "the source was read whole";
  const QJsonObject probe = probeJson(made->path);
  const QJsonObject video = streamOfType(probe, "video");
  EXPECT_EQ(video.value("profile").toString(), "High");
  // ffprobe reports the H.264 level times ten, so 40 is level 4.0. The video bit rate below may
  // differ by 10%, from 2,070,000 to 2,530,000.
  EXPECT_EQ(video.value("level").toInt(), 40);
  EXPECT_NEAR(video.value("bit_rate").toString().toDouble(), 2300000, 230000);
  const QJsonObject audio = streamOfType(probe, "audio");
  EXPECT_EQ(audio.value("sample_rate").toString(), "44100");
  EXPECT_EQ(audio.value("channels").toInt(), 2);
  EXPECT_NEAR(audio.value("bit_rate").toString().toDouble(), 128000, 20000);
}

// Each case breaks one thing: the source cannot be opened, has only sound, runs at one frame every
// two seconds, or is fine but has an impossible target. The same control serves all of them, so a
// failed export must not spoil it for the next.
TEST_F(MediaExport, FailuresReturnErrorsQuickly) {
  ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "sine=duration=1", "-c:a", "aac", path("tone.m4a")}));
  ASSERT_TRUE(makeMovie(path("slow.mp4"), 4, "160x90", "1/2", false));
  ASSERT_TRUE(makeMovie(path("ok.mp4"), 1, "160x90", "10", false));
  // A regular file stands where the last case needs a folder. Creating "plain/sub" therefore fails
  // even for a user whom permissions would not stop.
  QFile plain(path("plain"));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  const struct {
    QString source;
    OutputTarget target;
    MediaErrorCode code;
  } cases[] = {
      {path("missing.mp4"), out("a"), MediaErrorCode::CannotOpen},
      {QString(), out("b"), MediaErrorCode::CannotOpen},
      {path("tone.m4a"), out("c"), MediaErrorCode::NoVideo},
      {path("slow.mp4"), out("d"), MediaErrorCode::BadFrameRate},
      {path("ok.mp4"), {path("plain/sub"), "e", "mp4"}, MediaErrorCode::Unwritable},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.source.toStdString());
    QElapsedTimer clock;
    clock.start();
    const MediaResult r =
        MediaEngine::exportAnnotated({c.source, {redBox(0, 1)}, {}, c.target}, control);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().code, c.code) << r.error().message.toStdString();
    EXPECT_FALSE(r.error().message.isEmpty());
    EXPECT_LT(clock.elapsed(), 10000); // an error, not a hang
  }
  EXPECT_TRUE(QDir(dir.filePath("out")).entryList(QDir::Files).isEmpty());
}

// Both jobs are started before either result is awaited, so they compete for the name while
// running. Probing each duration afterwards shows two complete movies, not merely two different
// paths.
TEST_F(MediaExport, TwoExportsOfOneNameAtOnceKeepBothFiles) {
  ASSERT_TRUE(makeMovie(path("clip.mp4"), 2, "320x180", "30", true));
  std::vector<std::shared_ptr<MediaJob>> jobs;
  for (int i = 0; i < 2; ++i)
    jobs.push_back(
        MediaEngine::startExportAnnotated({path("clip.mp4"), {redBox(0, 1)}, {}, out("clip")}, {}));
  const MediaResult a = jobs[0]->result(), b = jobs[1]->result();
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_NE(a->path, b->path);
  for (const QString &file : {a->path, b->path})
    EXPECT_NEAR(probeJson(file).value("format").toObject().value("duration").toString().toDouble(),
                2, 0.1);
}

TEST_F(MediaExport, CancelStopsAndLeavesNothing) {
  ASSERT_TRUE(makeMovie(path("long.mp4"), 20, "640x360", "30", true));
  // The progress callback may run on another thread while this one polls, hence the atomic. It is
  // captured by reference and declared before the job, so it outlives the job handle.
  std::atomic<bool> sawProgress{false};
  auto job = MediaEngine::startExportAnnotated({path("long.mp4"), {}, {}, out("cancelled")}, {},
                                               [&](double p) { sawProgress = p > 0; });
  // Cancelling only after progress has passed zero hits an export that is under way, not one still
  // waiting to start; the 20 s source leaves it work to abandon.
  ASSERT_TRUE(testing_support::waitUntil([&] { return sawProgress.load(); }, 30000));
  job->cancel();
  const MediaResult r = job->result();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().code, MediaErrorCode::Cancelled);
  // Hidden files are listed too, so a partial file under a dotted temporary name would be noticed.
  // The job's result has been collected by now, so the folder is not inspected while the export
  // still runs.
  EXPECT_TRUE(QDir(dir.filePath("out")).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(MediaExport, ConversionPresetsSizeTheMovie) {
  ASSERT_TRUE(makeMovie(path("hd.mov"), 1, "1920x1080", "30", true, {"-f", "mov"}));
  // Source and boxes are all 16:9, so each fit is exact: 1920×1080 scales by 2/3 to 1280×720 and
  // by 1/3 to 640×360.
  const struct {
    VideoPreset preset;
    QSize size;
  } cases[] = {{VideoPreset::HighestQuality, {1920, 1080}},
               {VideoPreset::MediumQuality, {1280, 720}},
               {VideoPreset::LowQuality, {640, 360}}};
  for (const auto &c : cases) {
    SCOPED_TRACE(int(c.preset));
    // The extension is left empty, and the returned path must still end in ".mp4".
    const MediaResult made = MediaEngine::convertToMp4(
        {path("hd.mov"), c.preset, {dir.path(), "converted", ""}}, control);
    ASSERT_TRUE(made.ok()) << made.error().message.toStdString();
    EXPECT_TRUE(made->path.endsWith(".mp4"));
    const QJsonObject probe = probeJson(made->path);
    const QJsonObject video = streamOfType(probe, "video");
    EXPECT_EQ(QSize(video.value("width").toInt(), video.value("height").toInt()), c.size);
    EXPECT_EQ(video.value("codec_name").toString(), "h264");
    EXPECT_EQ(streamOfType(probe, "audio").value("codec_name").toString(), "aac");
    const auto [moov, mdat] = boxOffsets(made->path);
    EXPECT_LT(moov, mdat);
  }
  // A portrait movie is fitted into the box turned on its side.
  ASSERT_TRUE(makeMovie(path("stored.mp4"), 1, "640x360", "30", false));
  ASSERT_TRUE(turnClockwise(path("stored.mp4"), path("portrait.mp4")));
  const MediaResult low = MediaEngine::convertToMp4(
      {path("portrait.mp4"), VideoPreset::LowQuality, {dir.path(), "p", ""}}, control);
  ASSERT_TRUE(low.ok()) << low.error().message.toStdString();
  const QJsonObject probe = probeJson(low->path);
  const QJsonObject video = streamOfType(probe, "video");
  // The movie is shown at 360×640, which fills the turned box exactly. An unturned 640×360 box
  // would have scaled it by 0.5625 to about 202×360.
  EXPECT_EQ(QSize(video.value("width").toInt(), video.value("height").toInt()), QSize(360, 640));
  // The source was made without sound, and the conversion must not add a silent track.
  EXPECT_TRUE(streamOfType(probe, "audio").isEmpty());
}
