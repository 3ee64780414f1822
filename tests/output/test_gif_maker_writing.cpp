// The maker at work: frames added through it, annotations that follow their
// frame through reorder and delete, and the files its three routes write
// (save panel, quick share, preview), read back with ffmpeg, ffprobe and
// ImageMagick.
#include "MediaTestSupport.h"
#include "support/TestResponder.h"

#include "appcore/AppDelegate.h"
#include "drawing/SKTDocument.h"
#include "drawing/canvas/GraphicsSelection.h"
#include "drawing/canvas/SKTGraphicView.h"
#include "output/UploadRoad.h"
#include "output/maker/GifFramesPanel.h"
#include "output/maker/GifMaker.h"
#include "output/maker/MakerFileNames.h"
#include "platform/Folders.h"
#include "platform/Settings.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QMap>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>

#include <functional>

using platform::Presenters::TestResponder;

namespace {

bool waitUntil(const std::function<bool()> &done, int ms = 20000) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < ms)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

QImage solid(QSize size, QColor color) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(color);
  return image;
}

SKTGraphicPtr redBox(const QRectF &bounds) {
  SKTGraphicPtr g = SKTGraphic::createWithStyle(QStringLiteral("SKTRectangle"), Qt::red, Qt::red,
                                                Qt::red, std::nullopt);
  g->setDrawingFill(true);
  g->setBounds(bounds);
  return g;
}

// ImageMagick's reading of a GIF: per-frame delays (centiseconds) and the
// loop count.
QList<int> gifDelays(const QString &path) {
  const QString out = QString::fromUtf8(media_test::runTool("identify", {"-format", "%T;", path}));
  QList<int> delays;
  for (const QString &part : out.split(';', Qt::SkipEmptyParts))
    delays << part.toInt();
  return delays;
}
// The NETSCAPE2.0 block's loop field as stored (ImageMagick reports it plus
// one for a GIF that repeats a fixed number of times).
int netscapeLoopField(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return -1;
  const QByteArray bytes = file.readAll();
  const int at = bytes.indexOf("NETSCAPE2.0");
  if (at < 0 || at + 15 >= bytes.size() || bytes[at + 11] != 3 || bytes[at + 12] != 1)
    return -1;
  return quint8(bytes[at + 13]) | (quint8(bytes[at + 14]) << 8);
}
int gifIterations(const QString &path) {
  const QString out = QString::fromUtf8(media_test::runTool("identify", {"-verbose", path}));
  const int at = out.indexOf("Iterations:");
  return at < 0 ? -1 : out.mid(at + 11).section('\n', 0, 0).trimmed().toInt();
}

// The GIF's frames as ffmpeg decodes them, one PNG each.
QList<QImage> gifFrames(const QString &gif, const QString &folder) {
  EXPECT_TRUE(media_test::ffmpeg({"-i", gif, "-fps_mode", "passthrough", folder + "/f%02d.png"}));
  QList<QImage> frames;
  for (int i = 1;; ++i) {
    QImage image(QStringLiteral("%1/f%2.png").arg(folder).arg(i, 2, 10, QLatin1Char('0')));
    if (image.isNull())
      break;
    frames << image.convertToFormat(QImage::Format_RGB32);
  }
  return frames;
}

bool near(QRgb a, QColor b, int tolerance = 40) {
  return qAbs(qRed(a) - b.red()) <= tolerance && qAbs(qGreen(a) - b.green()) <= tolerance &&
         qAbs(qBlue(a) - b.blue()) <= tolerance;
}

// The upload road as the sharing library would install it: records the files.
class RecordingRoad : public OutputUploadRoad {
public:
  RecordingRoad() { UploadRoad::install(this); }
  ~RecordingRoad() override { UploadRoad::install(nullptr); }
  bool passGates(QWidget *) override {
    ++gateCalls;
    return open;
  }
  bool uploadFile(const QString &path, const UploadRequestInfo &info, QWidget *) override {
    uploaded << path;
    tags << info.request.tags;
    if (info.finished)
      info.finished(true);
    return true;
  }
  bool isUploading() const override { return false; }
  bool open = true;
  int gateCalls = 0;
  QStringList uploaded, tags;
};

class MakerTest : public ::testing::Test {
protected:
  QTemporaryDir dir;
  SKTDocument document;
  GraphicsSelection selection;
  SKTGraphicView canvas;
  std::unique_ptr<GifMaker> maker;
  TestResponder responder;

  void SetUp() override {
    platform::UserDefaults::standard().remove(settings::canvasSizes.key());
    platform::UserDefaults::standard().remove(settings::maintainAspectRatio.key());
    canvas.bindGraphics(&document);
    canvas.bindSelection(&selection);
    maker = std::make_unique<GifMaker>(&canvas, nullptr);
  }
  void TearDown() override {
    maker.reset();
    canvas.cleanUp();
  }

  void addImages(const QList<QImage> &images) {
    const int before = maker->frames().count();
    maker->setImagesToCreateGiforMovie(images);
    ASSERT_TRUE(waitUntil([&] { return maker->frames().count() == before + images.size(); }));
  }
  // Three frames: grey, green and blue, 100 x 80.
  QList<GifFramePtr> threeFrames() {
    addImages(
        {solid({100, 80}, Qt::gray), solid({100, 80}, Qt::green), solid({100, 80}, Qt::blue)});
    return maker->frames().frames();
  }
  QString saveThrough(const QString &typedName, const QString &filter) {
    responder.answerFilePanel({dir.filePath(typedName)}, filter);
    QString written;
    QObject context; // the connection ends with this call
    QObject::connect(maker.get(), &GifMaker::writeFinished, &context,
                     [&](GifMaker::Format, const QString &path, bool) { written = path; });
    const qsizetype asked = responder.alerts().size();
    maker->openSavePanelForGifOrMovie();
    EXPECT_TRUE(
        waitUntil([&] { return !written.isEmpty() || responder.alerts().size() > asked; }));
    return written;
  }
};

} // namespace

TEST_F(MakerTest, ThreeFilesBecomeThreeFramesAndTheFirstIsShown) {
  QStringList paths;
  for (QColor c : {QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue)}) {
    paths << dir.filePath(c.name().mid(1) + ".png");
    ASSERT_TRUE(solid({64, 48}, c).save(paths.last()));
  }
  bool editing = false;
  QObject::connect(maker.get(), &GifMaker::editingStateChanged, [&](bool on) { editing = on; });
  maker->addFiles(paths);
  ASSERT_TRUE(waitUntil([&] { return maker->frames().count() == 3; }));
  EXPECT_TRUE(editing);
  EXPECT_EQ(maker->totalsText(), "Total Frames: 3  |  Total Duration: 6 secs");
  EXPECT_EQ(maker->frames().at(1)->originalPath, paths[1]);
  EXPECT_EQ(maker->frames().at(0)->imageThumbnail.size(), QSize(161, 120)); // 64 x 48 fitted
  EXPECT_EQ(maker->shownFrame(), maker->frames().at(0));
  EXPECT_EQ(canvas.image().pixel(0, 0), QColor(Qt::red).rgb());
  EXPECT_TRUE(responder.alerts().isEmpty());
}

TEST_F(MakerTest, PassingTheSizeLimitAddsTheEarlierFilesAndSaysSo) {
  QStringList paths;
  for (auto [name, bytes] : {std::pair{"a.png", 400'000'000LL}, std::pair{"b.png", 400'000'000LL},
                             std::pair{"c.png", 300'000'000LL}}) {
    paths << dir.filePath(name);
    ASSERT_TRUE(solid({8, 8}, Qt::blue).save(paths.last()));
    QFile f(paths.last());
    ASSERT_TRUE(f.resize(bytes));
  }
  maker->addFiles(paths);
  // The frames keep their files' bytes: 800 MB are read before the alert, which
  // takes a sanitized build on a busy machine well past the usual bound.
  ASSERT_TRUE(waitUntil([&] { return !responder.alerts().isEmpty(); }, 150000));
  EXPECT_EQ(maker->frames().count(), 2);
  EXPECT_EQ(responder.alerts().first().message, "\nMaximum allowed file size is 1 GB");
  EXPECT_EQ(responder.alerts().first().buttons, QStringList{"OK"});

  // Once the frames are deleted, the total starts again from nothing.
  maker->deleteFrame(0);
  maker->deleteFrame(0);
  EXPECT_EQ(maker->frames().selectedIndex(), -1);
  maker->addFiles({paths[2]});
  ASSERT_TRUE(waitUntil([&] { return maker->frames().count() == 1; }));
  EXPECT_EQ(responder.alerts().size(), 1);
}

TEST_F(MakerTest, GifFramesKeepTheirDurationsWithinLimits) {
  maker->setGifFramesDataForEdit(
      {{"image", QVariantList{solid({10, 10}, Qt::red), solid({10, 10}, Qt::green),
                              solid({10, 10}, Qt::blue)}},
       {"duration", QVariantList{0, 3, 5000}}});
  ASSERT_TRUE(waitUntil([&] { return maker->frames().count() == 3; }));
  EXPECT_EQ(maker->frames().at(0)->duration(), 1);
  EXPECT_EQ(maker->frames().at(1)->duration(), 3);
  EXPECT_EQ(maker->frames().at(2)->duration(), 3600);
}

// The annotation drawn on a frame stays with that frame when frames move and
// go, and is in that frame of the written GIF.
TEST_F(MakerTest, AnnotationsFollowTheirFrameThroughReorderAndDelete) {
  const QList<GifFramePtr> frames = threeFrames(); // grey, green, blue
  const GifFramePtr annotated = frames[1];
  maker->selectFrame(1);
  canvas.document()->insertGraphic_atIndex(redBox(QRectF(10, 10, 30, 20)), 0);

  // The green frame itself dragged below the last row: it ends at index 2,
  // and the blue frame, now at the dragged row's index 1, is shown. The red
  // box must stay with the green frame, not go to the frame now at index 1.
  maker->moveFrame(1, 3);
  ASSERT_EQ(maker->frames().frames(), (QList<GifFramePtr>{frames[0], frames[2], frames[1]}));
  EXPECT_EQ(maker->shownFrame(), frames[2]);
  EXPECT_EQ(annotated->graphics.size(), 1);
  EXPECT_TRUE(frames[0]->graphics.isEmpty());
  EXPECT_TRUE(frames[2]->graphics.isEmpty());
  EXPECT_TRUE(canvas.graphics().isEmpty());

  // Another frame shown with the first one annotated, then a row dragged
  // past it: each frame keeps its own.
  maker->selectFrame(0);
  canvas.document()->insertGraphic_atIndex(redBox(QRectF(60, 50, 20, 20)), 0);
  maker->moveFrame(2, 1); // green above blue: grey, green, blue; green shown
  ASSERT_EQ(maker->frames().frames(), (QList<GifFramePtr>{frames[0], frames[1], frames[2]}));
  EXPECT_EQ(maker->shownFrame(), frames[2]);
  EXPECT_EQ(frames[0]->graphics.size(), 1);
  EXPECT_EQ(annotated->graphics.size(), 1);
  EXPECT_NE(frames[0]->graphics.first(), annotated->graphics.first());

  // Delete the grey frame: green and blue remain, green first and shown.
  maker->deleteFrame(0);
  ASSERT_EQ(maker->frames().frames(), (QList<GifFramePtr>{frames[1], frames[2]}));
  ASSERT_EQ(maker->shownFrame(), annotated);
  ASSERT_EQ(canvas.graphics().size(), 1); // back on the canvas
  maker->selectFrame(1);
  EXPECT_EQ(annotated->graphics.size(), 1);
  EXPECT_TRUE(canvas.graphics().isEmpty());
  maker->moveFrame(0, 2); // green last again: blue, green
  ASSERT_EQ(maker->frames().at(1), annotated);

  // Written at the frames' own size: the second frame of the GIF is green
  // with the box, the first one plain blue.
  maker->sizes().add(QSize(100, 80));
  maker->chooseSize(maker->sizes().sizes().indexOf(QSize(100, 80)));
  const QString gif = saveThrough("frames.gif", "GIF Image (*.gif)");
  ASSERT_FALSE(gif.isEmpty());
  QTemporaryDir out;
  const QList<QImage> decoded = gifFrames(gif, out.path());
  ASSERT_EQ(decoded.size(), 2);
  EXPECT_TRUE(near(decoded[1].pixel(25, 20), Qt::red))
      << QColor(decoded[1].pixel(25, 20)).name().toStdString();
  EXPECT_TRUE(near(decoded[1].pixel(70, 60), Qt::green));
  EXPECT_TRUE(near(decoded[0].pixel(25, 20), Qt::blue));
  EXPECT_TRUE(near(decoded[0].pixel(70, 60), Qt::blue));
}

TEST_F(MakerTest, SaveAsGifWritesDelaysAndEndlessLoopUnderTheChosenFormatsName) {
  const QList<GifFramePtr> frames = threeFrames();
  maker->setFrameDuration(0, 1);
  maker->setFrameDuration(1, 2);
  maker->setFrameDuration(2, 5);
  const QString gif = saveThrough("clip.png", "GIF Image (*.gif)");
  EXPECT_EQ(gif, dir.filePath("clip.gif"));
  EXPECT_EQ(gifDelays(gif), (QList<int>{100, 200, 500}));
  EXPECT_EQ(gifIterations(gif), 0);
  EXPECT_EQ(netscapeLoopField(gif), 0);
  EXPECT_EQ(QImage(gif).size(), QSize(1024, 768));

  // The same name again: the panel asks before replacing clip.gif, and
  // Cancel keeps it as it was.
  QFile first(gif);
  ASSERT_TRUE(first.open(QIODevice::ReadOnly));
  const QByteArray made = first.readAll();
  first.close();
  EXPECT_TRUE(saveThrough("clip.png", "GIF Image (*.gif)").isEmpty());
  ASSERT_EQ(responder.alerts().size(), 1);
  EXPECT_EQ(responder.alerts()[0].buttons, (QStringList{"Cancel", "Replace"}));
  ASSERT_TRUE(first.open(QIODevice::ReadOnly));
  EXPECT_EQ(first.readAll(), made);
  first.close();

  const QString movie = saveThrough("clip.png", "MP4 Movie (*.mp4)");
  EXPECT_EQ(movie, dir.filePath("clip.mp4"));
  const QJsonObject probe = media_test::probeJson(movie);
  EXPECT_NEAR(probe["format"].toObject()["duration"].toString().toDouble(), 8.0, 0.05);
}

TEST_F(MakerTest, QuickShareWritesIntoTheExportFolderAndStartsTheUpload) {
  threeFrames();
  // Closed gates (no session, another upload running, no road): nothing
  // is written and nothing pretends to work.
  RecordingRoad road;
  road.open = false;
  maker->createAndUploadToZelcorWithTypeGif(false);
  EXPECT_EQ(road.gateCalls, 1);
  EXPECT_FALSE(QDir(MakerFileNames::exportFolder()).exists());

  road.open = true;
  bool saved = false;
  maker->onUploaded = [&](bool uploaded) { saved = uploaded; };
  const QStringList &uploaded = road.uploaded;
  OutputUploadRequest request;
  request.tags = QStringLiteral("demo,gif");
  maker->createAndUploadToZelcorWithTypeGif(false, request);
  ASSERT_TRUE(waitUntil([&] { return !uploaded.isEmpty(); }));
  EXPECT_EQ(road.tags.first(), "demo,gif");
  EXPECT_TRUE(saved);
  const QFileInfo movie(uploaded.first());
  EXPECT_EQ(movie.absolutePath(), MakerFileNames::exportFolder());
  EXPECT_TRUE(movie.fileName().contains(QRegularExpression("^Korvel\\d+\\.mp4$")))
      << movie.fileName().toStdString();
  const QJsonObject probe = media_test::probeJson(movie.filePath());
  EXPECT_EQ(probe["streams"].toArray().first().toObject()["codec_name"].toString(), "h264");

  maker->createAndUploadToZelcorWithTypeGif(true);
  ASSERT_TRUE(waitUntil([&] { return uploaded.size() == 2; }));
  EXPECT_TRUE(uploaded[1].endsWith(".gif"));
  EXPECT_EQ(netscapeLoopField(uploaded[1]), 2);
  EXPECT_EQ(gifIterations(uploaded[1]), 3); // played three times: once and two repeats
}

// Two quick shares started back to back, each with its own name and tags:
// each file is named and tagged after its own command.
TEST_F(MakerTest, BackToBackQuickSharesEachKeepTheirOwnNameAndTags) {
  threeFrames();
  SKTDocument otherDocument;
  GraphicsSelection otherSelection;
  SKTGraphicView otherCanvas;
  otherCanvas.bindGraphics(&otherDocument);
  otherCanvas.bindSelection(&otherSelection);
  auto other = std::make_unique<GifMaker>(&otherCanvas, nullptr);
  other->setImagesToCreateGiforMovie({solid({100, 80}, Qt::red), solid({100, 80}, Qt::yellow)});
  ASSERT_TRUE(waitUntil([&] { return other->frames().count() == 2; }));

  RecordingRoad road;
  OutputUploadRequest first, second;
  first.name = "First.gif";
  first.tags = "one";
  second.name = "Second.mp4";
  second.tags = "two,three";
  maker->createAndUploadToZelcorWithTypeGif(true, first);
  other->createAndUploadToZelcorWithTypeGif(false, second);
  ASSERT_TRUE(waitUntil([&] { return road.uploaded.size() == 2; }));
  QMap<QString, QString> tagsByFile;
  for (int i = 0; i < 2; ++i)
    tagsByFile[QFileInfo(road.uploaded[i]).fileName()] = road.tags[i];
  EXPECT_EQ(tagsByFile,
            (QMap<QString, QString>{{"First.gif", "one"}, {"Second.mp4", "two,three"}}));
  other.reset();
  otherCanvas.cleanUp();
}

TEST_F(MakerTest, AFailedWriteIsReportedOnEveryRoute) {
  threeFrames();
  // A file where the destination's folder should be: nothing can be created there.
  QFile notAFolder(dir.filePath("not-a-folder"));
  ASSERT_TRUE(notAFolder.open(QIODevice::WriteOnly));
  notAFolder.close();
  const QString folder = notAFolder.fileName();

  bool finished = false, ok = true;
  QObject::connect(maker.get(), &GifMaker::writeFinished,
                   [&](GifMaker::Format, const QString &, bool good) {
                     finished = true;
                     ok = good;
                   });
  maker->saveTo(folder + "/clip.gif", GifMaker::Format::Gif);
  ASSERT_TRUE(waitUntil([&] { return finished; }));
  EXPECT_FALSE(ok);
  ASSERT_EQ(responder.alerts().size(), 1);
  EXPECT_TRUE(responder.alerts().first().message.startsWith("\nError Creating GIF"));

  // The quick share: the export folder cannot be made.
  finished = false;
  QFile::remove(MakerFileNames::exportFolder());
  QDir(MakerFileNames::exportFolder()).removeRecursively();
  QDir().mkpath(QFileInfo(MakerFileNames::exportFolder()).absolutePath());
  QFile blocker(MakerFileNames::exportFolder());
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
  blocker.close();
  RecordingRoad road;
  maker->createAndUploadToZelcorWithTypeGif(true);
  ASSERT_TRUE(waitUntil([&] { return responder.alerts().size() == 2; }));
  EXPECT_TRUE(road.uploaded.isEmpty());
  QFile::remove(MakerFileNames::exportFolder());

  // The quick share's file cannot take its place (a folder of that name).
  OutputUploadRequest blocked;
  blocked.name = "blocked.gif";
  ASSERT_TRUE(QDir().mkpath(MakerFileNames::exportFolder() + "/blocked.gif"));
  finished = false;
  maker->createAndUploadToZelcorWithTypeGif(true, blocked);
  ASSERT_TRUE(waitUntil([&] { return finished; }));
  EXPECT_FALSE(ok);
  ASSERT_EQ(responder.alerts().size(), 3);
  EXPECT_TRUE(responder.alerts()[2].message.startsWith("\nError Creating GIF"));
  EXPECT_TRUE(road.uploaded.isEmpty());
}

TEST_F(MakerTest, PreviewsGoToThePrivateFolderAndReplaceEachOther) {
  threeFrames();
  QString path;
  QObject::connect(maker.get(), &GifMaker::previewReady,
                   [&](GifMaker::Format, const QString &p) { path = p; });
  maker->makePreview(GifMaker::Format::Gif, QSize(200, 160));
  ASSERT_TRUE(waitUntil([&] { return !path.isEmpty(); }));
  const QString first = path;
  EXPECT_TRUE(first.startsWith(platform::Folders::privateTemp())) << first.toStdString();
  EXPECT_EQ(QImage(first).size(), QSize(200, 160));
  path.clear();
  maker->makePreview(GifMaker::Format::Movie, QSize(201, 161));
  ASSERT_TRUE(waitUntil([&] { return !path.isEmpty(); }));
  EXPECT_TRUE(path.endsWith(".mp4"));
  EXPECT_FALSE(QFile::exists(first));
  const QJsonObject stream = media_test::probeJson(path)["streams"].toArray().first().toObject();
  EXPECT_EQ(stream["width"].toInt(), 200); // even sides for H.264
  EXPECT_EQ(stream["height"].toInt(), 160);
}

// The frame list's own controls: a row dragged and dropped, the properties
// popup's Done and Delete.
TEST_F(MakerTest, TheFrameListDragsRowsAndEditsFrames) {
  const QList<GifFramePtr> frames = threeFrames();
  GifFramesPanel panel(*maker);
  GifFrameListModel *model = panel.model();
  ASSERT_EQ(model->rowCount(), 3);

  std::unique_ptr<QMimeData> drag(model->mimeData({model->index(0)}));
  ASSERT_TRUE(drag);
  EXPECT_TRUE(drag->hasFormat("MyPrivateTableViewDataType"));
  model->dropMimeData(drag.get(), Qt::MoveAction, 3, 0, {});
  ASSERT_TRUE(waitUntil([&] { return maker->frames().at(2) == frames[0]; }));
  EXPECT_EQ(maker->frames().at(0), frames[1]);

  panel.openProperties(1);
  FramePropertiesPopup *popup = panel.propertiesPopup();
  EXPECT_EQ(popup->row(), 1);
  EXPECT_EQ(popup->durationField()->value(), 2);
  popup->durationField()->setValue(9);
  popup->findChild<QPushButton *>("Done")->click();
  EXPECT_EQ(maker->frames().at(1)->duration(), 9);
  EXPECT_EQ(panel.totalsLabel()->text(), "Total Frames: 3  |  Total Duration: 13 secs");

  panel.openProperties(2);
  popup->findChild<QPushButton *>("Delete")->click();
  EXPECT_EQ(maker->frames().count(), 2);
  EXPECT_EQ(model->rowCount(), 2);
  EXPECT_EQ(maker->frames().selectedIndex(), 1); // the new last frame
}
