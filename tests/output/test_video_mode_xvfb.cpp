// The video mode on a real display: a generated movie plays in the media
// engine's player, a rectangle drawn with the pointer becomes an annotation
// in the list. KORVEL_SCREENSHOT_DIR, when set, receives a screenshot of the
// window (taken from the X server) to look at.

#include "MediaTestSupport.h"

#include "drawing/SKTDocument.h"
#include "drawing/canvas/SKTGraphicView.h"
#include "output/video/VideoAnnotationController.h"
#include "output/video/VideoAnnotationListView.h"
#include "output/video/VideoAnnotationMode.h"
#include "output/video/VideoControlBar.h"
#include "output/video/VideoPlayerView.h"

#include <QPushButton>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QTest>
#include <QVBoxLayout>

using namespace output::video;

namespace {

// Each call blocks until the tool has exited, so the pointer steps reach the X server in the order
// they are written. The exit code is dropped: if the tool cannot run, the test first notices at
// the count of annotations.
void xdotool(const QStringList &args) {
  QProcess::execute("xdotool", args);
}

} // namespace

TEST(VideoModeOnDisplay, PlaysDrawsAndLists) {
  // The pointer is moved in the X server itself, so the window has to be there too. The variable
  // must say xcb explicitly; left unset, the test is skipped.
  if (qEnvironmentVariable("QT_QPA_PLATFORM") != "xcb")
    GTEST_SKIP() << "needs the X display";
  QTemporaryDir dir;
  const QString movie = dir.filePath("recording.mov");
  // The 6 s length comes back below as the end time of the new annotation.
  ASSERT_TRUE(media_test::makeMovie(movie, 6, "640x360", "25", true));

  // A stand-in of the editor's video window: toolbar strip, movie, bar, list.
  QWidget window;
  window.setWindowTitle("Video mode");
  window.setStyleSheet("background: #3c3c3c;");
  auto *outer = new QVBoxLayout(&window);
  auto *toolbar = new QLabel("toolbar", &window);
  toolbar->setFixedHeight(40);
  toolbar->setStyleSheet("background: #e6e6e6; color: black;");
  auto *middle = new QHBoxLayout;
  auto *playerArea = new QWidget(&window);
  auto *listArea = new QWidget(&window);
  listArea->setFixedWidth(240);
  auto *controlsArea = new QWidget(&window);
  // The movie gets all the width that the fixed 240 of the list leaves over.
  middle->addWidget(playerArea, 1);
  middle->addWidget(listArea);
  outer->addWidget(toolbar);
  outer->addLayout(middle, 1);
  outer->addWidget(controlsArea);
  window.resize(1100, 640);

  SKTDocument document;
  GraphicsSelection selection;
  auto *canvas = new SKTGraphicView;
  canvas->bindSelection(&selection);
  canvas->bindGraphics(&document);
  SKTToolRow row = SKTToolRow::Rectangle;
  // The lambda holds a reference to row, so row has to outlive the canvas's use of it.
  canvas->setToolRowSource([&row] { return row; });

  VideoAnnotationMode mode;
  QString error;
  ASSERT_TRUE(
      mode.open(QUrl::fromLocalFile(movie), canvas, {playerArea, controlsArea, listArea}, &error))
      << error.toStdString();
  EXPECT_EQ(mode.movieSize(), QSize(640, 360));
  // Carries what happens on the canvas to the annotation controller; without it a drawn rectangle
  // would never become a record. Calls that don't concern annotations end here.
  struct Forward : GraphicViewDelegate {
    VideoAnnotationController *c;
    void toolDidSelect(SKTGraphicPtr g) override { c->toolDidSelect(g); }
    void doubleClickSelected(bool) override {}
    void mouseEnteredGraphic(SKTGraphicPtr) override {}
    void mouseExitedGraphic(SKTGraphicPtr) override {}
    void setImageInCanvas(const QImage &) override {}
    void magnifyValue(double) override {}
    void pixelateValue(double) override {}
    void addGraphicsForVideo(SKTGraphicPtr g) override { c->addGraphicsForVideo(g); }
    void deleteGraphicsForVideo(const SKTGraphicList &l) override { c->deleteGraphicsForVideo(l); }
    void refreshGraphicsForVideo(const SKTGraphicList &l) override {
      c->refreshGraphicsForVideo(l);
    }
    void mouseClickedGraphic() override { c->mouseClickedGraphic(); }
    void didClickUndo() override {}
    void rightMouseDownGraphic(SKTGraphicPtr) override {}
    void addedArrowCaptionGraphic_withEvent(SKTGraphicPtr, QMouseEvent *) override {}
    void graphicDrawnSelected(bool) override {}
    void graphicAddedForEditing() override {}
  } forward;
  // c has no initial value, so it is set before the canvas can call the delegate.
  forward.c = mode.annotations();
  canvas->delegate = &forward;

  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // The first frame comes from the decoder's thread (the machine may be busy).
  ASSERT_TRUE(QTest::qWaitFor([&] { return !mode.playerView()->currentFrame().isNull(); }, 20000));
  const QImage first = mode.playerView()->currentFrame();

  // Play until more than a second of the movie has gone by.
  mode.controlBar()->playButton()->click();
  EXPECT_EQ(mode.controlBar()->playImage(), "PauseWhite");
  // Going past 1.2 s makes the elapsed time read at least 00:01 and gives the annotation a begin
  // of 1 or more.
  ASSERT_TRUE(QTest::qWaitFor([&] { return mode.player()->currentTime().seconds() > 1.2; }, 20000));
  // The clock can be ahead of the decoder, so the changed picture is waited for separately.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return media_test::difference(first, mode.playerView()->currentFrame()) > 1.0; },
      20000));
  EXPECT_NE(mode.controlBar()->timeLabel()->text().left(5), "00:00");

  // Draw a rectangle with the real pointer: the press pauses the movie.
  const QPoint a = canvas->mapToGlobal(QPoint(80, 60));
  const QPoint b = canvas->mapToGlobal(QPoint(220, 150));
  xdotool({"mousemove", QString::number(a.x()), QString::number(a.y())});
  xdotool({"mousedown", "1"});
  // Stops halfway, at canvas point (150, 105), so that there is movement with the button held
  // before the far corner.
  xdotool(
      {"mousemove", QString::number((a.x() + b.x()) / 2), QString::number((a.y() + b.y()) / 2)});
  xdotool({"mousemove", QString::number(b.x()), QString::number(b.y())});
  xdotool({"mouseup", "1"});
  // Qt handles no events while the tool runs; the press, moves and release are delivered during
  // this wait.
  QTest::qWait(400);
  canvas->stopEditing();
  EXPECT_EQ(mode.player()->rate(), 0);
  ASSERT_EQ(mode.annotations()->arrVideoAnnotation().size(), 1);
  const VideoGraphicsModel &record = mode.annotations()->arrVideoAnnotation()[0];
  // How far the movie got before the press depends on the machine, so only the lower bound is
  // fixed.
  EXPECT_GE(record.beginTime, 1);
  EXPECT_EQ(record.endTime, 6);
  EXPECT_EQ(mode.listView()->numberOfItems(), 1);
  EXPECT_EQ(mode.helperText()->text(), "Annotated frames (1)");
  // Nothing here asks for the time editor: adding the annotation opens it.
  ASSERT_TRUE(mode.annotations()->annotateVideoWindow());
  EXPECT_TRUE(mode.annotations()->annotateVideoWindow()->isVisible());
  QTest::qWait(300);

  const QString shots = qEnvironmentVariable("KORVEL_SCREENSHOT_DIR");
  if (!shots.isEmpty()) {
    // The root window shows the whole screen, with the time editor if it is in view; the grab
    // below renders the main window alone.
    QProcess::execute("import", {"-window", "root", shots + "/video_mode.png"});
    window.grab().save(shots + "/video_mode_window.png");
  }
  mode.annotations()->closeTimeEditor();
  // The order matters: the delegate is a local object and is detached first, the mode lets go
  // while the canvas still exists, and the canvas goes before the document and selection it is
  // bound to.
  canvas->delegate = nullptr;
  mode.teardown();
  delete canvas;
}
