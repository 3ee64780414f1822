// The video road of the running program on the X display, as a user walks
// it: the tray menu's "Capture Video", a region dragged with the pointer
// over a test pattern, recorded by the real engine for a few seconds and
// stopped; the movie opens in the editor's video mode, where a rectangle
// and an arrow are drawn with the pointer, the rectangle's range knobs are
// dragged, the movie is played and exported. The exported movie decodes
// without an error and shows the rectangle in the frames of its range only.
// The same road for a movie opened from a file. Only the hotkeys and the
// questions (the save panel) are test doubles.
#include "RunningProgram.h"

#include "appcore/AppDelegate.h"
#include "drawing/SKTDocument.h"
#include "drawing/canvas/SKTGraphicView.h"
#include "editor/CanvasWindowController.h"
#include "output/MediaTestSupport.h"
#include "output/video/AnnotateVideoHelperWindow.h"
#include "output/video/VideoAnnotationController.h"
#include "output/video/VideoAnnotationMode.h"
#include "output/video/VideoControlBar.h"
#include "output/video/VideoEditorContent.h"
#include "output/video/VideoExportController.h"
#include "platform/UserDefaults.h"
#include "recording/DrawMouseBoxView.h"
#include "recording/RecordingWidgets.h"
#include "recording/ScreenRecordingWindowController.h"
#include "support/PatternWindow.h"
#include "support/TestResponder.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace output::video;
using testing_support::PatternWindow;
using testing_support::waitUntil;

namespace {

void pause(int ms) {
  waitUntil([] { return false; }, ms);
}

int xdo(const QStringList &args) {
  return testing_support::xdotool(args);
}

void pointerTo(const QPoint &at) {
  // --sync waits for the pointer to move, for long when it is there already.
  if (QCursor::pos() != at)
    xdo({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
}

// A press, a few steps of movement and a release with the X pointer.
void drag(const QPoint &from, const QPoint &to) {
  pointerTo(from);
  pause(100);
  xdo({"mousedown", "1"});
  pause(80);
  for (int step = 1; step <= 6; ++step) {
    pointerTo(from + (to - from) * step / 6);
    pause(40);
  }
  pause(80);
  xdo({"mouseup", "1"});
  pause(150);
}

void click(QWidget *w) {
  ASSERT_TRUE(w && w->isVisible());
  pointerTo(w->mapToGlobal(w->rect().center()));
  pause(80);
  xdo({"click", "1"});
  pause(150);
}

class VideoRoad : public ::testing::Test {
protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
      GTEST_SKIP() << "needs the X display";
    platform::UserDefaults::standard().setValue("isFirstTime", "NO");
    program = std::make_unique<RunningProgram>();
    app = program->app;
  }
  void TearDown() override {
    if (app && app->GetCanvas())
      app->GetCanvas()->setIsSaved(true);
    program.reset();
  }

  // The editor in video mode with its movie open, once it has come.
  VideoAnnotationMode *videoMode() const {
    CanvasWindowController *editor = app->canvasWindow();
    if (!editor || !editor->isVideo() || !editor->window()->isVisible())
      return nullptr;
    auto *content = dynamic_cast<VideoEditorContent *>(editor->videoContent());
    return content ? content->mode() : nullptr;
  }

  // A point of the video canvas at a fraction of the movie's picture.
  QPoint onPicture(double fx, double fy) const {
    SKTGraphicView *canvas = app->canvasWindow()->graphicViewVideo();
    return canvas->mapToGlobal(QPoint(int(canvas->width() * fx), int(canvas->height() * fy)));
  }

  // Draws, moves the knobs, plays and exports; checks the exported movie.
  void annotatePlayAndExport(const QString &movie, QSize movieSize);

  AppDelegate *app = nullptr;
  platform::Presenters::TestResponder responder;
  std::unique_ptr<RunningProgram> program;
  QTemporaryDir dir;
};

void VideoRoad::annotatePlayAndExport(const QString &movie, QSize movieSize) {
  ASSERT_TRUE(waitUntil([&] { return videoMode() != nullptr; }))
      << "the movie did not open in the editor's video mode";
  CanvasWindowController *editor = app->canvasWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(editor->window()));
  VideoAnnotationMode *mode = videoMode();
  EXPECT_EQ(mode->movieSize(), movieSize);
  VideoAnnotationController *annotations = mode->annotations();
  const double duration = mode->player()->duration().seconds();
  ASSERT_GE(duration, 3.5);
  pause(500);

  // A rectangle from the toolbar, dragged on the picture: an annotation
  // with its thumbnail (grabbed off the main thread) and the time editor.
  click(editor->views().toolButton(SKTToolRow::Rectangle));
  drag(onPicture(0.2, 0.2), onPicture(0.55, 0.6));
  ASSERT_TRUE(waitUntil([&] { return annotations->arrVideoAnnotation().size() == 1; }))
      << "graphics " << editor->graphicViewVideo()->graphics().size();
  EXPECT_EQ(annotations->arrVideoAnnotation()[0].graphic->className(), "SKTRectangle");
  const QRectF rect = annotations->arrVideoAnnotation()[0].originalBound;
  AnnotateVideoHelperWindow *times = annotations->annotateVideoWindow();
  ASSERT_NE(times, nullptr);
  ASSERT_TRUE(waitUntil([&] { return times->isVisible(); }));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(times));
  pause(300); // the thumbnail's frame arrives from the grabber's thread

  // The range knobs, dragged with the pointer: the first to about a quarter
  // of the movie, the second back to about a half.
  VXDoubleSlider *slider = times->rangeSlider();
  const auto knobAt = [&](VXCustomKnob *knob) { return knob->mapToGlobal(knob->rect().center()); };
  const auto trackAt = [&](double fraction, QPoint knob) {
    const QPoint left = slider->mapToGlobal(QPoint(0, 0));
    return QPoint(left.x() + int(slider->width() * fraction), knob.y());
  };
  const QPoint first = knobAt(slider->firstKnob());
  drag(first, trackAt(0.3, first));
  const QPoint second = knobAt(slider->secondKnob());
  drag(second, trackAt(0.55, second));
  const VideoGraphicsModel &ranged = annotations->arrVideoAnnotation()[0];
  const qint64 begin = ranged.beginTime, end = ranged.endTime;
  EXPECT_GE(begin, 1) << "the first knob did not move";
  EXPECT_LT(end, qint64(duration)) << "the second knob did not move";
  ASSERT_LE(begin, end);
  EXPECT_EQ(times->txtStartTime()->text().isEmpty(), false);

  // An arrow elsewhere on the picture.
  click(editor->views().toolButton(SKTToolRow::Arrow));
  drag(onPicture(0.7, 0.75), onPicture(0.9, 0.9));
  ASSERT_TRUE(waitUntil([&] { return annotations->arrVideoAnnotation().size() == 2; }));
  EXPECT_EQ(annotations->arrVideoAnnotation()[1].graphic->className(), "SKTArrow");

  // Play: the clock runs, the time editor goes, the position follows.
  click(mode->controlBar()->playButton());
  ASSERT_TRUE(waitUntil([&] { return mode->player()->currentTime().seconds() > 1.2; }));
  EXPECT_FALSE(times->isVisible());
  click(mode->controlBar()->playButton()); // pause
  EXPECT_TRUE(waitUntil([&] { return mode->player()->rate() == 0.0; }));

  // Export through the editor's Save button and the save panel.
  const QString out = dir.filePath(QStringLiteral("out-%1.mp4").arg(movieSize.width()));
  responder.answerFilePanel({out});
  click(editor->views().saveLocally.button);
  ASSERT_TRUE(waitUntil([&] { return QFileInfo(out).size() > 0 && editor->isSaved(); }, 60000))
      << "no export; alerts: " << responder.alerts().size();
  ASSERT_NE(mode->exporter(), nullptr);
  EXPECT_FALSE(mode->exporter()->isExporting());
  // The save panel proposed the movie's own name with its extension, under
  // a type of that extension.
  ASSERT_FALSE(responder.filePanels().isEmpty());
  const auto &panel = responder.filePanels().last();
  EXPECT_TRUE(panel.fileName.endsWith(".mp4")) << panel.fileName.toStdString();
  EXPECT_GT(panel.fileName.size(), 4);
  EXPECT_EQ(panel.defaultSuffix, "mp4");
  EXPECT_TRUE(panel.nameFilters.join(' ').contains("*.mp4"));

  // The movie decodes whole, with no error from the decoder.
  QProcess decode;
  decode.start("ffmpeg", {"-v", "error", "-i", out, "-f", "null", "-"});
  ASSERT_TRUE(decode.waitForFinished(60000));
  EXPECT_EQ(decode.exitCode(), 0);
  EXPECT_TRUE(decode.readAllStandardError().trimmed().isEmpty());

  // Along the rectangle's top edge the exported frames differ from the
  // source's inside its range only.
  const QRect edge =
      QRect(int(rect.x()), int(rect.y()) - 3, int(rect.width()), 7) & QRect(QPoint(), movieSize);
  const auto strayFromSource = [&](double t) {
    const QImage made = media_test::ffmpegFrame(out, t, dir.filePath("made.png"));
    const QImage source = media_test::ffmpegFrame(movie, t, dir.filePath("source.png"));
    if (made.size() != movieSize || source.size() != movieSize)
      return -1.0;
    return media_test::difference(made.copy(edge), source.copy(edge));
  };
  const double inside = strayFromSource(double(begin) + 0.4);
  EXPECT_GT(inside, 20.0) << "no rectangle at " << begin << ".4 s";
  if (begin >= 1) {
    EXPECT_LT(strayFromSource(double(begin) - 0.6), 6.0) << "a rectangle before its range";
  }
  const double after = double(end) + 1.6;
  if (after < duration - 0.1) {
    EXPECT_LT(strayFromSource(after), 6.0) << "a rectangle after its range";
  }
}

TEST_F(VideoRoad, RecordedRegionIsAnnotatedPlayedAndExported) {
  // A region of a width a user's drag gives, over a test pattern.
  const QRect region(201, 151, 346, 240);
  PatternWindow pattern(region);
  ASSERT_TRUE(waitUntil([&] { return pattern.painted; }));
  pause(200);

  const MenuItemPtr capture = findAction(app->currentMenuItems(), "startScreenRecording");
  ASSERT_NE(capture, nullptr);
  app->performMenuAction(*capture);
  ASSERT_TRUE(waitUntil([&] { return app->getScreenRecordingWindowInstance() != nullptr; }));
  QPointer<recording::ScreenRecordingWindowController> recorder =
      dynamic_cast<recording::ScreenRecordingWindowController *>(
          app->getScreenRecordingWindowInstance());
  ASSERT_NE(recorder, nullptr);
  ASSERT_TRUE(waitUntil([&] { return !recorder->shadeWindows().isEmpty(); }));
  for (QWidget *shade : recorder->shadeWindows())
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shade));
  pause(500);
  drag(region.topLeft(), region.bottomRight() + QPoint(1, 1));
  ASSERT_FALSE(recorder.isNull()) << "the drag dismissed the recorder";
  ASSERT_EQ(recorder->captureRect(), region);
  recording::RecordingBar *bar = recorder->bar();
  ASSERT_TRUE(waitUntil([&] { return bar->isVisible(); }));
  pause(300);
  click(bar->startRecording);
  ASSERT_TRUE(waitUntil([&] { return recorder->isRecording(); }));
  ASSERT_TRUE(waitUntil([&] { return bar->recordTimeLabel->text() == "00:05"; }));
  ASSERT_TRUE(waitUntil([&] { return bar->stopButton->isEnabled(); }));
  click(bar->stopButton);
  ASSERT_TRUE(waitUntil([&] { return videoMode() != nullptr; }));
  const QString movie = app->iSelectedVideoUrl.toLocalFile();
  ASSERT_FALSE(movie.isEmpty());
  annotatePlayAndExport(movie, region.size());
}

TEST_F(VideoRoad, MovieOpenedFromAFileIsAnnotatedPlayedAndExported) {
  const QString movie = dir.filePath("opened.mp4");
  ASSERT_TRUE(media_test::makeMovie(movie, 5, "346x240", "25", false));
  app->openRecordingCanvasWithVideoUrl(QUrl::fromLocalFile(movie));
  annotatePlayAndExport(movie, QSize(346, 240));
}

} // namespace
