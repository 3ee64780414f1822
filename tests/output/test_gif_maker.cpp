// The GIF/MP4 maker: frames and their list, files coming in, output sizes,
// placement on the output picture, file names, and the written GIFs and
// movies read back with independent tools (ffmpeg, ffprobe, ImageMagick).
#include "MediaTestSupport.h"
#include "support/TestResponder.h"

#include "drawing/SKTDocument.h"
#include "drawing/SKTFreehand.h"
#include "drawing/SKTTextGraphics.h"
#include "drawing/WatermarkManager.h"
#include "drawing/canvas/GraphicsSelection.h"
#include "drawing/canvas/SKTGraphicView.h"
#include "output/maker/CanvasSizeList.h"
#include "output/maker/DragDropFilesBox.h"
#include "output/maker/FrameIntake.h"
#include "output/maker/FrameRenderer.h"
#include "output/maker/GifFrameList.h"
#include "output/maker/GifMaker.h"
#include "output/maker/MakerFileNames.h"
#include "output/maker/MakerPreviewPanel.h"
#include "platform/Folders.h"
#include "platform/Settings.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QMimeData>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>
#include <QUrl>

#include <functional>
#include <thread>

#include <unistd.h>

using platform::Presenters::TestResponder;

namespace {

// Checks a frame maker from the frame list through file intake, output sizes, placement,
// annotation drawing, file names and preview layout to the drop box. The helpers here build flat
// pictures, in-memory frames and PNG files on disk, and most tests feed these or a table of cases
// to one class and compare exact results. The intake tests share a fixture whose temporary folder
// lasts for one test. The size-list test is the one that changes stored settings, so it clears its
// key before loading. The annotation test compares two drawing paths, one on the canvas and one on
// a second thread.
QImage solid(QSize size, QColor color) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(color);
  return image;
}

// The default of 2 seconds is what the totals test relies on: three such frames add up to 6 secs.
GifFramePtr frameOf(QColor color, qint64 duration = 2) {
  return GifGraphicsModel::make(solid(QSize(40, 30), color), duration);
}

// A failed save is recorded as a test failure, but the path is returned all the same, so the
// caller's later checks run on a file that may not exist.
QString writePng(const QString &path, QColor color, QSize size = QSize(64, 48)) {
  EXPECT_TRUE(solid(size, color).save(path, "PNG"));
  return path;
}

// A real PNG stretched to `bytes` with a hole (no disk space used): image
// readers stop at the PNG's end, the file system reports the full size.
QString sparsePng(const QString &path, qint64 bytes) {
  writePng(path, Qt::blue);
  QFile file(path);
  // ReadWrite keeps the PNG already in the file; WriteOnly alone would truncate it, and the
  // stretched file would no longer read as an image.
  EXPECT_TRUE(file.open(QIODevice::ReadWrite));
  EXPECT_TRUE(file.resize(bytes));
  return path;
}

} // namespace

// ---------------------------------------------------------------------------
// The frame list

TEST(GifFrameList, DragReorderLandsWhereTheRowWasDropped) {
  struct Case {
    // dropRow is a row number from before the move, while landed is the index afterwards. Moving 0
    // to drop row 3 first takes row 0 out, so the rows below it shift up by one and the frame ends
    // at 2.
    int from, dropRow, landed;
    QList<int> order; // original indexes after the move
  };
  const QList<Case> cases = {
      {0, 3, 2, {1, 2, 0, 3, 4}}, // downward: the row above the drop row
      {4, 1, 1, {0, 4, 1, 2, 3}}, // upward: the drop row itself
      {2, 5, 4, {0, 1, 3, 4, 2}}, // dropped below the last row
      {3, 3, 3, {0, 1, 2, 3, 4}}, // dropped on itself
  };
  for (const Case &c : cases) {
    GifFrameList list;
    QList<GifFramePtr> frames;
    for (int i = 0; i < 5; ++i)
      frames << frameOf(QColor(i * 40, 0, 0));
    // The local list keeps the original order, so after the move each row can be compared by
    // pointer with frames[order[i]]. This proves that the same frame objects were moved, not equal
    // copies.
    list.append(frames);
    EXPECT_EQ(list.moveFrame(c.from, c.dropRow), c.landed) << c.from << "->" << c.dropRow;
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(list.at(i), frames[c.order[i]]) << c.from << "->" << c.dropRow << " row " << i;
    // The selection is expected at the source row number, not at the landing row: after 0 -> 3 the
    // moved frame sits at 2 while the selected index is 0.
    EXPECT_EQ(list.selectedIndex(), c.from);
  }
  GifFrameList list;
  list.append({frameOf(Qt::red)});
  // With one frame, index 1 is no valid source, and drop row 2 lies beyond the end. A drop row
  // equal to the count is still accepted, as the case with drop row 5 of five frames shows, so the
  // bound for the drop row is one higher than for the source.
  EXPECT_EQ(list.moveFrame(1, 0), -1);
  EXPECT_EQ(list.moveFrame(0, 2), -1);
}

TEST(GifFrameList, DeletingSelectsTheNeighbourAndEmptyingGivesMinusOne) {
  GifFrameList list;
  const GifFramePtr a = frameOf(Qt::red), b = frameOf(Qt::green), c = frameOf(Qt::blue);
  list.append({a, b, c});
  // removeAt returns the index selected after the removal, not the index removed. Here a and b
  // remain, so the selection falls back from 2 to 1.
  EXPECT_EQ(list.removeAt(2), 1); // the last of three: the new last
  EXPECT_EQ(list.selectedFrame(), b);
  list.append({c});
  // The list is a, b, c again. Removing b moves c from index 2 to index 1, so the number stays the
  // same while the selected frame changes.
  EXPECT_EQ(list.removeAt(1), 1); // the middle one: the frame moved into its place
  EXPECT_EQ(list.selectedFrame(), c);
  // An index out of range leaves the list and the selection as they were, so the call still
  // answers 1.
  EXPECT_EQ(list.removeAt(5), 1); // nothing to remove
  list.removeAt(0);
  // The frame removed just before left c alone, and this call empties the list. With nothing to
  // select, the answer is -1.
  EXPECT_EQ(list.removeAt(0), -1);
  EXPECT_TRUE(list.isEmpty());
}

TEST(GifFrameList, TotalsAndDurationLimits) {
  GifFrameList list;
  list.append({frameOf(Qt::red), frameOf(Qt::green), frameOf(Qt::blue)});
  EXPECT_EQ(list.totalsText(), "Total Frames: 3  |  Total Duration: 6 secs");

  // Durations are clamped to 1 to 3600 seconds. The last case guards the 64-bit path: the low 32
  // bits of 1 << 40 are zero, so narrowing to int before the clamp would give 1 instead of 3600.
  const QList<std::pair<qint64, qint64>> durations = {
      {0, 1}, {-5, 1}, {1, 1}, {7, 7}, {3600, 3600}, {3601, 3600}, {1LL << 40, 3600}};
  for (auto [typed, kept] : durations) {
    GifGraphicsModel frame;
    frame.setDuration(typed);
    EXPECT_EQ(frame.duration(), kept) << typed;
  }
}

// ---------------------------------------------------------------------------
// Files coming in

class FrameIntakeTest : public ::testing::Test {
protected:
  // Removed with its contents when the test's fixture is destroyed, so files made in one test
  // can't be seen by the next.
  QTemporaryDir dir;
  QString path(const QString &name) const { return dir.filePath(name); }
};

TEST_F(FrameIntakeTest, OneGigabyteLimitCountsMillionsOfBytes) {
  const QStringList three = {sparsePng(path("a.png"), 400'000'000),
                             sparsePng(path("b.png"), 400'000'000),
                             sparsePng(path("c.png"), 300'000'000)};
  // The sizes are added in list order: 400 + 400 = 800 million bytes fits, and 300 more would make
  // 1100, above the limit of 1024. The third file goes to leftOver, not to skipped, because
  // nothing is wrong with the file itself.
  FrameIntake::Plan plan = FrameIntake::plan(three, 0);
  EXPECT_EQ(plan.accepted, three.mid(0, 2));
  EXPECT_TRUE(plan.overLimit);
  EXPECT_EQ(plan.leftOver, three.mid(2));

  // The limit is inclusive and decimal. 1,024,000,000 bytes pass and 1,024,001,000 do not,
  // although the latter is still below a binary gigabyte of 1,073,741,824 bytes.
  const QString exact = sparsePng(path("exact.png"), 1'024'000'000);
  EXPECT_FALSE(FrameIntake::plan({exact}, 0).overLimit);
  const QString over = sparsePng(path("over.png"), 1'024'001'000);
  EXPECT_TRUE(FrameIntake::plan({over}, 0).overLimit);
  // What the maker already holds counts.
  EXPECT_TRUE(FrameIntake::plan({path("c.png")}, 800).overLimit);
  // The second argument is what is already held, in millions of bytes. 700 + 300 = 1000 stays
  // within 1024, while the 800 above gives 1100 and goes over.
  EXPECT_FALSE(FrameIntake::plan({path("c.png")}, 700).overLimit);
}

TEST_F(FrameIntakeTest, EachFileIsCheckedAndTheSkippedOnesNamed) {
  const QString good = writePng(path("good.png"), Qt::red);
  // The name ends in .png but the content is text, so this file is refused only if the check reads
  // the content and doesn't trust the extension.
  QFile text(path("notes.png"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("just some text, not a picture");
  // Closing writes out the buffered text. Without it the check could meet an empty file instead of
  // one with the wrong content.
  text.close();
  const QString trashFiles =
      QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash/files";
  ASSERT_TRUE(QDir().mkpath(trashFiles));
  const QString trashed = writePng(trashFiles + "/old.png", Qt::green);
  // Trash on another volume is a folder named after the numeric user id, so the name is built from
  // getuid(). This covers a trash path that lies outside the user's own data folder.
  const QString volumeTrash = path(QStringLiteral(".Trash-%1/files").arg(::getuid()));
  ASSERT_TRUE(QDir().mkpath(volumeTrash));
  const QString onVolume = writePng(volumeTrash + "/v.png", Qt::green);

  // The good file comes last, which shows that a refused file doesn't stop the ones after it. The
  // skipped entries keep the order of the input, and the index checks below depend on that.
  const FrameIntake::Plan plan =
      FrameIntake::plan({path("missing.png"), text.fileName(), trashed, onVolume, good}, 0);
  EXPECT_EQ(plan.accepted, QStringList{good});
  ASSERT_EQ(plan.skipped.size(), 4);
  EXPECT_EQ(plan.skipped[0].reason, "not found");
  EXPECT_EQ(plan.skipped[1].reason, "not an image");
  EXPECT_EQ(plan.skipped[2].reason, "in the trash");
  EXPECT_EQ(plan.skipped[3].reason, "in the trash");
  const QString message = FrameIntake::userMessage(false, plan.skipped);
  EXPECT_TRUE(message.contains("notes.png (not an image)")) << message.toStdString();
  EXPECT_TRUE(message.contains("old.png (in the trash)")) << message.toStdString();
  // The trash sentence leads the message even though two files with other reasons were skipped
  // before the trashed ones.
  EXPECT_TRUE(message.startsWith("Can't access files from trash directory"));
  EXPECT_EQ(FrameIntake::userMessage(true, {}), "Maximum allowed file size is 1 GB");
  EXPECT_TRUE(FrameIntake::userMessage(false, {}).isEmpty());
}

TEST_F(FrameIntakeTest, FramesKeepTheirPicturesCompressedAndWhole) {
  // A frame from a file keeps the file's bytes: it still shows the same
  // pixels after the file is gone, and counts the file's size.
  QImage drawn(320, 200, QImage::Format_RGB32);
  drawn.fill(Qt::white);
  // The painter is a temporary that ends with this statement, so it has let go of the image before
  // the image is saved and compared.
  QPainter(&drawn).fillRect(20, 30, 100, 60, Qt::red);
  const QString file = path("drawn.png");
  ASSERT_TRUE(drawn.save(file, "PNG"));
  // The size is read now because the file is removed before the frame's picture is checked.
  const qint64 fileSize = QFileInfo(file).size();
  FrameIntake::Built built = FrameIntake::build({file});
  ASSERT_EQ(built.frames.size(), 1);
  const GifFramePtr fromFile = built.frames.first();
  EXPECT_EQ(fromFile->byteSize(), fileSize);
  QFile::remove(file);
  // QImage equality also compares the format, and the decoder may choose another one than RGB32.
  // Converting first leaves the pixels as the thing compared.
  EXPECT_EQ(fromFile->imageGif.image().convertToFormat(QImage::Format_RGB32), drawn);
  EXPECT_EQ(fromFile->imageGif.size(), drawn.size());
  // A frame made in memory keeps a lossless copy (alpha included) and
  // counts the picture's own size.
  QImage translucent(64, 48, QImage::Format_ARGB32);
  // An alpha of 77 would be lost in a copy without transparency. ARGB32 isn't premultiplied, so
  // the colour values can be expected back exactly.
  translucent.fill(qRgba(10, 200, 30, 77));
  const GifFramePtr made = GifGraphicsModel::make(translucent, 2);
  EXPECT_EQ(made->imageGif.image().convertToFormat(QImage::Format_ARGB32), translucent);
  // No file size exists for a frame made in memory, so the uncompressed size counts: 64 x 48
  // pixels at 4 bytes each is 12,288 bytes.
  EXPECT_EQ(made->byteSize(), translucent.sizeInBytes());
  // A null picture still gives a frame object, one whose picture is null, so callers test the
  // picture rather than the pointer.
  EXPECT_TRUE(GifGraphicsModel::make(QImage(), 2)->imageGif.isNull());
}

// A one-colour picture stored with a palette (1 or 8 bits, as image tools
// write a flat colour) gives a thumbnail of that colour, not a grey dither.
TEST_F(FrameIntakeTest, PaletteFilesGiveThumbnailsOfTheirOwnColour) {
  for (const QImage::Format format : {QImage::Format_Mono, QImage::Format_Indexed8}) {
    QImage flat(800, 600, format);
    // Entry 0 is red and entry 1 is black, and the fill below uses entry 0. Black is in the table
    // but in no pixel, so a thumbnail with any other colour shows that the scaling mixed or
    // dithered.
    flat.setColorTable({qRgb(255, 0, 0), qRgb(0, 0, 0)});
    flat.fill(0);
    const QString file = path(QStringLiteral("flat%1.png").arg(int(format)));
    ASSERT_TRUE(flat.save(file, "PNG"));
    // Guards the test itself: if the PNG came back with full colour, the palette path would not be
    // exercised and the check below would prove nothing.
    ASSERT_LE(QImageReader(file).read().depth(), 8) << "the file keeps its palette";
    FrameIntake::Built built = FrameIntake::build({file});
    ASSERT_EQ(built.frames.size(), 1);
    const QImage thumb = built.frames.first()->imageThumbnail;
    ASSERT_FALSE(thumb.isNull());
    int off = 0;
    for (int y = 0; y < thumb.height(); ++y)
      for (int x = 0; x < thumb.width(); ++x)
        off += thumb.pixel(x, y) != qRgb(255, 0, 0);
    EXPECT_EQ(off, 0) << "format " << int(format);
  }
}

// ---------------------------------------------------------------------------
// Output sizes

TEST(CanvasSizeList, DefaultsAreStoredAndTheListSortsByNumber) {
  // Without a stored value, load() falls back to the defaults. A list left by an earlier run would
  // otherwise decide the result.
  platform::UserDefaults::standard().remove(settings::canvasSizes.key());
  CanvasSizeList sizes = CanvasSizeList::load();
  const QList<QSize> defaults = {QSize(1024, 768), QSize(1280, 1024), QSize(1680, 1050),
                                 QSize(1920, 1080)};
  EXPECT_EQ(sizes.sizes(), defaults);
  EXPECT_TRUE(platform::UserDefaults::standard().contains(settings::canvasSizes.key()));
  EXPECT_EQ(sizes.selected(), QSize(1024, 768));

  sizes.select(3); // 1920 x 1080 in use
  // The new sizes are given out of order on purpose. A sort by text would put "800" after "1024";
  // by number it comes first.
  sizes.add(QSize(800, 600));
  sizes.add(QSize(1366, 768));
  sizes.add(QSize(2560, 1440));
  sizes.add(QSize(800, 600)); // listed once
  const QList<QSize> sorted = {QSize(800, 600),  QSize(1024, 768),  QSize(1280, 1024),
                               QSize(1366, 768), QSize(1680, 1050), QSize(1920, 1080),
                               QSize(2560, 1440)};
  EXPECT_EQ(sizes.sizes(), sorted);
  EXPECT_EQ(sizes.selected(), QSize(1920, 1080)); // adding never changes the size in use
  // The index follows the size in use. It was 3, and 800 x 600 and 1366 x 768 were inserted before
  // it, which makes 5; 2560 x 1440 comes after it and changes nothing.
  EXPECT_EQ(sizes.selectedIndex(), 5);

  // Stored as texts, read back in the same order; broken entries dropped.
  QVariantList stored =
      platform::UserDefaults::standard().value(settings::canvasSizes.key()).toList();
  EXPECT_EQ(stored.first().toMap().value("width").toString(), "800");
  // Three ways for an entry to be broken: not a number, below the minimum of 1, and above the
  // maximum width of 7680. They are dropped one by one, and the valid entries beside them survive.
  stored << QVariantMap{{"width", "abc"}, {"height", "10"}}
         << QVariantMap{{"width", "0"}, {"height", "10"}}
         << QVariantMap{{"width", "9000"}, {"height", "10"}};
  platform::UserDefaults::standard().setValue(settings::canvasSizes.key(), stored);
  EXPECT_EQ(CanvasSizeList::load().sizes(), sorted);
}

TEST(CanvasSizeList, CustomSizesAreCheckedBeforeAnyWriter) {
  struct Case {
    // Width and height are texts because validate() takes them as typed, so empty fields, signs
    // and stray letters are among its inputs.
    QString width, height;
    QString refusal; // empty: accepted
  };
  const QString atLeast = "Please enter a width and a height of at least 1";
  const QList<Case> cases = {
      {"7680", "4320", ""},
      {"1", "1", ""},
      {"7681", "100", "Maximum allowed width is 7680"},
      {"7681", "4321", "Maximum allowed width is 7680"}, // the width first
      {"100", "4321", "Maximum allowed hieght is 4320"},
      {"0", "100", atLeast},
      {"100", "0", atLeast},
      {"", "100", atLeast},
      {"-640", "480", atLeast},
      {"12a", "480", atLeast},
  };
  for (const Case &c : cases) {
    QSize size;
    // validate() returns an optional refusal text, and no value means the size was accepted.
    // value_or turns that into an empty string, which matches the empty refusal in the table.
    const auto refusal = CanvasSizeList::validate(c.width, c.height, &size);
    EXPECT_EQ(refusal.value_or(QString()), c.refusal)
        << c.width.toStdString() << "x" << c.height.toStdString();
    if (c.refusal.isEmpty()) {
      // The parsed size is checked for accepted input alone, so this test sets no rule for what
      // size holds after a refusal.
      EXPECT_EQ(size, QSize(c.width.toInt(), c.height.toInt()));
    }
  }
  // Odd numbers go down to the next even one, 641 x 481 to 640 x 480, but never to zero: 1 goes up
  // to 2. Even sizes pass unchanged.
  EXPECT_EQ(CanvasSizeList::evenForMovie(QSize(641, 481)), QSize(640, 480));
  EXPECT_EQ(CanvasSizeList::evenForMovie(QSize(1, 1)), QSize(2, 2));
  EXPECT_EQ(CanvasSizeList::evenForMovie(QSize(1024, 768)), QSize(1024, 768));
}

// ---------------------------------------------------------------------------
// Placement on the output picture

TEST(FramePlacement, KeepAspectNeverEnlargesFillFitsBothWays) {
  struct Case {
    QSize picture, target;
    bool keepAspect;
    QRect expected;
  };
  const QList<Case> cases = {
      {{400, 300}, {1024, 768}, true, {312, 234, 400, 300}},
      {{400, 300}, {1024, 768}, false, {0, 0, 1024, 768}},
      {{1000, 1000}, {1920, 1080}, true, {460, 40, 1000, 1000}},
      {{1000, 1000}, {1920, 1080}, false, {420, 0, 1080, 1080}},
      {{3840, 2160}, {1024, 768}, true, {0, 96, 1024, 576}}, // reduced either way
      {{0, 0}, {1024, 768}, true, {}},
  };
  // The rectangle is centred in each case. 400 x 300 kept at its size in 1024 x 768 starts at
  // (1024 - 400) / 2 = 312 and (768 - 300) / 2 = 234. Filling 1920 x 1080 with a square scales it
  // to 1080 and leaves 420 on each side. An empty picture gives an empty rectangle.
  for (const Case &c : cases)
    EXPECT_EQ(FramePlacement::rectFor(c.picture, c.target, c.keepAspect), c.expected)
        << c.picture.width() << "x" << c.picture.height() << " keep " << c.keepAspect;

  // The pixels: the picture where the rectangle says, the background around.
  const QImage out =
      FramePlacement::render(solid({400, 300}, Qt::red), {1024, 768}, Qt::blue, true);
  EXPECT_EQ(out.size(), QSize(1024, 768));
  EXPECT_EQ(out.pixel(312, 234), QColor(Qt::red).rgb());
  // 400 columns starting at 312 end at 711, and 300 rows starting at 234 end at 533. The picture's
  // first and last pixels and their neighbours outside are sampled, so an error of one pixel
  // shows.
  EXPECT_EQ(out.pixel(711, 533), QColor(Qt::red).rgb());
  EXPECT_EQ(out.pixel(311, 234), QColor(Qt::blue).rgb());
  EXPECT_EQ(out.pixel(712, 533), QColor(Qt::blue).rgb());
}

// ---------------------------------------------------------------------------
// File names

// The frames' annotations are drawn on the media engine's thread, without
// the editor's canvas (a widget): each kind of graphic, and all of them
// stacked, must come out pixel for pixel as the canvas exports them, and
// the copies must be drawn and freed on that thread.
TEST(FrameFlattener, DrawsOnAWorkerWhatTheCanvasExports) {
  // A busy picture, so that magnifiers and pixelate areas have something to
  // show.
  QImage picture(320, 200, QImage::Format_RGB32);
  {
    // The extra braces end the painter before the picture is handed to the canvas and the worker.
    QPainter p(&picture);
    QLinearGradient g(0, 0, 320, 200);
    g.setColorAt(0, QColor(30, 120, 220));
    g.setColorAt(1, QColor(240, 200, 40));
    p.fillRect(picture.rect(), g);
    for (int x = 0; x < 320; x += 7)
      p.fillRect(x, (x * 13) % 200, 5, 5, QColor::fromHsv((x * 5) % 360, 255, 200));
  }
  using Set = std::function<void(SKTGraphic &)>;
  const auto text = [](const QString &t) {
    // The text is captured by value because the returned function is stored in the table and runs
    // after this lambda's argument is gone. The cast is unchecked, so it may be used only for
    // kinds built on SKTTextGraphic.
    return [t](SKTGraphic &g) { static_cast<SKTTextGraphic &>(g).setScriptingContents(t, false); };
  };
  const auto stroke = [](SKTGraphic &g) {
    for (const QPointF p : {QPointF(60, 70), QPointF(90, 40), QPointF(130, 90)})
      static_cast<SKTFreehandGraphic &>(g).setEndPoint(p);
  };
  const struct Case {
    const char *kind;
    QRectF bounds;
    Set set;
  } cases[] = {
      {"SKTRectangle", {20, 20, 80, 50}, [](SKTGraphic &g) { g.setDrawingFill(true); }},
      {"SKTCircle", {150, 40, 90, 70}, {}},
      {"SKTLine", {10, 150, 200, 30}, {}},
      {"SKTArrow", {200, 20, 100, 120}, {}},
      {"SKTText", {40, 110, 160, 50}, text("Label on the frame")},
      {"SKTStep", {250, 130, 50, 50}, text("7")},
      {"SKTMagnifier", {100, 60, 90, 90}, {}},
      {"SKTMagnifier", {0, 50, 320, 60}, {}}, // as wide as the picture: no effect drawn
      {"SKTPixelate", {180, 100, 120, 80}, {}},
      {"SKTPixelate", {-30, -20, 90, 70}, {}}, // partly off the picture
      {"SKTWatermark", {60, 30, 150, 90},
       [](SKTGraphic &g) { g.setWatermarkUrl(WatermarkManager::DefaultWatermarkName); }},
      {"SKTHightlighter", {30, 60, 140, 30}, {}},
      {"SKTHandLine", {50, 50, 1, 1}, stroke},
  };

  SKTGraphicList all;
  QList<SKTGraphicList> lists;
  for (const Case &c : cases) {
    // One graphic is made per case and goes both into a list of its own and into the stack of all
    // kinds. The lists share the object, so both rounds draw the same settings.
    SKTGraphicPtr g = SKTGraphic::createWithStyle(QString::fromLatin1(c.kind),
                                                  QColor(255, 255, 0, 90), Qt::red, Qt::blue,
                                                  std::nullopt);
    ASSERT_TRUE(g) << c.kind;
    g->setStrokeWidth(3);
    g->setBounds(c.bounds);
    // An empty std::function throws when called, and several cases leave it empty because bounds
    // and style are enough for them.
    if (c.set)
      c.set(*g);
    lists << SKTGraphicList{g};
    all << g;
  }
  lists << all;

  SKTDocument document;
  GraphicsSelection selection;
  SKTGraphicView canvas;
  canvas.bindGraphics(&document);
  canvas.bindSelection(&selection);
  canvas.setSelectedImage(picture);
  for (qsizetype i = 0; i < lists.size(); ++i) {
    const std::string name = i < qsizetype(std::size(cases)) ? cases[i].kind : "all stacked";
    canvas.setgraphics(lists[i]);
    const QImage expected = canvas.imageRepresentation();
    // The canvas gives up the graphics before they are copied, so the copies aren't taken from
    // graphics the canvas is still showing.
    canvas.setgraphics({});

    // Copying happens here, on the thread that owns the originals. The worker receives the copies
    // and never touches the originals.
    SKTGraphicList copies = FrameFlattener::detachedCopies(lists[i]);
    ASSERT_EQ(copies.size(), lists[i].size());
    QImage drawn;
    bool ownedByWorker = true;
    std::thread worker([&] {
      // Adoption comes first on the worker, so that the thread check, the drawing and the release
      // below all concern graphics that already belong to it.
      FrameFlattener::adoptGraphics(copies);
      for (const SKTGraphicPtr &g : copies)
        ownedByWorker = ownedByWorker && g->thread() == QThread::currentThread();
      drawn = FrameFlattener::flatten(picture, copies);
      copies.clear(); // freed where they were drawn
    });
    // The worker writes drawn and ownedByWorker through references, so they may be read only after
    // the join. The worker records the ownership result in a flag, and the checks run here.
    worker.join();
    EXPECT_TRUE(ownedByWorker) << name;
    ASSERT_EQ(drawn.size(), expected.size()) << name;
    // Guards against a false match: if neither path drew anything, the two results would be equal
    // and the comparison below would pass.
    EXPECT_NE(drawn.convertToFormat(QImage::Format_RGB32), picture) << name << ": nothing drawn";
    EXPECT_EQ(drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied),
              expected.convertToFormat(QImage::Format_ARGB32_Premultiplied))
        << name;
  }
  canvas.cleanUp();
}

TEST(MakerFileNames, QuickShareAndSavePanelNames) {
  const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
  // An empty name gives "Korvel" plus the seconds since the start of 2001 in UTC, rounded to the
  // nearest: 600.4 gives 600 and 600.6 gives 601.
  EXPECT_EQ(MakerFileNames::quickShareBaseName("", reference.addMSecs(600'400)), "Korvel600");
  EXPECT_EQ(MakerFileNames::quickShareBaseName("", reference.addMSecs(600'600)), "Korvel601");
  // A stored name loses its folders and its extension, whatever the extension's case. ".." leaves
  // no usable name, so the time-based one is used, and the reference time itself gives 0 seconds.
  const QList<std::pair<QString, QString>> stored = {
      {"clip.gif", "clip"},   {"clip.MP4", "clip"},
      {"holiday", "holiday"}, {"../../.ssh/evil.mp4", "evil"},
      {"..", "Korvel0"},
  };
  for (const auto &[name, base] : stored)
    EXPECT_EQ(MakerFileNames::quickShareBaseName(name, reference), base) << name.toStdString();
  EXPECT_TRUE(MakerFileNames::exportFolder().endsWith("/Documents/Korvel/AnnotateVideo"));

  EXPECT_EQ(MakerFileNames::withExtension("/d/clip.png", "gif"), "/d/clip.gif");
  EXPECT_EQ(MakerFileNames::withExtension("/d/clip.png", "mp4"), "/d/clip.mp4");
  EXPECT_EQ(MakerFileNames::withExtension("/d/clip", "gif"), "/d/clip.gif");
  // The dot in the folder name isn't taken for the start of an extension, so the new one is
  // appended to the file name.
  EXPECT_EQ(MakerFileNames::withExtension("/d.x/clip", "gif"), "/d.x/clip.gif");
}

TEST(MakerPreviewPanel, PlayersSitCentredAndNoLargerThanThePanel) {
  struct Case {
    QSize panel, chosen;
    QRect expected;
  };
  // 60 rows of the panel are kept for the controls, so a height of 460 leaves 400. Width and
  // height are limited separately, not scaled together: 1024 x 768 becomes 500 x 400. In the
  // second case the offsets are (1200 - 1024) / 2 = 88 and (800 - 768) / 2 = 16.
  const QList<Case> cases = {
      {{500, 460}, {1024, 768}, {0, 0, 500, 400}},
      {{1200, 860}, {1024, 768}, {88, 16, 1024, 768}},
      {{1200, 860}, {640, 480}, {280, 160, 640, 480}},
      {{300, 50}, {640, 480}, {}}, // no room under the controls
  };
  for (const Case &c : cases)
    EXPECT_EQ(MakerPreviewPanel::playerRect(c.panel, c.chosen), c.expected)
        << c.panel.width() << "x" << c.panel.height();
}

TEST_F(FrameIntakeTest, TheDropBoxTakesOnlyDragsOfPictures) {
  const QUrl png = QUrl::fromLocalFile(writePng(path("a.png"), Qt::red));
  QFile text(path("b.png"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("text");
  text.close();
  const QUrl fake = QUrl::fromLocalFile(text.fileName());
  EXPECT_TRUE(DragDropFilesBox::acceptsFiles({png}));
  EXPECT_TRUE(DragDropFilesBox::acceptsFiles({png, png}));
  // One file that isn't a picture refuses the whole drag, unlike the intake plan, which skips bad
  // files and keeps the good ones.
  EXPECT_FALSE(DragDropFilesBox::acceptsFiles({png, fake}));
  EXPECT_FALSE(DragDropFilesBox::acceptsFiles({}));
  EXPECT_FALSE(DragDropFilesBox::acceptsFiles({QUrl("https://example.org/a.png")}));

  // A drag of a picture that, once dropped, brings no file is answered
  // with the paste error.
  platform::Presenters::TestResponder responder;
  DragDropFilesBox box;
  // Enter and drop get different data, which is how a drag can look acceptable and then deliver
  // nothing. The events hold plain pointers, so both objects must outlive them.
  QMimeData picture, nothing;
  picture.setUrls({png});
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &picture, Qt::LeftButton, {});
  QCoreApplication::sendEvent(&box, &enter);
  // sendEvent delivers at once, so the answer is already in the event. A refused enter would make
  // the drop below meaningless, hence the assertion.
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &nothing, Qt::LeftButton, {});
  QCoreApplication::sendEvent(&box, &drop);
  EXPECT_FALSE(drop.isAccepted());
  ASSERT_EQ(responder.alerts().size(), 1);
  EXPECT_EQ(responder.alerts()[0].message, "Paste Error");
  EXPECT_EQ(responder.alerts()[0].informativeText, "Sorry, but the past operation failed");
}
