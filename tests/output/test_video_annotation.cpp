// The video mode on a player with a virtual clock: timed annotations drawn
// on a real canvas, the observer, play to the end, the list and the time
// editor.

#include "FakeVideoPlayer.h"

#include "drawing/SKTDocument.h"
#include "drawing/SKTToolPaletteController.h"
#include "drawing/canvas/SKTGraphicView.h"
#include "output/video/VideoAnnotationCollectionViewItem.h"
#include "output/video/VideoAnnotationController.h"
#include "output/video/VideoAnnotationListView.h"
#include "output/video/VideoAnnotationRules.h"
#include "output/video/VideoControlBar.h"
#include "platform/UndoManager.h"

#include "platform/media/MediaTypes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include <cmath>
#include <memory>

using namespace output::video;

// ---- Rules ----

TEST(VideoRules, Visibility) {
  VideoGraphicsModel m;
  m.beginTime = 2;
  m.endTime = 12;
  const struct {
    float t;
    bool visible;
  } cases[] = {{1.9f, false}, {2.0f, true},   {7, true},
               {12.0f, true}, {12.5f, false}, {std::nanf(""), false}};
  // The export burns an annotation in by the same rule as the screen shows it.
  platform::media::Overlay burnt;
  burnt.begin = 2;
  burnt.end = 12;
  for (const auto &c : cases) {
    EXPECT_EQ(isShowGraphics_withTime(m, c.t), c.visible) << c.t;
    EXPECT_EQ(burnt.isShownAt(c.t), c.visible) << "export at " << c.t;
  }
}

TEST(VideoRules, DefaultRangeAndEndOfMedia) {
  const auto at = [](double s) { return MediaTime::fromSeconds(s, 600); };
  const struct {
    double now, duration;
    qint64 begin, end;
  } ranges[] = {{2.5, 7.4, 2, 7}, {0.4, 7.4, 0, 7}, {3, 60, 3, 13}, {59.9, 60, 59, 60}};
  for (const auto &c : ranges) {
    const WholeSecondRange r = defaultAnnotationRange(at(c.now), at(c.duration));
    EXPECT_EQ(r.begin, c.begin) << c.now;
    EXPECT_EQ(r.end, c.end) << c.now;
  }
  // A movie without a known duration gives whole seconds of 0, not a crash.
  EXPECT_EQ(defaultAnnotationRange({5, 0}, {0, 0}).end, 0);

  // The end is the position reaching the duration, not the last second.
  EXPECT_FALSE(isEndOfMedia(at(10.0), at(10.5), false));
  EXPECT_FALSE(isEndOfMedia(at(10.49), at(10.5), false));
  EXPECT_TRUE(isEndOfMedia(at(10.5), at(10.5), false));
  EXPECT_TRUE(isEndOfMedia(at(3), at(10.5), true)); // the player's end status
  EXPECT_FALSE(isEndOfMedia(at(0), {0, 0}, false));
}

TEST(VideoRules, Labels) {
  const struct {
    qint64 begin, end;
    const char *label;
  } cases[] = {
      {65, 75, "01:05 - 01:15"}, {0, 10, "00:00 - 00:10"}, {3599, 3600, "59:59 - 01:00:00"}};
  for (const auto &c : cases) {
    VideoGraphicsModel m;
    m.beginTime = c.begin;
    m.endTime = c.end;
    EXPECT_EQ(annotationTimeLabel(m), c.label);
  }
  EXPECT_EQ(playerTimeLabel(10.4, 10.5), "00:10/00:10");
  const HelperText none = videoPreviewHelperText(0);
  EXPECT_EQ(none.height, 120);
  EXPECT_TRUE(none.text.startsWith("\n1. Select object from above toolbar."));
  // No line break inside a phrase: the label wraps at its own width.
  EXPECT_TRUE(none.text.endsWith("\n\n2. Start drawing objects on your video"));
  const HelperText one = videoPreviewHelperText(1);
  EXPECT_EQ(one.text, "Annotated frames (1)");
  EXPECT_EQ(one.height, 40);
}

// ---- The controller on a canvas ----

namespace {

// Forwards the canvas's video reports to the controller, as the editor does.
struct ForwardingDelegate : GraphicViewDelegate {
  VideoAnnotationController *c = nullptr;
  void toolDidSelect(SKTGraphicPtr g) override {
    if (c)
      c->toolDidSelect(g);
  }
  void doubleClickSelected(bool) override {}
  void mouseEnteredGraphic(SKTGraphicPtr) override {}
  void mouseExitedGraphic(SKTGraphicPtr) override {}
  void setImageInCanvas(const QImage &) override {}
  void magnifyValue(double) override {}
  void pixelateValue(double) override {}
  void addGraphicsForVideo(SKTGraphicPtr g) override {
    if (c)
      c->addGraphicsForVideo(g);
  }
  void deleteGraphicsForVideo(const SKTGraphicList &list) override {
    if (c)
      c->deleteGraphicsForVideo(list);
  }
  void refreshGraphicsForVideo(const SKTGraphicList &list) override {
    if (c)
      c->refreshGraphicsForVideo(list);
  }
  void mouseClickedGraphic() override {
    if (c)
      c->mouseClickedGraphic();
  }
  void didClickUndo() override {}
  void rightMouseDownGraphic(SKTGraphicPtr) override {}
  void addedArrowCaptionGraphic_withEvent(SKTGraphicPtr, QMouseEvent *) override {}
  void graphicDrawnSelected(bool) override {}
  void graphicAddedForEditing() override {}
};

class VideoMode : public ::testing::Test {
protected:
  void open(double seconds, QSize movie = {320, 180}) {
    player = std::make_unique<FakeVideoPlayer>(seconds);
    canvas.delegate = &delegate;
    canvas.bindSelection(&selection);
    canvas.bindGraphics(&document);
    canvas.setVideoSize(QSizeF(movie));
    canvas.setToolRowSource([this] { return row; });
    canvas.show();
    VideoAnnotationController::Parts parts;
    parts.player = player.get();
    parts.canvas = &canvas;
    parts.controls = &controls;
    parts.list = &list;
    parts.helperText = &helper;
    controller = std::make_unique<VideoAnnotationController>(parts, [this, movie](qint64 s) {
      grabs << s;
      QImage frame(movie, QImage::Format_RGB32);
      frame.fill(QColor(0, 0, 200));
      return frame;
    });
    delegate.c = controller.get();
  }
  void TearDown() override { delegate.c = nullptr; }

  void mouse(QEvent::Type type, QPointF p, Qt::MouseButtons buttons) {
    QMouseEvent e(type, p, canvas.mapToGlobal(p), Qt::LeftButton, buttons, {});
    QApplication::sendEvent(&canvas, &e);
  }
  void drag(QPointF a, QPointF b) {
    mouse(QEvent::MouseButtonPress, a, Qt::LeftButton);
    mouse(QEvent::MouseMove, (a + b) / 2, Qt::LeftButton);
    mouse(QEvent::MouseMove, b, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, b, Qt::NoButton);
    canvas.stopEditing();
    QCoreApplication::processEvents();
  }
  SKTGraphicPtr drawRect(QRectF r) {
    row = SKTToolRow::Rectangle;
    drag(r.topLeft(), r.bottomRight());
    row = SKTToolRow::Selection;
    return document.graphics().isEmpty() ? nullptr : document.graphics().first();
  }
  AnnotateVideoHelperWindow *timeEditor() { return controller->annotateVideoWindow(); }
  QList<VideoGraphicsModel> &records() { return controller->arrVideoAnnotation(); }

  SKTToolRow row = SKTToolRow::Selection;
  ForwardingDelegate delegate;
  SKTDocument document;
  GraphicsSelection selection;
  SKTGraphicView canvas;
  VideoControlBar controls;
  VideoAnnotationListView list;
  QLabel helper;
  QList<qint64> grabs;
  std::unique_ptr<FakeVideoPlayer> player;
  std::unique_ptr<VideoAnnotationController> controller;
};

} // namespace

TEST_F(VideoMode, DrawingMakesARecordAndOpensTheTimeEditor) {
  open(7.4);
  EXPECT_EQ(helper.minimumHeight(), 120);
  player->seek(MediaTime::fromSeconds(2.5, 600));
  const SKTGraphicPtr g = drawRect({40, 30, 80, 50});
  ASSERT_TRUE(g);
  ASSERT_EQ(records().size(), 1);
  EXPECT_EQ(records()[0].graphic, g);
  EXPECT_EQ(records()[0].beginTime, 2);
  EXPECT_EQ(records()[0].endTime, 7);
  EXPECT_EQ(records()[0].originalBound, g->bounds());
  EXPECT_EQ(grabs, QList<qint64>{2}); // the thumbnail's exact frame
  ASSERT_TRUE(timeEditor());
  EXPECT_TRUE(timeEditor()->isVisible()); // the movie is paused
  EXPECT_EQ(timeEditor()->startTimeAnnotation, 2);
  EXPECT_EQ(timeEditor()->endTimeAnnotation, 7);
  EXPECT_EQ(timeEditor()->endTimeVideo, 7);
  EXPECT_EQ(timeEditor()->graphicIndex, 0);
  EXPECT_EQ(timeEditor()->size(), QSize(470, 130));
  // The list and the helper text follow.
  ASSERT_EQ(list.numberOfItems(), 1);
  EXPECT_EQ(list.itemAt(0)->timerText(), "00:02 - 00:07");
  EXPECT_EQ(helper.text(), "Annotated frames (1)");
  EXPECT_EQ(helper.height(), 40);
  // The thumbnail is the frame with the rectangle drawn over it.
  const QImage thumb = records()[0].imageVideo;
  ASSERT_FALSE(thumb.isNull());
  EXPECT_EQ(thumb.pixelColor(2, 2), QColor(0, 0, 200));

  // Drawn at 0.4 s: from 0 to 7 (the movie ends before ten seconds).
  player->seek(MediaTime::fromSeconds(0.4, 600));
  drawRect({150, 100, 40, 40});
  ASSERT_EQ(records().size(), 2);
  EXPECT_EQ(records()[1].beginTime, 0);
  EXPECT_EQ(records()[1].endTime, 7);
  EXPECT_EQ(timeEditor()->graphicIndex, 1);
}

TEST_F(VideoMode, DrawingWhilePlayingPausesFirst) {
  open(30);
  player->play();
  player->advance(4.6);
  drawRect({40, 30, 80, 50});
  EXPECT_EQ(player->rate(), 0);
  EXPECT_EQ(controls.playImage(), "playwhite");
  ASSERT_EQ(records().size(), 1);
  EXPECT_EQ(records()[0].beginTime, 4);
  EXPECT_EQ(records()[0].endTime, 14);
  // Play closes the time editor; an opening while playing does not show it.
  controls.playButton()->click();
  EXPECT_EQ(player->rate(), 1);
  EXPECT_EQ(controls.playImage(), "PauseWhite");
  EXPECT_FALSE(timeEditor()->isVisible());
  controller->showAnnotationStartTime_endTime_graphicIndex(4, 14, 0);
  EXPECT_FALSE(timeEditor()->isVisible());
  EXPECT_EQ(timeEditor()->startTimeAnnotation, 4);
}

TEST_F(VideoMode, VisibilityFollowsThePlayerWithoutUndoSteps) {
  open(20);
  player->seek(MediaTime::fromSeconds(2, 600));
  const SKTGraphicPtr g = drawRect({40, 30, 80, 50});
  const QRectF real = g->bounds();
  controller->annotateVideoStartTime_endTime_graphicIndex(2.7, 12.9, 0);
  EXPECT_EQ(records()[0].beginTime, 2);
  EXPECT_EQ(records()[0].endTime, 12);
  platform::UndoManager *undo = canvas.undoManager();
  ASSERT_TRUE(undo);
  const int steps = undo->undoCount();

  const struct {
    double t;
    bool shown;
  } cases[] = {{12.0, true}, {12.5, false}, {13, false}, {2.0, true}, {1.5, false}, {5, true}};
  for (const auto &c : cases) {
    player->seek(MediaTime::fromSeconds(c.t, 600));
    EXPECT_EQ(g->bounds(), c.shown ? real : QRectF(0, 0, 0, 0)) << c.t;
    EXPECT_EQ(records()[0].originalBound, real) << c.t;
  }
  // Hiding and showing are not edits.
  EXPECT_EQ(undo->undoCount(), steps);
}

TEST_F(VideoMode, TenAndAHalfSecondMoviePlaysToItsEnd) {
  open(10.5);
  controls.playButton()->click();
  player->advance(5);
  EXPECT_FLOAT_EQ(controls.fraction(), float(5 / 10.5));
  EXPECT_EQ(controls.timeLabel()->text(), "00:05/00:10");
  player->advance(5.2); // t = 10.2: inside the last whole second, still playing
  EXPECT_EQ(player->rate(), 1);
  EXPECT_EQ(controls.timeLabel()->text(), "00:10/00:10");
  player->advance(1); // the end
  EXPECT_EQ(player->rate(), 0);
  EXPECT_EQ(player->currentTime().value, 0);
  EXPECT_EQ(controls.playImage(), "playwhite");
  EXPECT_EQ(controls.timeLabel()->text(), "00:00/00:10");
  EXPECT_FLOAT_EQ(controls.fraction(), 0);
  // Play again starts from the beginning.
  controls.playButton()->click();
  player->advance(1);
  EXPECT_EQ(controls.timeLabel()->text(), "00:01/00:10");
}

TEST_F(VideoMode, SliderSeeksAndPauses) {
  open(40);
  controls.playButton()->click();
  controls.setFraction(0.25f);
  Q_EMIT controls.sliderMoved();
  EXPECT_EQ(player->rate(), 0);
  EXPECT_EQ(controls.playImage(), "playwhite");
  EXPECT_DOUBLE_EQ(player->currentTime().seconds(), 10);
  EXPECT_EQ(controls.timeLabel()->text(), "00:10/00:40");
}

TEST_F(VideoMode, ListSelectsAndDeletesTheRecordsOwnGraphic) {
  open(30);
  player->seek(MediaTime::fromSeconds(1, 600));
  const SKTGraphicPtr below = drawRect({40, 40, 100, 100});
  // A second graphic lies over the first one's centre.
  const SKTGraphicPtr above = drawRect({60, 60, 60, 60});
  ASSERT_EQ(records().size(), 2);
  ASSERT_NE(below, above);

  controls.playButton()->click(); // selecting a cell pauses
  list.itemAt(0)->clicked(0);
  EXPECT_EQ(player->rate(), 0);
  EXPECT_TRUE(timeEditor()->isVisible());
  EXPECT_EQ(timeEditor()->graphicIndex, 0);
  ASSERT_EQ(canvas.selectedGraphics().size(), 1);
  EXPECT_EQ(canvas.selectedGraphics().first(), below);

  // The delete button removes exactly that graphic and its record.
  list.itemAt(0)->btnDelete()->click();
  ASSERT_EQ(records().size(), 1);
  EXPECT_EQ(records()[0].graphic, above);
  EXPECT_EQ(document.graphics(), SKTGraphicList{above});
  EXPECT_FALSE(timeEditor()->isVisible());
  EXPECT_EQ(list.numberOfItems(), 1);
  EXPECT_EQ(list.itemAt(0)->timerText(), "00:01 - 00:11");
  EXPECT_EQ(helper.text(), "Annotated frames (1)");
}

TEST_F(VideoMode, DeletingAHiddenAnnotationRemovesItsGraphic) {
  open(30);
  player->seek(MediaTime::fromSeconds(1, 600));
  const SKTGraphicPtr kept = drawRect({10, 10, 40, 40});
  const SKTGraphicPtr g = drawRect({100, 60, 50, 50});
  controller->annotateVideoStartTime_endTime_graphicIndex(1, 30, 0);
  player->seek(MediaTime::fromSeconds(20, 600)); // the second one ended at 11
  ASSERT_EQ(g->bounds(), QRectF(0, 0, 0, 0));
  // Selecting the hidden one selects nothing on the canvas.
  canvas.changeSelectionIndexes({});
  list.itemAt(1)->clicked(1);
  EXPECT_TRUE(canvas.selectedGraphics().isEmpty());

  controller->deleteGraphic(1);
  ASSERT_EQ(records().size(), 1);
  EXPECT_EQ(records()[0].graphic, kept);
  EXPECT_EQ(document.graphics(), SKTGraphicList{kept});
  EXPECT_EQ(helper.text(), "Annotated frames (1)");
  // Out of range: nothing.
  controller->deleteGraphic(5);
  controller->deleteGraphic(-1);
  EXPECT_EQ(records().size(), 1);
}

TEST_F(VideoMode, RangeMovesAndThumbnails) {
  open(60);
  player->seek(MediaTime::fromSeconds(3, 600));
  const SKTGraphicPtr g = drawRect({40, 30, 80, 50});
  grabs.clear();
  // A new range takes a new thumbnail at the new begin.
  controller->annotateVideoStartTime_endTime_graphicIndex(5.9, 20.2, 0);
  EXPECT_EQ(grabs, QList<qint64>{5});
  EXPECT_EQ(list.itemAt(0)->timerText(), "00:05 - 00:20");
  // Now hidden at 3 s: a range change keeps the old thumbnail.
  ASSERT_EQ(g->bounds(), QRectF(0, 0, 0, 0));
  const QImage before = records()[0].imageVideo;
  controller->annotateVideoStartTime_endTime_graphicIndex(8, 20, 0);
  EXPECT_EQ(grabs, QList<qint64>{5});
  EXPECT_EQ(records()[0].imageVideo.cacheKey(), before.cacheKey());
  // A moved graphic refreshes its real bounds and thumbnail.
  player->seek(MediaTime::fromSeconds(10, 600));
  ASSERT_EQ(g->bounds(), QRectF(40, 30, 80, 50));
  g->setBounds(QRectF(100, 100, 80, 50));
  controller->refreshGraphicsForVideo({g});
  EXPECT_EQ(records()[0].originalBound, QRectF(100, 100, 80, 50));
  EXPECT_EQ(grabs.size(), 2);
  // Graphics without a record are ignored; a bad index changes nothing.
  controller->refreshGraphicsForVideo({SKTGraphic::create("SKTRectangle")});
  controller->annotateVideoStartTime_endTime_graphicIndex(1, 2, 7);
  EXPECT_EQ(records().size(), 1);
}

TEST_F(VideoMode, CanvasDeleteRemovesTheRecordsOfTheDeletedGraphics) {
  open(30);
  const SKTGraphicPtr a = drawRect({10, 10, 40, 40});
  const SKTGraphicPtr b = drawRect({100, 60, 50, 50});
  const SKTGraphicPtr c = drawRect({200, 60, 50, 50});
  canvas.changeSelectionIndexes({0, 2}); // c and a
  canvas.deleteSelection();
  ASSERT_EQ(records().size(), 1);
  EXPECT_EQ(records()[0].graphic, b);
  // A graphic without a record still closes the time editor.
  controller->showAnnotationStartTime_endTime_graphicIndex(0, 10, 0);
  ASSERT_TRUE(timeEditor()->isVisible());
  controller->deleteGraphicsForVideo({SKTGraphic::create("SKTRectangle")});
  EXPECT_EQ(records().size(), 1);
  EXPECT_FALSE(timeEditor()->isVisible());
}

TEST_F(VideoMode, CellLooks) {
  VideoAnnotationCollectionViewItem cell;
  EXPECT_EQ(cell.borderColor(), QColor(Qt::black));
  cell.mouseEntered();
  EXPECT_EQ(cell.borderColor(), QColor(232, 78, 19));
  cell.mouseExited();
  EXPECT_EQ(cell.borderColor(), QColor(Qt::black));
  // Without a delegate the delete button does nothing.
  cell.btnDelete()->click();
}
