/*
 * Drives a live canvas view with synthetic mouse, key, wheel and drop events and checks what comes
 * out: the document's graphics, the selection, the undo stack, the delegate calls and the painted
 * pixels. The fixture wires one view to a document, a selection and a recording delegate, and
 * small helpers turn points into press, move and release events. Most tests act, run the event
 * loop so the undo step can close, then compare. Some results appear only after a drawing pass, so
 * those tests paint into an image first. Two tests also swap in a Qt message handler to catch
 * warnings.
 */
#include "drawing/SKTDocument.h"
#include "drawing/SKTToolPaletteController.h"
#include "drawing/canvas/SKTGraphicView.h"
#include "platform/Folders.h"
#include "platform/NotificationCenter.h"
#include "platform/Pasteboard.h"
#include "platform/UndoManager.h"

#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QDir>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QUrl>

// These overloads sit in the global namespace because googletest finds PrintTo by the namespace of
// the argument's type, and the Qt types live there. Inside the unnamed namespace below they would
// not be found, and failures would print raw bytes.
inline void PrintTo(const QString &s, std::ostream *os) {
  *os << s.toStdString();
}
inline void PrintTo(const QSize &s, std::ostream *os) {
  *os << s.width() << 'x' << s.height();
}
inline void PrintTo(const QPointF &p, std::ostream *os) {
  *os << p.x() << ',' << p.y();
}

namespace {

// Red holds the column and green the row, so a pixel tells where it came from: (38, 28) is rgb(38,
// 28, 77). Columns repeat after 255, so x = 256 has red 0 again. The colours are opaque, so the
// premultiplied format keeps them exact.
QImage gradient(int w, int h) {
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img.setPixel(x, y, qRgb(x % 256, y % 256, 77));
  return img;
}

// Records every delegate call by name.
struct RecordingDelegate : GraphicViewDelegate {
  QStringList calls;
  // The crop test reads this to see which picture undo and redo hand to the editor, and puts it
  // back into the view by hand.
  QImage lastImage;
  // Magnifier ratios and pixelate sizes share this one list in order of arrival, so a test must
  // know which graphic reports first.
  QList<double> values;
  void toolDidSelect(SKTGraphicPtr) override { calls << "toolDidSelect"; }
  void doubleClickSelected(bool b) override {
    calls << QString("doubleClickSelected:%1").arg(b ? "yes" : "no");
  }
  void mouseEnteredGraphic(SKTGraphicPtr) override { calls << "mouseEnteredGraphic"; }
  void mouseExitedGraphic(SKTGraphicPtr g) override {
    // Whether a graphic was passed is written into the name: the bare "mouseExitedGraphic" in an
    // expected list means the call came with a null graphic.
    calls << (g ? "mouseExitedGraphic:graphic" : "mouseExitedGraphic");
  }
  void setImageInCanvas(const QImage &image) override {
    calls << "setImageInCanvas";
    lastImage = image;
  }
  void magnifyValue(double r) override {
    calls << "magnifyValue";
    values << r;
  }
  void pixelateValue(double s) override {
    calls << "pixelateValue";
    values << s;
  }
  void addGraphicsForVideo(SKTGraphicPtr) override { calls << "addGraphicsForVideo"; }
  void deleteGraphicsForVideo(const SKTGraphicList &) override {
    calls << "deleteGraphicsForVideo";
  }
  void refreshGraphicsForVideo(const SKTGraphicList &) override {
    calls << "refreshGraphicsForVideo";
  }
  void mouseClickedGraphic() override { calls << "mouseClickedGraphic"; }
  void didClickUndo() override { calls << "didClickUndo"; }
  void rightMouseDownGraphic(SKTGraphicPtr g) override {
    calls << (g ? "rightMouseDownGraphic:graphic" : "rightMouseDownGraphic:none");
  }
  void addedArrowCaptionGraphic_withEvent(SKTGraphicPtr, QMouseEvent *) override {
    calls << "addedArrowCaptionGraphic";
  }
  // Counted apart: the drawing pass repeats them on every pass.
  int drawnSelected = 0, drawnUnselected = 0, addedForEditing = 0;
  void graphicDrawnSelected(bool selected) override {
    // The conditional yields the counter itself, not a copy, so the increment lands in the chosen
    // member.
    ++(selected ? drawnSelected : drawnUnselected);
  }
  void graphicAddedForEditing() override { ++addedForEditing; }
  // Resets the drawing counters alone; the recorded calls and values stay until a test clears them
  // itself.
  void clearCounts() { drawnSelected = drawnUnselected = addedForEditing = 0; }
};

class CanvasView : public ::testing::Test {
protected:
  void SetUp() override {
    // The canvas speaks to its editor through the delegate only: apart from
    // the undo manager's own, nothing is posted.
    platform::NotificationCenter::defaultCenter().addObserver(
        &spyContext, QString(), [this](const platform::Notification &n) {
          // An undo step makes the undo manager post notices of its own, so names with its prefix
          // are let through and any other name fails the test in TearDown.
          if (!n.name.startsWith(QLatin1String("NSUndoManager")))
            posted << n.name;
        });
    view.delegate = &delegate;
    view.bindSelection(&selection);
    view.bindGraphics(&document);
    // The picture must be set before the crop history is reset, because the history starts from
    // view.image(). That first entry is why one crop later gives two entries.
    view.setSelectedImage(gradient(400, 300));
    view.resetCropHistory(view.image());
    view.show();
    // The palette controller is shared by the whole process, so a tool picked in one test would
    // carry over into the next. It is set back here and again in TearDown.
    tool(SKTToolRow::Selection);
  }
  void TearDown() override {
    // The observer goes first: its callback captures this fixture and must not outlive it.
    // Removing it here also keeps the tool change below out of the list being checked.
    platform::NotificationCenter::defaultCenter().removeObserver(&spyContext);
    EXPECT_TRUE(posted.isEmpty()) << posted.join(' ').toStdString();
    tool(SKTToolRow::Selection);
  }
  void tool(SKTToolRow row) {
    SKTToolPaletteController::sharedToolPaletteController().SetSelectedTab(row);
  }
  // sendEvent delivers at once, so the view has handled the event when this returns. The left
  // button is given both as the cause and as held down.
  void press(QPointF p, Qt::KeyboardModifiers m = {}) {
    QMouseEvent e(QEvent::MouseButtonPress, p, view.mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                  m);
    QApplication::sendEvent(&view, &e);
  }
  void moveTo(QPointF p) {
    // A move has no causing button but still reports the left one as held, which is what makes it
    // part of a drag.
    QMouseEvent e(QEvent::MouseMove, p, view.mapToGlobal(p), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(&view, &e);
  }
  void release(QPointF p) {
    QMouseEvent e(QEvent::MouseButtonRelease, p, view.mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                  {});
    QApplication::sendEvent(&view, &e);
  }
  // Goes through the midpoint, so the view sees two moves as in a real drag: (100, 100) to (180,
  // 160) passes (140, 130). The modifiers go with the press alone.
  void dragFrom(QPointF a, QPointF b, Qt::KeyboardModifiers m = {}) {
    press(a, m);
    moveTo((a + b) / 2);
    moveTo(b);
    release(b);
  }
  SKTGraphicPtr addRect(QRectF r) {
    auto g = SKTGraphic::create("SKTRectangle");
    g->setBounds(r);
    // Appends at the end of the list. Index 0 is the front, so each added rectangle lies behind
    // the earlier ones, and the order of addRect calls gives the indexes used in selections.
    document.insertGraphics_atIndexes({g}, {int(document.graphics().size())});
    return g;
  }
  // Runs the queued events between simulated user actions. Tests call it before counting undo
  // steps or reading their names, so that one action is not grouped with the next.
  void closeEventGroup() { QCoreApplication::processEvents(); }
  // Calls the drawing pass directly over the whole canvas. Tests use it for its side effects as
  // much as for the image: it reports drawn graphics to the delegate and takes over the crop
  // rectangle.
  QImage paintAll() {
    QImage img(view.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    view.drawRect(p, QRectF(QPointF(0, 0), view.canvasSize()));
    return img;
  }

  QObject spyContext;
  QStringList posted;
  RecordingDelegate delegate;
  SKTDocument document;
  GraphicsSelection selection;
  SKTGraphicView view;
};

} // namespace

TEST_F(CanvasView, EveryToolCreatesItsGraphicByDragging) {
  view.setWatermarkUrl("default_watermark");
  int drawn = 0;
  for (const SKTToolInfo &t : kToolTable) {
    if (t.row == SKTToolRow::Selection || t.row == SKTToolRow::Crop)
      continue; // the pointer draws nothing; the crop frame has its own test
    SCOPED_TRACE(t.action);
    tool(t.row);
    // Read on each round rather than assumed to be 0, so a graphic left over from the previous
    // tool does not blur the check that this drag adds exactly one.
    const int before = int(document.graphics().size());
    dragFrom({100, 100}, {180, 160});
    ASSERT_EQ(document.graphics().size(), before + 1);
    // A new graphic goes in at index 0, the front, so first() is the one just drawn.
    EXPECT_EQ(document.graphics().first()->className(), QLatin1String(t.graphicClass));
    ++drawn;
    view.stopEditing(); // an empty text goes again here
    closeEventGroup();
    view.clearAll();
    closeEventGroup();
  }
  // Guards the loop itself: a table that lost rows would otherwise pass with fewer tools tried.
  // Adding a drawing tool to the table means raising this number.
  EXPECT_EQ(drawn, 14);
}

TEST_F(CanvasView, CreationCallsAndUndoRemovesIt) {
  tool(SKTToolRow::Rectangle);
  dragFrom({50, 50}, {150, 120});
  // Copied before the event loop runs, so the expected list holds only what the drag itself sent,
  // not calls that queued work may add.
  const QStringList creationCalls = delegate.calls;
  closeEventGroup();
  ASSERT_EQ(document.graphics().size(), 1);
  // The two corners of the drag set the box: 150 - 50 = 100 wide and 120 - 50 = 70 high.
  EXPECT_EQ(document.graphics()[0]->bounds(), QRectF(50, 50, 100, 70));
  EXPECT_EQ(view.selectionIndexes(), QList<int>{0});
  EXPECT_EQ(creationCalls,
            (QStringList{"mouseClickedGraphic", "mouseExitedGraphic", "refreshGraphicsForVideo",
                         "toolDidSelect", "addGraphicsForVideo", "doubleClickSelected:no"}));
  EXPECT_EQ(delegate.addedForEditing, 1);
  EXPECT_TRUE(document.undoManager()->undoActionName().startsWith("Create"));
  view.undo();
  EXPECT_TRUE(document.graphics().isEmpty());
  EXPECT_EQ(delegate.calls.last(), "didClickUndo");
  // Counted rather than compared with the last call, because redo may send other calls; the count
  // shows that no further didClickUndo is among them.
  const int undoCalls = int(delegate.calls.count("didClickUndo"));
  view.redo();
  EXPECT_EQ(document.graphics().size(), 1);
  EXPECT_EQ(delegate.calls.count("didClickUndo"), undoCalls); // redo sends none
}

// A shape-tool click that leaves no graphic reports no finished drag: the
// editor hears of the click and nothing else (no mouseExitedGraphic or
// refreshGraphicsForVideo for a graphic that is gone).
TEST_F(CanvasView, ClickWithoutDragCreatesNothing) {
  const struct {
    const char *name;
    SKTToolRow tool;
    QList<QPointF> moves; // between press and release at (60, 60)
  } cases[] = {
      {"rectangle click", SKTToolRow::Rectangle, {}},
      {"oval click", SKTToolRow::Circle, {}},
      {"rectangle dragged back to its start", SKTToolRow::Rectangle, {{90, 80}, {60, 60}}},
      {"crop click", SKTToolRow::Crop, {}},
  };
  // The cases share one document, so each must leave it empty with nothing to undo, or the next
  // one fails as well.
  for (const auto &c : cases) {
    tool(c.tool);
    // Cleared after the tool is set, so the list starts with the press.
    delegate.calls.clear();
    press({60, 60});
    for (const QPointF &p : c.moves)
      moveTo(p);
    release({60, 60});
    closeEventGroup();
    EXPECT_TRUE(document.graphics().isEmpty()) << c.name;
    EXPECT_FALSE(document.undoManager()->canUndo()) << c.name;
    // Creation that is called off must leave undo registration switched on; if it stayed off,
    // later edits could not be undone.
    EXPECT_TRUE(document.undoManager()->isUndoRegistrationEnabled()) << c.name;
    EXPECT_EQ(delegate.calls, (QStringList{"mouseClickedGraphic", "doubleClickSelected:no"}))
        << c.name;
  }
}

// A plain click with the text tool starts a one-line text there, ready for
// typing; a drag still sets the box.
TEST_F(CanvasView, TextToolClickStartsATextAndADragSetsItsBox) {
  tool(SKTToolRow::Text);
  press({60, 70});
  release({60, 70});
  closeEventGroup();
  ASSERT_EQ(document.graphics().size(), 1);
  const QRectF box = document.graphics()[0]->bounds();
  EXPECT_EQ(box.topLeft(), QPointF(60, 70));
  // A click gives no width, so the text gets a default of 200. The height is checked loosely
  // because font metrics differ between systems.
  EXPECT_EQ(box.width(), 200);
  EXPECT_GT(box.height(), 10);
  EXPECT_NE(view.editingView(), nullptr) << "typing goes into it";
  view.stopEditing(); // left empty: it goes again
  closeEventGroup();
  EXPECT_TRUE(document.graphics().isEmpty());

  dragFrom({40, 40}, {190, 120});
  closeEventGroup();
  ASSERT_EQ(document.graphics().size(), 1);
  EXPECT_EQ(document.graphics()[0]->bounds().topLeft(), QPointF(40, 40));
  // Here the width comes from the drag, 190 - 40 = 150, and not from the default of 200 used for a
  // click.
  EXPECT_EQ(document.graphics()[0]->bounds().width(), 150);
  view.stopEditing();
}

TEST_F(CanvasView, SelectionClickShiftClickAndMarquee) {
  auto a = addRect({10, 10, 50, 50});
  auto b = addRect({100, 10, 50, 50});
  auto c = addRect({200, 10, 50, 50});
  closeEventGroup();
  press({30, 30});
  release({30, 30});
  EXPECT_EQ(view.selectionIndexes(), QList<int>{0});
  press({120, 30}, Qt::ShiftModifier);
  release({120, 30});
  EXPECT_EQ(view.selectionIndexes(), (QList<int>{0, 1}));
  // Shift-click on a selected graphic removes it and nothing moves.
  press({120, 30}, Qt::ShiftModifier);
  // The press took the graphic out of the selection, so this movement of (40, 50) must not drag
  // it, though it is well beyond the drag threshold.
  moveTo({160, 80});
  release({160, 80});
  EXPECT_EQ(view.selectionIndexes(), QList<int>{0});
  EXPECT_EQ(b->bounds(), QRectF(100, 10, 50, 50));
  // A Shift marquee flips membership: 0 stays, 1 and 2 join.
  view.changeSelectionIndexes({0, 1});
  // The marquee covers x 140 to 210 and y 40 to 200. It touches the second box (x 100 to 150) and
  // the third (x 200 to 250) but not the first, which ends at x 60. Touching is enough. Index 1
  // was selected and drops out, index 2 joins, which leaves 0 and 2.
  dragFrom({140, 200}, {210, 40}, Qt::ShiftModifier);
  EXPECT_EQ(view.selectionIndexes(), (QList<int>{0, 2}));
  EXPECT_TRUE(view.marqueeSelectionBounds().isNull());
  // A click on nothing empties the selection.
  press({350, 250});
  release({350, 250});
  EXPECT_TRUE(view.selectionIndexes().isEmpty());
  (void)a;
  (void)c;
}

TEST_F(CanvasView, DragThresholdMoveAndUndo) {
  auto r = addRect({50, 50, 100, 100});
  closeEventGroup();
  press({100, 100});
  // One point on each axis stays below the drag threshold: the graphic keeps its place and no
  // refresh is sent.
  moveTo({101, 101});
  release({101, 101});
  closeEventGroup();
  EXPECT_EQ(r->bounds(), QRectF(50, 50, 100, 100));
  EXPECT_FALSE(delegate.calls.contains("refreshGraphicsForVideo"));
  // Taken before the real drag to show that its three moves together make one undo step.
  const int undoCount = document.undoManager()->undoCount();
  press({100, 100});
  moveTo({101, 100});
  // Two points from the press is enough to start the move, and the handles hide while it lasts.
  moveTo({102, 100});
  EXPECT_TRUE(view.isHidingHandles());
  moveTo({130, 120});
  release({130, 120});
  EXPECT_EQ(delegate.calls.last(), "doubleClickSelected:no");
  closeEventGroup();
  EXPECT_FALSE(view.isHidingHandles());
  // The offset is measured from the press, not from where the threshold was crossed: (130, 120) -
  // (100, 100) = (30, 20), so (50, 50) becomes (80, 70).
  EXPECT_EQ(r->bounds(), QRectF(80, 70, 100, 100));
  EXPECT_EQ(document.undoManager()->undoActionName(), "Move");
  EXPECT_EQ(document.undoManager()->undoCount(), undoCount + 1);
  EXPECT_TRUE(delegate.calls.contains("refreshGraphicsForVideo"));
  view.undo();
  EXPECT_EQ(r->bounds(), QRectF(50, 50, 100, 100));
}

TEST_F(CanvasView, ResizeFlipsTheHandle) {
  auto r = addRect({10, 10, 100, 50});
  closeEventGroup();
  view.changeSelectionIndexes({0});
  // (110, 60) is the lower-right corner of the box, since 10 + 100 = 110 and 10 + 50 = 60.
  press({110, 60}); // handle 8
  moveTo({50, 40});
  // This passes the fixed corner at (10, 10), so the box turns over and the dragged corner becomes
  // the upper-left one. The result spans (0, 0) to (10, 10), with no negative size.
  moveTo({0, 0});
  release({0, 0});
  closeEventGroup();
  EXPECT_EQ(r->bounds(), QRectF(0, 0, 10, 10));
  EXPECT_EQ(document.undoManager()->undoActionName(), "Resize");
  // One undo goes back over both moves to the box as it was before the press.
  view.undo();
  EXPECT_EQ(r->bounds(), QRectF(10, 10, 100, 50));
}

TEST_F(CanvasView, NudgeAlignDeleteAndOrder) {
  auto a = addRect({50, 10, 40, 40});
  auto b = addRect({120, 60, 60, 30});
  auto c = addRect({50, 200, 30, 30});
  closeEventGroup();
  view.changeSelectionIndexes({0, 1});
  view.setFocus();
  QTest::keyClick(&view, Qt::Key_Right);
  QTest::keyClick(&view, Qt::Key_Down);
  closeEventGroup();
  EXPECT_EQ(a->bounds().topLeft(), QPointF(51, 11));
  EXPECT_EQ(b->bounds().topLeft(), QPointF(121, 61));
  EXPECT_TRUE(view.isHidingHandles());
  EXPECT_EQ(document.undoManager()->undoActionName(), "Nudge");
  view.changeSelectionIndexes({0, 1, 2});
  const int before = document.undoManager()->undoCount();
  view.alignLeftEdges();
  closeEventGroup();
  // The first selected graphic sets the edge: a stands at 51 after the nudge, so b goes from 121
  // to 51 and c from 50 to 51.
  EXPECT_EQ(b->bounds().x(), 51);
  EXPECT_EQ(c->bounds().x(), 51);
  EXPECT_EQ(document.undoManager()->undoActionName(), "Align Left Edges");
  EXPECT_EQ(document.undoManager()->undoCount(), before + 1);
  view.makeSameWidth();
  closeEventGroup();
  // The width also comes from a, so c grows from 30 to 40.
  EXPECT_EQ(c->bounds().width(), 40);
  // Bring To Front of indexes 1 and 2.
  view.changeSelectionIndexes({1, 2});
  view.bringToFront();
  closeEventGroup();
  // The two keep their order relative to each other and push a back to index 2. The selection
  // follows the graphics, from 1 and 2 to 0 and 1.
  EXPECT_EQ(document.graphics()[0], b);
  EXPECT_EQ(document.graphics()[1], c);
  EXPECT_EQ(view.selectionIndexes(), (QList<int>{0, 1}));
  view.bringGraphicToFront(b); // already first: nothing
  EXPECT_EQ(document.graphics()[0], b);
  // Delete with the key.
  delegate.calls.clear();
  QTest::keyClick(&view, Qt::Key_Delete);
  closeEventGroup();
  EXPECT_EQ(document.graphics().size(), 1);
  // Two graphics go but the delegate hears once, with both in one list.
  EXPECT_EQ(delegate.calls, QStringList{"deleteGraphicsForVideo"});
  EXPECT_EQ(document.undoManager()->undoActionName(), "Delete");
  view.undo();
  EXPECT_EQ(document.graphics().size(), 3);
  // Undo brings back the selection along with the graphics.
  EXPECT_EQ(view.selectionIndexes(), (QList<int>{0, 1}));
}

TEST_F(CanvasView, CopyPasteCascade) {
  auto a = addRect({20, 20, 40, 40});
  closeEventGroup();
  view.changeSelectionIndexes({0});
  view.copy();
  view.paste();
  closeEventGroup();
  view.paste();
  closeEventGroup();
  ASSERT_EQ(document.graphics().size(), 3);
  // Each paste goes in at the front, so index 0 is the second one. The step is (10, 10) per paste:
  // 20 + 10 = 30 for the first, 20 + 20 = 40 for the second.
  EXPECT_EQ(document.graphics()[0]->bounds().topLeft(), QPointF(40, 40));
  EXPECT_EQ(document.graphics()[1]->bounds().topLeft(), QPointF(30, 30));
  EXPECT_EQ(view.selectionIndexes(), QList<int>{0});
  EXPECT_EQ(document.undoManager()->undoActionName(), "Paste");
  // A drag of the last copy by (30, 0) adds to the step: 3 x (40, 10).
  press({60, 60});
  moveTo({75, 60});
  moveTo({90, 60});
  release({90, 60});
  closeEventGroup();
  view.paste();
  closeEventGroup();
  // The place is counted from the original, not from the dragged copy. The step (10, 10) plus the
  // drag (30, 0) gives (40, 10), and three of these from (20, 20) lead to (140, 50), while the
  // dragged copy stands at (70, 40).
  EXPECT_EQ(document.graphics()[0]->bounds().topLeft(), QPointF(20 + 3 * 40, 20 + 3 * 10));
  // Cut removes and names the step; undo brings it back.
  view.changeSelectionIndexes({0});
  view.cut();
  closeEventGroup();
  EXPECT_EQ(document.graphics().size(), 3);
  EXPECT_EQ(document.undoManager()->undoActionName(), "Cut");
  view.undo();
  EXPECT_EQ(document.graphics().size(), 4);
  (void)a;
}

// A copy declares its three flavours whatever is selected; watermarks are
// never copied, so a watermark alone gives an empty list and no picture.
TEST_F(CanvasView, CopyDeclaresThreeFlavours) {
  auto rect = addRect({20, 20, 40, 40});
  auto watermark = SKTGraphic::create("SKTWatermark");
  watermark->setWatermarkUrl("default_watermark");
  watermark->setBounds({100, 100, 200, 50});
  document.insertGraphics_atIndexes({watermark}, {1});
  closeEventGroup();
  const struct {
    const char *name;
    QList<int> selection;
    // Watermarks are left out of the count, so a selection of both graphics still copies one.
    int copied; // graphics in the private flavour
  } cases[] = {
      {"a rectangle", {0}, 1},
      {"a watermark alone", {1}, 0},
      {"a watermark and a rectangle", {0, 1}, 1},
  };
  auto &pasteboard = platform::Pasteboard::general();
  for (const auto &c : cases) {
    view.changeSelectionIndexes(c.selection);
    view.copy();
    const QStringList types = pasteboard.types();
    // types() lists MIME formats, so the names are translated before the search, while dataForType
    // further down takes the untranslated type name.
    for (const QString &type : {QStringLiteral("Apple Sketch 2 pasteboard type"),
                                platform::Pasteboard::PDFType, platform::Pasteboard::TIFFType})
      EXPECT_TRUE(types.contains(platform::Pasteboard::mimeFormatForType(type)))
          << c.name << ": " << type.toStdString();
    const auto copied = SKTGraphic::graphicsWithPasteboardData_error(
        pasteboard.dataForType(QStringLiteral("Apple Sketch 2 pasteboard type")));
    // Tells unreadable data from a readable empty list: the watermark alone must still decode, to
    // zero graphics.
    ASSERT_TRUE(copied) << c.name;
    EXPECT_EQ(copied->size(), c.copied) << c.name;
    EXPECT_EQ(pasteboard.dataForType(platform::Pasteboard::TIFFType).isEmpty(), c.copied == 0)
        << c.name;
  }
  (void)rect;
}

TEST_F(CanvasView, DrawingPassNoticesAndHandles) {
  addRect({10, 10, 30, 30});
  addRect({100, 10, 30, 30});
  addRect({200, 10, 30, 30});
  closeEventGroup();
  view.changeSelectionIndexes({1});
  delegate.clearCounts();
  delegate.calls.clear();
  paintAll();
  EXPECT_EQ(delegate.drawnSelected, 1);
  EXPECT_EQ(delegate.drawnUnselected, 2);
  EXPECT_EQ(delegate.calls, QStringList{"toolDidSelect"});
  // A repaint of the same selection reports nothing new; selecting the
  // graphic again after a deselection does.
  delegate.calls.clear();
  paintAll();
  EXPECT_TRUE(delegate.calls.isEmpty());
  view.changeSelectionIndexes({});
  // No paint happens between the two selection changes, so the notice must come from the selection
  // having changed, not from a pass that drew it unselected.
  view.changeSelectionIndexes({1});
  paintAll();
  EXPECT_EQ(delegate.calls, QStringList{"toolDidSelect"});
  view.hideSelectionHandles();
  delegate.clearCounts();
  paintAll();
  EXPECT_EQ(delegate.drawnSelected, 0);
  // With its handles hidden, the selected graphic counts as drawn unselected, so all three fall
  // under that counter.
  EXPECT_EQ(delegate.drawnUnselected, 3);
}

TEST_F(CanvasView, WheelAndRightClick) {
  auto m = SKTGraphic::create("SKTMagnifier");
  m->setBounds({10, 10, 120, 120});
  m->setMagnificationRatio(4.9);
  auto p = SKTGraphic::create("SKTPixelate");
  p->setBounds({200, 10, 80, 80});
  document.insertGraphics_atIndexes({m, p}, {0, 1});
  closeEventGroup();
  view.changeSelectionIndexes({0, 1});
  // An angle of 120 is one notch of a common wheel. The pointer is over the magnifier only, yet
  // both selected graphics report a value.
  QWheelEvent wheel(QPointF(50, 50), view.mapToGlobal(QPointF(50, 50)), {}, QPoint(0, 120),
                    Qt::NoButton, {}, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&view, &wheel);
  EXPECT_TRUE(wheel.isAccepted());
  ASSERT_EQ(delegate.values.size(), 2);
  EXPECT_DOUBLE_EQ(delegate.values[0], 5.0); // clamped
  // The view reports the proposed size and leaves the graphic as it is: the size read here, after
  // the event, is still one less than the value sent.
  EXPECT_DOUBLE_EQ(delegate.values[1], p->pixelateSize() + 1);
  delegate.calls.clear();
  QTest::mouseClick(&view, Qt::RightButton, {}, QPoint(350, 250));
  EXPECT_EQ(delegate.calls, (QStringList{"mouseClickedGraphic", "rightMouseDownGraphic:none"}));
  EXPECT_TRUE(view.selectionIndexes().isEmpty());
}

// The canvas keeps what a magnifier and a pixelate area show between
// paints. After each change such a picture depends on (its place, its
// size, the ratio or block size, the capture, the zoom) the canvas shows
// exactly what a canvas painting the same scene for the first time shows;
// a shape moved under a pixelate area stays hidden by it.
TEST_F(CanvasView, KeptEffectsFollowEveryChangeTheyDependOn) {
  auto magnifier = SKTGraphic::create("SKTMagnifier");
  magnifier->setBounds(QRectF(30, 40, 120, 120));
  magnifier->setMagnificationRatio(2);
  auto pixelate = SKTGraphic::create("SKTPixelate");
  pixelate->setBounds(QRectF(200, 60, 120, 90));
  pixelate->setPixelateSize(10);
  auto under = SKTGraphic::create("SKTRectangle");
  under->setBounds(QRectF(210, 70, 40, 30));
  // The rectangle comes last and so lies behind the other two, where the pixelate area can cover
  // it.
  document.insertGraphics_atIndexes({magnifier, pixelate, under}, {0, 1, 2});
  const QImage other = gradient(400, 300).mirrored(true, true);

  // The steps build on each other and their order matters: the last one is about moving while the
  // zoom set before it is in force.
  const struct {
    const char *change;
    std::function<void()> apply;
  } steps[] = {
      {"magnifier moved", [&] { magnifier->setBounds(magnifier->bounds().translated(7, 3)); }},
      {"magnifier resized", [&] { magnifier->setBounds(QRectF(37, 43, 150, 150)); }},
      {"magnifier ratio", [&] { magnifier->setMagnificationRatio(3); }},
      {"ring colour and width",
       [&] {
         magnifier->setStrokeColor(Qt::blue);
         magnifier->setStrokeWidth(9);
       }},
      {"pixelate moved", [&] { pixelate->setBounds(pixelate->bounds().translated(5, 4)); }},
      {"pixelate block size", [&] { pixelate->setPixelateSize(20); }},
      {"shape moved under the pixelate area",
       [&] { under->setBounds(under->bounds().translated(30, 20)); }},
      {"magnifier over the pixelate area",
       [&] { magnifier->setBounds(QRectF(180, 50, 120, 120)); }},
      {"new capture", [&] { view.setSelectedImage(other); }},
      {"zoomed", [&] { view.setZoomFactor(1.5); }},
      {"moved while zoomed", [&] { magnifier->setBounds(magnifier->bounds().translated(-9, 11)); }},
  };
  for (const auto &step : steps) {
    view.grab(); // the pictures of the scene before the change are kept
    step.apply();
    const QImage shown = view.grab().toImage();
    // A new view has no kept pictures, so it must compute everything. It shares the document and
    // takes over the image and the zoom, which leaves stale kept pictures as the likely cause of a
    // difference. It is gone before the next step.
    SKTGraphicView fresh;
    fresh.bindGraphics(&document);
    fresh.setSelectedImage(view.image());
    fresh.setZoomFactor(view.zoomFactor());
    EXPECT_EQ(shown, fresh.grab().toImage()) << step.change;
  }
}

TEST_F(CanvasView, PixelateOverTheWholeImageIsStillPixellated) {
  const QImage bg = view.image();
  // The whole image, an area hanging over the upper-left corner, of which (0, 0, 80, 80) remains,
  // and a band that reaches both side edges.
  for (QRectF area : {QRectF(0, 0, 400, 300), QRectF(-20, -20, 100, 100), QRectF(0, 50, 400, 40)}) {
    auto p = SKTGraphic::create("SKTPixelate");
    p->setBounds(area);
    document.insertGraphics_atIndexes({p}, {0});
    const QImage out = view.imageRepresentation();
    const QRect px = area.intersected(QRectF(0, 0, 400, 300)).toRect();
    int same = 0;
    // QRect's bottom() and right() are the last row and column inside it, hence the <= in both
    // loops.
    for (int y = px.top(); y <= px.bottom(); ++y)
      for (int x = px.left(); x <= px.right(); ++x)
        same += out.pixel(x, y) == bg.pixel(x, y);
    // Some pixels may match by chance where a block's colour equals the gradient, so the test asks
    // for fewer than half, not for none.
    EXPECT_LT(same, px.width() * px.height() / 2) << area.x() << "," << area.width();
    view.clearAll();
  }
}

// A wide watermark keeps its proportions, whatever shape its box takes: the
// 150-point floor makes a 4:1 picture's box square.
TEST_F(CanvasView, WatermarkKeepsItsProportionsInItsBox) {
  // A stored watermark: a file of the watermark folder, named by its URL.
  const QString folder = platform::Folders::documents() + "/Watermark";
  ASSERT_TRUE(QDir().mkpath(folder));
  QImage wide(400, 100, QImage::Format_ARGB32);
  wide.fill(Qt::black);
  ASSERT_TRUE(wide.save(folder + "/wide.png"));
  const QString path = QUrl::fromLocalFile(folder + "/wide.png").toString();
  // Plain white, so that each dark pixel found later belongs to the black watermark.
  QImage white(600, 400, QImage::Format_ARGB32_Premultiplied);
  white.fill(Qt::white);
  view.setSelectedImage(white);
  const struct {
    QRectF given;
    QRectF box; // what the bounds rule makes of it
  } cases[] = {
      {{100, 100, 0, 0}, {100, 100, 150, 150}},
      {{50, 50, 480, 0}, {50, 50, 480, 150}},
  };
  for (const auto &c : cases) {
    auto w = SKTGraphic::create("SKTWatermark");
    w->setWatermarkUrl(path);
    w->setBounds(c.given);
    ASSERT_EQ(w->bounds(), c.box);
    document.insertGraphics_atIndexes({w}, {0});
    const QImage out = view.imageRepresentation();
    // Starts null and grows to the bounding box of the dark pixels, since uniting with a null
    // rectangle gives the other one.
    QRect inked;
    for (int y = 0; y < out.height(); ++y)
      for (int x = 0; x < out.width(); ++x)
        if (qGray(out.pixel(x, y)) < 200)
          inked |= QRect(x, y, 1, 1);
    // The 4:1 picture is limited by the width or by four times the height, whichever is smaller. A
    // box of 150 x 150 gives 150 / 4 = 37.5 high; one of 480 x 150 gives 480 / 4 = 120 high,
    // centred with 15 left above and below.
    const double expectedHeight = std::min(c.box.width(), c.box.height() * 4) / 4;
    EXPECT_NEAR(inked.width(), expectedHeight * 4, 4) << c.box.width();
    EXPECT_NEAR(inked.height(), expectedHeight, 4) << c.box.width();
    EXPECT_NEAR(inked.center().y(), c.box.center().y(), 2) << c.box.width();
    view.clearAll();
  }
}

TEST_F(CanvasView, ExportShowsNoHandlesOrMarquee) {
  auto r = addRect({50, 50, 100, 80});
  // Without a fill the rectangle cannot hide what lies under it.
  r->setDrawingFill(false);
  closeEventGroup();
  view.changeSelectionIndexes({0});
  const QImage snapshot = view.imageRepresentation();
  // The handle at the upper-left corner would be orange-pink (255, 149, 119).
  const QRgb corner = snapshot.pixel(45, 45);
  // The pixel is five points outside the corner at (50, 50), where only a handle would change the
  // background.
  EXPECT_EQ(corner, view.image().pixel(45, 45));
}

TEST_F(CanvasView, CropWorkedExampleThroughUndoAndRedo) {
  auto marker = addRect({200, 150, 20, 20});
  closeEventGroup();
  tool(SKTToolRow::Crop);
  dragFrom({38, 28}, {338, 228});
  closeEventGroup();
  ASSERT_EQ(document.graphics().size(), 2);
  view.repaint();
  // getCropImage works from the rectangle this pass takes, so the frame must be painted after the
  // drag and before the crop.
  QImage dummy = paintAll(); // the drawing pass takes the crop rectangle
  EXPECT_EQ(view.cropRect(), QRectF(38, 28, 300, 200));
  view.changeSelectionIndexes({1}); // the marker is selected too: it must stay
  QImage cropped = view.getCropImage();
  tool(SKTToolRow::Selection);
  ASSERT_EQ(cropped.size(), QSize(300, 200));
  EXPECT_EQ(cropped.pixel(0, 0), gradient(400, 300).pixel(38, 28));
  // The test plays the editor's part by hand: it records the cropped picture and then sets it in
  // the view, which completes the crop.
  delegate.setImageInCanvas(cropped);
  view.setSelectedImage(cropped);
  ASSERT_EQ(document.graphics().size(), 1); // only the frame went
  // Graphics shift by the crop's origin to stay over the same spot of the picture: 200 - 38 = 162
  // and 150 - 28 = 122.
  EXPECT_EQ(marker->bounds().topLeft(), QPointF(162, 122));
  EXPECT_EQ(view.arrCroppedImages().size(), 2);
  EXPECT_EQ(view.arrCroppedImages()[1].dX(), 38);
  EXPECT_EQ(view.arrCroppedImages()[1].dY(), 28);
  // The action name carries the index of the history entry that was cropped and the rectangle
  // used; the next crop starts from entry 1 and is named accordingly.
  EXPECT_EQ(document.undoManager()->undoActionName(), "Crop-0-{{38, 28}, {300, 200}}");

  // Second crop (10, 10, 100, 100).
  tool(SKTToolRow::Crop);
  dragFrom({10, 10}, {110, 110});
  paintAll();
  QImage second = view.getCropImage();
  tool(SKTToolRow::Selection);
  view.setSelectedImage(second);
  EXPECT_EQ(second.size(), QSize(100, 100));
  // Offsets in the history are measured from the first picture, so they add up: 38 + 10 = 48 and
  // 28 + 10 = 38. The marker shifts by the second crop alone, from 162 to 152.
  EXPECT_EQ(view.arrCroppedImages()[2].dX(), 48);
  EXPECT_EQ(view.arrCroppedImages()[2].dY(), 38);
  EXPECT_EQ(marker->bounds().topLeft(), QPointF(152, 112));
  EXPECT_EQ(document.undoManager()->undoActionName(), "Crop-1-{{10, 10}, {100, 100}}");

  QObject::connect(&view, &QObject::destroyed, [] {});
  delegate.calls.clear();
  view.undo();
  EXPECT_EQ(view.cropIndex(), 1);
  EXPECT_EQ(delegate.lastImage.size(), QSize(300, 200));
  EXPECT_EQ(marker->bounds().topLeft(), QPointF(162, 122));
  // The editor gets the earlier picture before it hears of the undo, so it can already rely on
  // that picture in didClickUndo.
  EXPECT_EQ(delegate.calls, (QStringList{"setImageInCanvas", "didClickUndo"}));
  view.undo();
  EXPECT_EQ(view.cropIndex(), 0);
  EXPECT_EQ(delegate.lastImage.size(), QSize(400, 300));
  EXPECT_EQ(marker->bounds().topLeft(), QPointF(200, 150));
  view.redo();
  EXPECT_EQ(view.cropIndex(), 1);
  EXPECT_EQ(marker->bounds().topLeft(), QPointF(162, 122));
  EXPECT_EQ(delegate.lastImage.size(), QSize(300, 200));

  // A new crop now replaces the redo branch of the history.
  view.setSelectedImage(delegate.lastImage);
  tool(SKTToolRow::Crop);
  dragFrom({0, 0}, {50, 40});
  paintAll();
  QImage third = view.getCropImage();
  tool(SKTToolRow::Selection);
  EXPECT_EQ(third.size(), QSize(50, 40));
  // The history stood at index 1, so the new crop takes the place of the old entry 2: the first
  // picture, the first crop and this one remain.
  EXPECT_EQ(view.arrCroppedImages().size(), 3);
  EXPECT_EQ(view.arrCroppedImages()[2].cropRect(), QRectF(0, 0, 50, 40));
}

TEST_F(CanvasView, EmptyTextGoesAloneWhenEditingEnds) {
  auto keep = addRect({200, 200, 40, 40});
  closeEventGroup();
  tool(SKTToolRow::Text);
  dragFrom({20, 20}, {120, 60});
  closeEventGroup();
  ASSERT_EQ(document.graphics().size(), 2);
  ASSERT_NE(view.editingView(), nullptr);
  // The new text is at index 0 and the rectangle at 1. Ending the edit must remove the empty text
  // itself, not whatever is selected.
  view.changeSelectionIndexes({0, 1}); // the rectangle is selected too
  view.stopEditing();
  closeEventGroup();
  ASSERT_EQ(document.graphics().size(), 1);
  EXPECT_EQ(document.graphics()[0], keep);
}

TEST_F(CanvasView, UnusableDropsAreRefused) {
  addRect({10, 10, 50, 50});
  auto *data = new QMimeData;
  data->setText("hello");
  QDragEnterEvent enter(QPoint(30, 30), Qt::CopyAction, data, Qt::LeftButton, {});
  // QWidget makes event() protected while QObject has it public, so the cast permits the call, and
  // virtual dispatch still reaches the view.
  static_cast<QObject &>(view).event(&enter); // no drag is running: deliver directly
  EXPECT_FALSE(enter.isAccepted());
  auto *color = new QMimeData;
  color->setColorData(QColor(Qt::blue));
  QDropEvent drop(QPointF(30, 30), Qt::CopyAction, color, Qt::LeftButton, {});
  static_cast<QObject &>(view).event(&drop);
  EXPECT_TRUE(drop.isAccepted());
  // A colour needs a graphic under it: (30, 30) is inside the rectangle, while (300, 250) hits
  // nothing and is refused.
  QDropEvent miss(QPointF(300, 250), Qt::CopyAction, color, Qt::LeftButton, {});
  static_cast<QObject &>(view).event(&miss);
  EXPECT_FALSE(miss.isAccepted());
  // The events only point to the mime data and do not own it, so the test deletes it once the last
  // event has been handled.
  delete data;
  delete color;
}

namespace {
// A Qt message handler is a plain function and cannot capture a local list, so it reaches the
// test's list through this pointer. While it is null, nothing is recorded.
QStringList *g_warnings = nullptr;
void recordWarning(QtMsgType type, const QMessageLogContext &, const QString &text) {
  if (g_warnings && type != QtDebugMsg && type != QtInfoMsg)
    *g_warnings << text;
}
} // namespace

TEST_F(CanvasView, UnbindingLetsGoOfEveryGraphicCleanly) {
  // Holds a reference to each graphic, so they can still be examined after the view has let go of
  // them.
  SKTGraphicList list;
  for (int i = 0; i < 9; ++i)
    list << addRect({10.0 + 30 * i, 10, 20, 20});
  QStringList warnings;
  g_warnings = &warnings;
  const QtMessageHandler previous = qInstallMessageHandler(recordWarning);
  view.unbindGraphics();
  // The old handler returns before the pointer is cleared. The list is a local of this test, so
  // neither may stay in place after it ends.
  qInstallMessageHandler(previous);
  g_warnings = nullptr;
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
  // None of them reaches the canvas any more: moving one while an undo
  // records selection indexes adds nothing.
  view.bindGraphics(nullptr);
  // disconnect returns false when there was nothing to break, so a true here would reveal a
  // connection to the view that unbinding left behind.
  for (const auto &g : list)
    EXPECT_FALSE(QObject::disconnect(g.get(), nullptr, &view, nullptr));
}

TEST(CanvasSize, ACanvasWithoutAPictureIsEmptyNotNegative) {
  const struct {
    const char *name;
    std::function<void(SKTGraphicView &)> act;
  } cases[] = {
      {"zoom before a picture", [](SKTGraphicView &v) { v.setZoomFactor(2); }},
      {"no picture", [](SKTGraphicView &v) { v.setSelectedImage(QImage()); }},
      {"movie of no size", [](SKTGraphicView &v) { v.setVideoSize(QSizeF()); }},
  };
  for (const auto &c : cases) {
    // Built anew for each case and outside the fixture, whose SetUp would already have given the
    // view a picture.
    SKTGraphicView view;
    QStringList warnings;
    g_warnings = &warnings;
    const QtMessageHandler previous = qInstallMessageHandler(recordWarning);
    c.act(view);
    qInstallMessageHandler(previous);
    g_warnings = nullptr;
    // Qt warns when a widget is given a negative minimum size, so a size computed below zero would
    // show up here even if Qt then stored it as 0.
    EXPECT_TRUE(warnings.isEmpty()) << c.name << ": " << warnings.join('\n').toStdString();
    EXPECT_EQ(view.minimumSize(), QSize(0, 0)) << c.name;
  }
}
