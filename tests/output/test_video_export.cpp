// Export from the video mode: a red rectangle drawn on the canvas over
// 3-7 s is burnt into a generated movie; the name rules; the hand-off by
// the command that started the export; a failed export.

#include "FakeVideoPlayer.h"
#include "MediaTestSupport.h"

#include "drawing/SKTDocument.h"
#include "drawing/WatermarkManager.h"
#include "drawing/canvas/GraphicsSelection.h"
#include "drawing/canvas/SKTGraphicView.h"
#include "output/video/AnnotateVideoHelper.h"
#include "output/video/AnnotationPictures.h"
#include "output/video/MediaEnginePlayer.h"
#include "output/video/VideoAnnotationController.h"
#include "output/video/VideoAnnotationMode.h"
#include "output/video/VideoExportController.h"
#include "output/video/VideoOutputDefaults.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

using namespace output::video;
using namespace media_test;

TEST(VideoExportNames, BaseNames) {
  const struct {
    const char *chosen, *movie, *name;
  } cases[] = {
      {"", "/tmp/rec.final.mov", "recfinal"},
      {"", "/tmp/clip.take.mov", "cliptake"},
      {"", "/tmp/movie", "movie"},
      {"My clip", "/tmp/rec.mov", "My clip"},
      {"../../etc/passwd", "/tmp/rec.mov", "etcpasswd"}, // never a path
      {"", "/tmp/.mov", "Korvel"},
      {"\x01\x02", "/tmp/rec.mov", "Korvel"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(exportBaseName(QString::fromUtf8(c.chosen), QUrl::fromLocalFile(c.movie)), c.name)
        << c.chosen << " " << c.movie;
  EXPECT_EQ(annotateVideoFolder(), QDir(platform::Folders::documents()).filePath("AnnotateVideo"));
  EXPECT_TRUE(annotateVideoFolder().endsWith("/Documents/Korvel/AnnotateVideo"));
}

TEST(VideoExportOverlays, PictureAtTheRealPlaceAndTimes) {
  auto g = SKTGraphic::create("SKTRectangle");
  g->setStrokeColor(Qt::red);
  g->setDrawingFill(true);
  g->setFillColor(Qt::red);
  g->setBounds(QRectF(0, 0, 0, 0)); // hidden now
  QList<VideoGraphicsModel> records(1);
  records[0].graphic = g;
  records[0].originalBound = QRectF(40, 30, 60, 40);
  records[0].beginTime = 0;
  records[0].endTime = 7;
  const auto overlays =
      overlaysForAnnotations(records, [](SKTGraphic &x, const QRectF &r) { x.setBounds(r); });
  ASSERT_EQ(overlays.size(), 1);
  EXPECT_EQ(overlays[0].begin, 0); // from the very first frame
  EXPECT_EQ(overlays[0].end, 7);
  const QRectF area = QRectF(overlays[0].position, QSizeF(overlays[0].picture.size()));
  EXPECT_TRUE(area.contains(QRectF(40, 30, 60, 40))) << area.x() << "," << area.y();
  EXPECT_LT(area.width(), 80);
  const QImage pic = overlays[0].picture;
  EXPECT_TRUE(isRed(pic.pixelColor(pic.width() / 2, pic.height() / 2)));
  // The graphic is left hidden, as it was.
  EXPECT_EQ(g->bounds(), QRectF(0, 0, 0, 0));
  EXPECT_EQ(records[0].originalBound, QRectF(40, 30, 60, 40));
}

namespace {

// The box around the pixels of `image` that `inked` picks; empty when none.
template <typename Inked> QRect inkBounds(const QImage &image, Inked inked) {
  QRect box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (inked(image.pixelColor(x, y)))
        box |= QRect(x, y, 1, 1);
  return box;
}

} // namespace

// A wide watermark in its square box shows in the movie as it does on the
// canvas: fitted with its proportions kept, centred, and turned only by the
// rotation set on it (a negative one leaves it upright).
TEST(VideoExportOverlays, WatermarkAsTheCanvasDrawsIt) {
  QImage wide(200, 50, QImage::Format_ARGB32);
  wide.fill(QColor(40, 40, 40));
  const auto saved = WatermarkManager::shared().saveWatermarkImage(wide);
  ASSERT_TRUE(saved.saved) << saved.error.toStdString();
  QImage background(400, 300, QImage::Format_ARGB32_Premultiplied);
  background.fill(Qt::white);
  const QRectF box(40, 30, 150, 150);

  const struct {
    double degrees;
    QSize ink; // the drawn watermark's extent in pixels (150 x 37.5 turned)
  } cases[] = {
      {-1, {150, 38}},
      {0.1, {150, 38}}, // a new watermark's rotation
      {30, {149, 108}},
      {90, {38, 150}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.degrees);
    auto g = SKTGraphic::create("SKTWatermark");
    ASSERT_TRUE(g);
    g->setBounds(box);
    g->setWatermarkUrl(saved.reference);
    g->setRotationDegree(c.degrees);

    const AnnotationPicture picture = pictureForGraphic(*g);
    ASSERT_FALSE(picture.isNull());
    ASSERT_EQ(picture.rect, box);
    const QRect pictureInk =
        inkBounds(picture.image, [](const QColor &p) { return p.alpha() > 24; });
    EXPECT_NEAR(pictureInk.width(), c.ink.width(), 3);
    EXPECT_NEAR(pictureInk.height(), c.ink.height(), 3);
    EXPECT_NEAR(pictureInk.center().x(), box.width() / 2, 2);
    EXPECT_NEAR(pictureInk.center().y(), box.height() / 2, 2);

    // The canvas's drawing of the same graphic, and the picture laid over
    // the same background where the movie puts it.
    SKTDocument document;
    GraphicsSelection selection;
    SKTGraphicView canvas;
    canvas.bindGraphics(&document);
    canvas.bindSelection(&selection);
    canvas.setSelectedImage(background);
    canvas.setgraphics({g});
    const QImage shown = canvas.imageRepresentation().convertToFormat(QImage::Format_ARGB32);
    canvas.setgraphics({});
    ASSERT_EQ(shown.size(), background.size());
    QImage burnt = background;
    {
      QPainter painter(&burnt);
      painter.drawImage(picture.rect.topLeft(), picture.image);
    }
    burnt = burnt.convertToFormat(QImage::Format_ARGB32);
    int worst = 0;
    for (int y = 0; y < burnt.height(); ++y)
      for (int x = 0; x < burnt.width(); ++x) {
        const QColor a = burnt.pixelColor(x, y), b = shown.pixelColor(x, y);
        worst = std::max({worst, std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                          std::abs(a.blue() - b.blue())});
      }
    EXPECT_LE(worst, 4);
    const auto darker = [](const QColor &p) { return p.red() < 232; };
    EXPECT_EQ(inkBounds(burnt, darker), inkBounds(shown, darker));
  }
}

namespace {

struct Handoffs {
  QStringList calls;
  QStringList errors;
  QList<bool> menus;
  VideoExportHandoff make() {
    VideoExportHandoff h;
    h.opensavePanelForVideoWithUrl = [this](const QUrl &u) { calls << "save:" + u.toLocalFile(); };
    h.startUploadVideoWithUrl = [this](const QUrl &u, const OutputUploadRequest &) {
      calls << "upload:" + u.toLocalFile();
    };
    h.showYoutubeUploadWindowWithVideoUrl = [this](const QUrl &u) {
      calls << "youtube:" + u.toLocalFile();
    };
    h.convertToMPEG4_saveLocally = [this](const QUrl &u, bool local) {
      calls << QString("convert:%1:%2").arg(u.toLocalFile()).arg(local);
    };
    h.enableMenuItems = [this](bool on) { menus << on; };
    h.showError = [this](const QString &e) { errors << e; };
    return h;
  }
};

} // namespace

TEST(VideoExportHandoff, ByCommandAndExtension) {
  using S = VideoExportController::Sender;
  const struct {
    S sender;
    bool youtube;
    const char *file;
    const char *call;
  } cases[] = {
      {S::SaveLocally, false, "/x/a.mp4", "save:/x/a.mp4"},
      {S::SaveOnline, false, "/x/a.mp4", "upload:/x/a.mp4"},
      {S::None, true, "/x/a.mp4", "youtube:/x/a.mp4"},
      {S::SaveLocally, false, "/x/a.mov", "convert:/x/a.mov:1"},
      {S::SaveOnline, false, "/x/a.mov", "convert:/x/a.mov:0"},
      {S::None, true, "/x/a.mov", ""},
      {S::None, false, "/x/a.mp4", ""},
  };
  for (const auto &c : cases) {
    Handoffs h;
    VideoExportController e(nullptr, h.make());
    e.startDelayMs = 60000; // the export itself does not start here
    e.isUploadVideoToYoutube = c.youtube;
    e.convertVideo(c.sender);
    EXPECT_TRUE(e.isExporting());
    EXPECT_TRUE(e.progressWindow()->isVisible());
    EXPECT_EQ(e.progressWindow()->windowModality(), Qt::ApplicationModal);
    e.annototatedVideoGenerated(c.file, {});
    EXPECT_FALSE(e.progressWindow()->isVisible());
    EXPECT_EQ(h.menus, (QList<bool>{false, true}));
    EXPECT_EQ(h.calls.join(""), c.call) << c.file;
    EXPECT_TRUE(h.errors.isEmpty());
    EXPECT_EQ(e.videoAnnotationUrl, QUrl::fromLocalFile(c.file));
  }
  // A destination nobody installed is reported, never passed as done.
  VideoExportHandoff none;
  QStringList errors;
  none.showError = [&errors](const QString &m) { errors << m; };
  VideoExportController e(nullptr, none);
  e.startDelayMs = 60000;
  e.convertVideo(S::SaveOnline);
  e.annototatedVideoGenerated("/x/a.mp4", {});
  EXPECT_EQ(errors, QStringList{"Uploading the video is not available yet."});
}

TEST(VideoExportHandoff, ClosedUploadGatesMakeNoMovie) {
  Handoffs h;
  VideoExportHandoff handoff = h.make();
  int asked = 0;
  handoff.uploadGatesPass = [&asked] {
    ++asked;
    return false;
  };
  VideoExportController e(nullptr, handoff);
  e.startDelayMs = 60000;
  e.convertVideo(VideoExportController::Sender::SaveOnline);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(e.isExporting());
  EXPECT_TRUE(h.menus.isEmpty());
  // Saving locally does not ask the upload's gates.
  e.convertVideo(VideoExportController::Sender::SaveLocally);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(e.isExporting());
}

TEST(VideoSavePanel, CopiesWholeOrNotAtAll) {
  EXPECT_EQ(VideoOutputDefaults::withMovieExtension("/a/clip"), "/a/clip.mp4");
  EXPECT_EQ(VideoOutputDefaults::withMovieExtension("/a/clip.mov"), "/a/clip.mov");
  QTemporaryDir dir;
  const QString from = dir.filePath("in.mp4");
  QFile f(from);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray(3 << 20, 'x')); // three chunks
  f.close();
  const QString to = dir.filePath("out.mp4");
  QFile old(to);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old");
  old.close();
  QString error;
  ASSERT_TRUE(VideoOutputDefaults::copyMovie(from, to, &error)) << error.toStdString();
  EXPECT_EQ(QFileInfo(to).size(), 3 << 20);
  // A missing source leaves the target as it was.
  EXPECT_FALSE(VideoOutputDefaults::copyMovie(dir.filePath("none.mp4"), to, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(QFileInfo(to).size(), 3 << 20);
  EXPECT_FALSE(VideoOutputDefaults::copyMovie(from, dir.filePath("no/such/dir/x.mp4"), &error));
}

TEST(VideoExportRun, FailedExportClosesTheProgressAndSaysWhy) {
  Handoffs h;
  VideoExportController e(nullptr, h.make());
  e.startDelayMs = 0;
  e.setSource(QUrl::fromLocalFile("/nonexistent/movie.mov"));
  QSignalSpy ended(&e, &VideoExportController::exportEnded);
  e.convertVideo(VideoExportController::Sender::SaveLocally);
  ASSERT_TRUE(ended.wait(5000));
  EXPECT_FALSE(ended.first().first().toBool());
  EXPECT_FALSE(e.isExporting());
  EXPECT_FALSE(e.progressWindow()->isVisible());
  EXPECT_EQ(h.menus, (QList<bool>{false, true}));
  EXPECT_TRUE(h.calls.isEmpty());
  ASSERT_EQ(h.errors.size(), 1);
  EXPECT_TRUE(h.errors[0].startsWith("The annotated video could not be made."));

  // A file that is not a movie fails in the engine: the same ending.
  QTemporaryDir dir;
  const QString bogus = dir.filePath("bogus.mov");
  QFile f(bogus);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("not a movie");
  f.close();
  Handoffs h2;
  VideoExportController e2(nullptr, h2.make());
  e2.startDelayMs = 0;
  e2.setSource(QUrl::fromLocalFile(bogus));
  QSignalSpy ended2(&e2, &VideoExportController::exportEnded);
  e2.convertVideo(VideoExportController::Sender::SaveOnline);
  ASSERT_TRUE(ended2.wait(15000));
  EXPECT_FALSE(ended2.first().first().toBool());
  EXPECT_EQ(h2.menus, (QList<bool>{false, true}));
  EXPECT_EQ(h2.errors.size(), 1);
  EXPECT_TRUE(h2.calls.isEmpty());
}

// The whole road: a red rectangle drawn over 3-7 s on a 10 s movie.
TEST(VideoExportRun, RedRectangleShowsFromThreeToSeven) {
  QTemporaryDir dir;
  const QString movie = dir.filePath("rec.final.mov");
  ASSERT_TRUE(makeMovie(movie, 10, "320x180", "25", false));

  FakeVideoPlayer player(10);
  SKTDocument document;
  GraphicsSelection selection;
  SKTGraphicView canvas;
  canvas.bindSelection(&selection);
  canvas.bindGraphics(&document);
  canvas.setVideoSize(QSizeF(320, 180));
  VideoAnnotationController::Parts parts;
  parts.player = &player;
  parts.canvas = &canvas;
  VideoAnnotationController annotations(parts, [](qint64) { return QImage(); });

  auto g = SKTGraphic::create("SKTRectangle");
  g->setDrawingFill(true);
  g->setFillColor(Qt::red);
  g->setStrokeColor(Qt::red);
  g->setBounds(QRectF(100, 50, 100, 60));
  document.insertGraphics_atIndexes({g}, {0});
  player.seek(MediaTime::fromSeconds(3, 600));
  annotations.addGraphicsForVideo(g);
  annotations.annotateVideoStartTime_endTime_graphicIndex(3, 7, 0);
  player.seek(MediaTime::fromSeconds(0, 600)); // hidden on the canvas at 0 s

  Handoffs h;
  VideoExportController e(&annotations, h.make());
  e.startDelayMs = 0;
  e.setSource(QUrl::fromLocalFile(movie));
  QSignalSpy ended(&e, &VideoExportController::exportEnded);
  e.convertVideo(VideoExportController::Sender::SaveLocally);
  ASSERT_TRUE(ended.wait(60000));
  ASSERT_TRUE(ended.first().first().toBool()) << h.errors.join(' ').toStdString();
  const QString out = QDir(annotateVideoFolder()).filePath("recfinal.mp4");
  EXPECT_EQ(h.calls, QStringList{"save:" + out});
  ASSERT_TRUE(QFileInfo::exists(out));

  const QRect box(130, 65, 40, 30); // inside the rectangle
  const QImage before = ffmpegFrame(out, 2.9, dir.filePath("a.png"));
  const QImage inside = ffmpegFrame(out, 3.1, dir.filePath("b.png"));
  const QImage after = ffmpegFrame(out, 7.1, dir.filePath("c.png"));
  ASSERT_FALSE(before.isNull());
  ASSERT_EQ(inside.size(), QSize(320, 180));
  EXPECT_FALSE(isRed(meanColor(before, box)));
  EXPECT_TRUE(isRed(meanColor(inside, box)));
  EXPECT_FALSE(isRed(meanColor(after, box)));
  // The canvas is as it was: hidden at 0 s, its real place kept.
  EXPECT_EQ(g->bounds(), QRectF(0, 0, 0, 0));
  EXPECT_EQ(annotations.arrVideoAnnotation()[0].originalBound, QRectF(100, 50, 100, 60));

  // A second export of the same movie never overwrites the first.
  QSignalSpy again(&e, &VideoExportController::exportEnded);
  e.convertVideo(VideoExportController::Sender::SaveOnline);
  ASSERT_TRUE(again.wait(60000));
  EXPECT_EQ(h.calls.last(), "upload:" + QDir(annotateVideoFolder()).filePath("recfinal-2.mp4"));
  EXPECT_TRUE(QFileInfo::exists(out));
}

// The player on the media engine: frames for the clock's time, the observer
// at whole seconds, and the end of the movie reached, not cut short.
TEST(MediaEnginePlayerRun, PlaysToTheEndAndSeeks) {
  MediaEnginePlayer missing;
  QString error;
  EXPECT_FALSE(missing.open("/nonexistent/movie.mov", &error));
  EXPECT_FALSE(error.isEmpty());

  QTemporaryDir dir;
  const QString movie = dir.filePath("short.mov");
  ASSERT_TRUE(makeMovie(movie, 2.5, "320x180", "25", false));
  MediaEnginePlayer player;
  QSignalSpy frames(&player, &VideoPlayer::frameChanged);
  QSignalSpy observed(&player, &VideoPlayer::timeObserved);
  ASSERT_TRUE(player.open(movie, &error)) << error.toStdString();
  EXPECT_EQ(player.info().displaySize(), QSize(320, 180));
  EXPECT_NEAR(player.duration().seconds(), 2.5, 0.05);
  ASSERT_TRUE(frames.wait(10000));
  EXPECT_EQ(frames.last().first().value<QImage>().size(), QSize(320, 180));

  player.seek(MediaTime::fromSeconds(1.2));
  EXPECT_EQ(observed.size(), 1);
  EXPECT_EQ(player.currentTime(), (MediaTime{1200, 1000}));
  EXPECT_EQ(player.rate(), 0);

  observed.clear();
  player.play();
  EXPECT_EQ(player.rate(), 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return player.reachedEnd(); }, 20000));
  EXPECT_EQ(player.rate(), 0);
  EXPECT_EQ(player.currentTime(), player.duration()); // the last second was played
  // play, the whole second 2, the end
  EXPECT_GE(observed.size(), 3);
  // Playing again starts from the beginning.
  player.play();
  EXPECT_FALSE(player.reachedEnd());
  EXPECT_LT(player.currentTime().seconds(), 0.5);
  player.pause();
  EXPECT_EQ(player.rate(), 0);
}

// Thumbnails of the real mode come from a decoder of their own: drawing
// never waits for the frame, which completes the thumbnail when it comes.
TEST(VideoModeThumbnails, CompletedWhenTheFrameArrives) {
  QTemporaryDir dir;
  const QString movie = dir.filePath("clip.mov");
  ASSERT_TRUE(makeMovie(movie, 4, "320x180", "25", false));
  SKTDocument document;
  GraphicsSelection selection;
  SKTGraphicView canvas;
  canvas.bindSelection(&selection);
  canvas.bindGraphics(&document);
  VideoAnnotationMode mode;
  QWidget list;
  QString error;
  ASSERT_TRUE(mode.open(QUrl::fromLocalFile(movie), &canvas, {nullptr, nullptr, &list}, &error))
      << error.toStdString();
  EXPECT_EQ(canvas.canvasSize(), QSizeF(320, 180));
  auto g = SKTGraphic::create("SKTRectangle");
  g->setStrokeColor(Qt::red);
  g->setBounds(QRectF(20, 20, 100, 80));
  document.insertGraphics_atIndexes({g}, {0});
  mode.player()->seek(MediaTime::fromSeconds(2));
  mode.annotations()->addGraphicsForVideo(g);
  const auto &records = mode.annotations()->arrVideoAnnotation();
  ASSERT_EQ(records.size(), 1);
  EXPECT_EQ(records[0].beginTime, 2);
  // At first the picture over black.
  const QPoint far(records[0].imageVideo.width() - 5, records[0].imageVideo.height() - 5);
  EXPECT_EQ(records[0].imageVideo.pixelColor(far), QColor(Qt::black));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return records[0].imageVideo.pixelColor(far) != QColor(Qt::black); }, 20000));
  EXPECT_EQ(records[0].imageVideo.size(), QSize(320, 180));
  mode.annotations()->closeTimeEditor();
  mode.teardown();
}
