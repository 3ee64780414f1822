/*
 * Drives the canvas widget with synthetic mouse, hover and key events and checks the shape widgets
 * it leaves behind. A press has no effect until a drawing area is set, so tests that expect a
 * shape set one first and then pick a tool. The shape is read back through views(), or redoViews()
 * after an undo, while visibleShapes() tells what is on show. Selection notices come through the
 * shared notification center and are collected by the fixture.
 */
#include "drawing/overlay/DrawingCanvasView.h"
#include "drawing/overlay/OverlayShapes.h"
#include "drawing/overlay/TextViewController.h"
#include "platform/NotificationCenter.h"
#include "platform/UndoManager.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QTextEdit>

#include <cmath>

using namespace DrawingOverlay;

namespace {

class Overlay : public ::testing::Test {
protected:
  void SetUp() override {
    surface.resize(600, 400);
    // A child widget reports isVisible() only while its ancestors are shown, so visibleShapes()
    // would be empty without this.
    surface.show();
    auto &nc = platform::NotificationCenter::defaultCenter();
    for (const char *name :
         {DrawingNotifications::ViewSelected, DrawingNotifications::ViewUnselected})
      nc.addObserver(&spy, name, [this](const platform::Notification &n) {
        notices << n.name;
        posted << qobject_cast<QWidget *>(
            n.userInfo.value(DrawingNotifications::SelectedViewKey).value<QObject *>());
      });
  }
  // The center outlives the fixture and the observers capture this, so one left registered would
  // write into a destroyed object at the next notice.
  void TearDown() override { platform::NotificationCenter::defaultCenter().removeObserver(&spy); }
  void send(QWidget *to, QEvent::Type type, QPointF p) {
    // A Qt move event names no changed button but still reports the held one; a release names the
    // button that went up and reports none held.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, p, to->mapToGlobal(p), button, buttons, {});
    QApplication::sendEvent(to, &e);
  }
  void drag(QPointF a, QPointF b) {
    send(&surface, QEvent::MouseButtonPress, a);
    send(&surface, QEvent::MouseMove, (a + b) / 2);
    send(&surface, QEvent::MouseMove, b);
    send(&surface, QEvent::MouseButtonRelease, b);
  }
  // An undone shape is hidden, not destroyed, so being a child of the surface is not enough to
  // count.
  QList<QWidget *> visibleShapes() const {
    QList<QWidget *> out;
    for (auto *w : surface.findChildren<ShapeView *>(Qt::FindDirectChildrenOnly))
      if (w->isVisible())
        out << w;
    return out;
  }

  QObject spy;
  QStringList notices;
  QList<QWidget *> posted;
  DrawingCanvasView surface;
};

TEST_F(Overlay, WithoutADrawingAreaEveryPressIsIgnored) {
  surface.DrawRectangle();
  drag({100, 100}, {300, 250});
  EXPECT_TRUE(visibleShapes().isEmpty());
  EXPECT_TRUE(surface.views().isEmpty());
  EXPECT_FALSE(surface.undoManager()->canUndo());
}

TEST_F(Overlay, RectangleFollowsTheDragAndUndoRedoTakesItAway) {
  surface.SetDrawRect({0, 0, 600, 400});
  surface.DrawRectangle();
  EXPECT_EQ(surface.iCurrentColor(), QColor(Qt::red));
  drag({100, 100}, {300, 250});
  ASSERT_EQ(surface.views().size(), 1);
  auto *rect = qobject_cast<Rectangle *>(surface.views()[0]);
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->geometry(), QRect(100, 100, 200, 150));
  EXPECT_TRUE(rect->iActivated);
  EXPECT_EQ(rect->borderColor(), QColor(Qt::red));
  EXPECT_EQ(rect->borderWidth(), 3);

  surface.undoManager()->undo();
  EXPECT_FALSE(rect->isVisible());
  EXPECT_TRUE(surface.views().isEmpty());
  // The pointer from before the undo must be the very widget in the redo list: redo shows the same
  // object again instead of building a new one.
  EXPECT_EQ(surface.redoViews(), QList<QWidget *>{rect});
  surface.undoManager()->redo();
  EXPECT_TRUE(rect->isVisible());
  EXPECT_EQ(surface.views(), QList<QWidget *>{rect});
  EXPECT_TRUE(surface.undoManager()->canUndo());
}

TEST_F(Overlay, SmallDragsAndPointsOutsideTheAreaDoNotSizeARectangle) {
  surface.SetDrawRect({50, 50, 400, 300});
  surface.DrawRectangle();
  drag({100, 100}, {130, 300}); // |dx| <= 40
  // The press alone puts a view in the list. The moves lie 15 and 30 to the side, both within 40,
  // so it keeps its zero size although the pointer went 200 down.
  ASSERT_EQ(surface.views().size(), 1);
  EXPECT_EQ(surface.views()[0]->size(), QSize(0, 0));
  // On the area's edge: not strictly inside, so ignored.
  const int shapes = int(visibleShapes().size());
  drag({50, 120}, {300, 300});
  EXPECT_EQ(visibleShapes().size(), shapes);
}

struct LineCase {
  const char *name;
  QPointF from, to;
};

void PrintTo(const LineCase &c, std::ostream *os) {
  *os << c.name;
}

class OverlayLines : public Overlay, public ::testing::WithParamInterface<LineCase> {};

TEST_P(OverlayLines, ArrowAndLineRunFromThePressToThePointer) {
  const LineCase c = GetParam();
  surface.SetDrawRect({0, 0, 600, 400});
  // Both tools run on one surface, yet views() must hold a single entry after each drag, with the
  // thickness of the tool just used.
  for (bool arrow : {true, false}) {
    SCOPED_TRACE(arrow ? "arrow" : "line");
    arrow ? surface.DrawArrow() : surface.DrawLine();
    drag(c.from, c.to);
    ASSERT_EQ(surface.views().size(), 1);
    auto *shape = qobject_cast<RotatedShape *>(surface.views()[0]);
    ASSERT_NE(shape, nullptr);
    // For down_right this is the root of 150 * 150 + 150 * 150, about 212.13: the frame is as long
    // as the drag, not as wide as its bounding box.
    const double length = std::hypot(c.to.x() - c.from.x(), c.to.y() - c.from.y());
    const double thickness = arrow ? 18 : 2;
    EXPECT_NEAR(shape->shapeFrame().width(), length, 1e-3);
    EXPECT_NEAR(shape->shapeFrame().height(), thickness, 1e-9);
    // The frame's middle line, turned about its centre, joins the press
    // and the release (mirrored when the drag goes left).
    const QPointF start = shape->mapFromFrame({0, thickness / 2});
    const QPointF end = shape->mapFromFrame({length, thickness / 2});
    const bool forward = std::hypot(start.x() - c.from.x(), start.y() - c.from.y()) < 1;
    const QPointF a = forward ? start : end, b = forward ? end : start;
    EXPECT_NEAR(a.x(), c.from.x(), 1);
    EXPECT_NEAR(a.y(), c.from.y(), 1);
    EXPECT_NEAR(b.x(), c.to.x(), 1);
    EXPECT_NEAR(b.y(), c.to.y(), 1);
    // The view covers the turned shape.
    EXPECT_TRUE(shape->geometry().contains(c.to.toPoint()));
  }
}

INSTANTIATE_TEST_SUITE_P(Canvas, OverlayLines,
                         ::testing::Values(LineCase{"right", {100, 200}, {300, 200}},
                                           LineCase{"down_right", {100, 100}, {250, 250}},
                                           LineCase{"up_left", {400, 300}, {250, 150}},
                                           LineCase{"left", {400, 200}, {200, 200}}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(OverlayArrow, OutlinePoints) {
  // The tip lies at half the height, 16 / 2 = 8, and one short of the length 100. The head spans
  // 14, from y 1 to 15, and the shaft is 4 thick, from 6 to 10.
  const QList<QPointF> pts = Arrow::arrowOutlinePoints(100, 16, 14);
  EXPECT_EQ(pts, (QList<QPointF>{{1, 10}, {84, 10}, {84, 15}, {99, 8}, {84, 1}, {84, 6}, {1, 6}}));
}

TEST_F(Overlay, TextToolLeavesATextBoxWithItsTextView) {
  surface.SetDrawRect({0, 0, 600, 400});
  surface.setICurrentColor(Qt::blue);
  surface.DrawTextview();
  drag({60, 60}, {260, 160});
  QCoreApplication::processEvents();
  ASSERT_EQ(surface.views().size(), 1);
  auto *box = qobject_cast<Textview *>(surface.views()[0]);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->geometry(), QRect(60, 60, 200, 100));
  EXPECT_EQ(box->borderColor(), QColor(Qt::blue));
  ASSERT_NE(box->iTextView, nullptr);
  EXPECT_EQ(box->iTextView->currentFont().family(), "Arial");
  EXPECT_EQ(box->iTextView->textColor(), QColor(Qt::blue));
  // The placeholder is gone; only the box stays.
  EXPECT_EQ(visibleShapes(), QList<QWidget *>{box});
  // The controller hangs below the box in the QObject tree, so it is destroyed together with the
  // box.
  auto *controller = box->findChild<TextViewController *>();
  ASSERT_NE(controller, nullptr);
  EXPECT_TRUE(controller->iActivated);
}

TEST_F(Overlay, HoverPostsTheShapeAndDraggingMovesIt) {
  surface.SetDrawRect({0, 0, 600, 400});
  surface.DrawRectangle();
  drag({100, 100}, {300, 250});
  auto *rect = qobject_cast<Rectangle *>(surface.views()[0]);
  ASSERT_NE(rect, nullptr);
  QEnterEvent enter(QPointF(5, 5), QPointF(105, 105), QPointF(105, 105));
  QApplication::sendEvent(rect, &enter);
  EXPECT_EQ(notices, QStringList{"VIEW_SELECTED"});
  EXPECT_EQ(posted, QList<QWidget *>{rect});
  EXPECT_TRUE(rect->selectionView()->isVisible()); // activated: shows on hover
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(rect, &leave);
  EXPECT_EQ(notices.last(), "VIEW_UNSELECTED");
  EXPECT_FALSE(rect->selectionView()->isVisible());

  // Points are local to the shape: 30 right and 20 down carries its corner from (100, 100) to
  // (130, 120). The release repeats a local point after the shape has moved and must not shift it
  // again.
  send(rect, QEvent::MouseButtonPress, {10, 10});
  send(rect, QEvent::MouseMove, {40, 30});
  send(rect, QEvent::MouseButtonRelease, {40, 30});
  EXPECT_EQ(rect->geometry(), QRect(130, 120, 200, 150));
  EXPECT_FALSE(rect->isMouseDown());
}

TEST_F(Overlay, KeysStopAtTheSurface) {
  QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  // QWidget's own key handler ignores the event, which would pass it on to a parent; it stays
  // accepted only if the surface takes it.
  QApplication::sendEvent(&surface, &key);
  EXPECT_TRUE(key.isAccepted());
}

} // namespace
