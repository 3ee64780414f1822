/*
 * Checks how a document of graphics turns edits into undo steps: which edits share a step, what
 * the step is called, and what undo and redo bring back. A typical test edits graphics, lets the
 * event loop turn so that the edits close into a step, then reads the count and action name from
 * the undo manager. Where a group has to begin and end at an exact place, grouping by event is
 * switched off and the group is opened and closed by hand, then grouping is switched on again.
 */
#include "DrawingTestSupport.h"

#include "drawing/SKTDocument.h"
#include "drawing/SKTPointsGraphic.h"
#include "drawing/SKTTextGraphics.h"
#include "platform/UndoManager.h"

#include <QCoreApplication>
#include <QTextCursor>

namespace {
// While grouping by event is on, running the event loop closes the open undo group, so edits made
// between two calls fall into one step. Counts and names are read after it, not while the group is
// still open.
void endOfEvent() {
  QCoreApplication::processEvents();
}
} // namespace

class Document : public DrawingTest {
protected:
  SKTDocument document;
  // Refers to the manager inside the document, so it must stay declared after the document, which
  // is initialized first.
  platform::UndoManager &undo = *document.undoManager();

  // Bounds and colour are set before the document holds the graphic. Inserting at index 0 puts the
  // newest rectangle first: after three calls the list runs third, second, first.
  SKTGraphicPtr addRectangle(const QRectF &bounds, const QColor &stroke = Qt::black) {
    SKTGraphicPtr g = SKTGraphic::create(QStringLiteral("SKTRectangle"));
    g->setBounds(bounds);
    g->setStrokeColor(stroke);
    document.insertGraphic_atIndex(g, 0);
    return g;
  }
};

TEST_F(Document, NewDocumentHasAnEmptyList) {
  EXPECT_TRUE(document.graphics().isEmpty());
}

TEST_F(Document, CreationAndFirstChangeAreOneStep) {
  SKTGraphicPtr g = addRectangle({0, 0, 10, 10});
  // Both changes come before the event ends, so they join the insertion's step. One undo therefore
  // removes the rectangle, and redo brings it back blue, not the black it was inserted with.
  g->setStrokeColor(Qt::blue);
  g->setBounds({5, 5, 10, 10});
  endOfEvent();
  EXPECT_EQ(undo.undoCount(), 1);
  undo.undo();
  EXPECT_TRUE(document.graphics().isEmpty());
  EXPECT_FALSE(undo.canUndo());
  undo.redo();
  ASSERT_EQ(document.graphics().size(), 1);
  EXPECT_EQ(document.graphics()[0]->strokeColor(), QColor(Qt::blue));
}

TEST_F(Document, OneNamedStepForAChangeOfManyGraphics) {
  SKTGraphicList graphics{addRectangle({0, 0, 10, 10}, Qt::red),
                          addRectangle({0, 0, 10, 10}, Qt::green),
                          addRectangle({0, 0, 10, 10}, Qt::blue)};
  endOfEvent();
  // Taken once the creations are closed, so the difference of one measures the colour changes
  // alone.
  const int before = undo.undoCount();
  for (const auto &g : graphics)
    g->setScriptingStrokeColor(QColor(Qt::yellow));
  endOfEvent();
  EXPECT_EQ(undo.undoCount(), before + 1);
  EXPECT_EQ(undo.undoActionName(), QStringLiteral("Change of Stroke Color"));
  // The three old colours differ, which shows that the single step keeps an old value for each
  // graphic.
  undo.undo();
  EXPECT_EQ(graphics[0]->strokeColor(), QColor(Qt::red));
  EXPECT_EQ(graphics[1]->strokeColor(), QColor(Qt::green));
  EXPECT_EQ(graphics[2]->strokeColor(), QColor(Qt::blue));
  EXPECT_EQ(undo.redoActionName(), QStringLiteral("Change of Stroke Color"));
  undo.redo();
  EXPECT_EQ(graphics[1]->strokeColor(), QColor(Qt::yellow));
}

TEST_F(Document, UndoNamesFollowTheChangedProperties) {
  SKTGraphicPtr g = addRectangle({0, 0, 10, 10});
  endOfEvent();
  struct Step {
    std::function<void()> change;
    QString name;
  };
  // The steps depend on their order: the stroke goes black, red, blue and the width 9, then 3, so
  // each value differs from the one before. One changed property gives the step its own name,
  // several in one event the general one.
  const Step steps[] = {
      {[&] { g->setScriptingStrokeColor(QColor(Qt::red)); }, "Change of Stroke Color"},
      {[&] {
         g->setScriptingStrokeColor(QColor(Qt::blue));
         g->setScriptingStrokeWidth(9);
       },
       "Change of Multiple Graphic Properties"},
      {[&] {
         g->setScriptingFillColor(QColor(Qt::blue));
         g->setScriptingStrokeWidth(3);
         g->setBounds({1, 1, 5, 5});
       },
       "Change of Multiple Graphic Properties"},
      {[&] {
         g->setBounds({2, 2, 5, 5});
       },
       "Change of Bounds"},
  };
  for (const Step &step : steps) {
    step.change();
    endOfEvent();
    EXPECT_EQ(undo.undoActionName(), step.name);
  }
  // A value set to what it already is records nothing.
  const int count = undo.undoCount();
  // The bounds are those left by the last step, the width that of the step before it.
  g->setBounds({2, 2, 5, 5});
  g->setScriptingStrokeWidth(3);
  endOfEvent();
  EXPECT_EQ(undo.undoCount(), count);
}

TEST_F(Document, UndoingAMoveOfAnArrowRestoresItsDirection) {
  auto arrow = std::dynamic_pointer_cast<SKTPointsGraphic>(SKTGraphic::create("SKTArrow"));
  // The arrow runs from right to left, x 80 to 20. A rectangle around the two points would be the
  // same for the opposite direction, so restoring the bounds alone would not be enough.
  arrow->setBeginPoint({80, 10});
  arrow->setEndPoint({20, 60});
  document.addInGraphics(arrow);
  endOfEvent();
  arrow->setBounds(arrow->bounds().translated(100, 100));
  endOfEvent();
  EXPECT_EQ(undo.undoActionName(), QStringLiteral("Change of Multiple Graphic Properties"));
  undo.undo();
  EXPECT_EQ(arrow->beginPoint(), QPointF(80, 10));
  EXPECT_EQ(arrow->endPoint(), QPointF(20, 60));
}

TEST_F(Document, UndoingARemovalPutsGraphicsBackAtTheirIndexes) {
  SKTGraphicPtr back = addRectangle({0, 0, 1, 1});
  SKTGraphicPtr middle = addRectangle({0, 0, 2, 2});
  SKTGraphicPtr front = addRectangle({0, 0, 3, 3});
  endOfEvent();
  // The list is front, middle, back, so indexes 0 and 2 leave only the middle one. Undo has to
  // fill a gap on either side of it.
  document.removeGraphicsAtIndexes({0, 2});
  EXPECT_EQ(document.graphics(), SKTGraphicList{middle});
  EXPECT_EQ(front->scriptingContainer(), nullptr);
  endOfEvent();
  undo.undo();
  EXPECT_EQ(document.graphics(), (SKTGraphicList{front, middle, back}));
  EXPECT_EQ(front->scriptingContainer(), &document);
  endOfEvent();
  // They are observed again.
  front->setScriptingStrokeWidth(11);
  endOfEvent();
  EXPECT_EQ(undo.undoActionName(), QStringLiteral("Change of Stroke Width"));
}

TEST_F(Document, RegistrationOffLeavesNothingToUndo) {
  undo.disableUndoRegistration();
  SKTGraphicPtr g = addRectangle({0, 0, 10, 10});
  g->setStrokeColor(Qt::red);
  undo.enableUndoRegistration();
  // Registration is already on again when the event ends, so this also catches a change that would
  // be recorded late.
  endOfEvent();
  EXPECT_FALSE(undo.canUndo());
  ASSERT_EQ(document.graphics().size(), 1);
}

TEST_F(Document, ChangesWithRegistrationOffNeitherRenameNorJoinTheStep) {
  SKTGraphicPtr g = addRectangle({0, 0, 10, 10});
  endOfEvent();
  g->setScriptingStrokeColor(QColor(Qt::red));
  endOfEvent();
  ASSERT_EQ(undo.undoActionName(), QStringLiteral("Change of Stroke Color"));
  const int count = undo.undoCount();

  // On top of a closed step: the name stays.
  undo.disableUndoRegistration();
  g->setBounds({40, 40, 10, 10});
  undo.enableUndoRegistration();
  endOfEvent();
  EXPECT_EQ(undo.undoActionName(), QStringLiteral("Change of Stroke Color"));
  EXPECT_EQ(undo.undoCount(), count);

  // Inside an open group: the unrecorded change is not undone with it.
  undo.setGroupsByEvent(false);
  // With grouping by event off, this group holds exactly what happens up to its end: a recorded
  // width change and an unrecorded move.
  undo.beginUndoGrouping();
  g->setScriptingStrokeWidth(7);
  undo.disableUndoRegistration();
  g->setBounds({80, 80, 10, 10});
  undo.enableUndoRegistration();
  undo.endUndoGrouping();
  undo.setGroupsByEvent(true);
  EXPECT_EQ(undo.undoActionName(), QStringLiteral("Change of Stroke Width"));
  undo.undo();
  // Undo takes back the width only. The move stays, and the red stroke belongs to the earlier
  // step.
  EXPECT_EQ(g->bounds(), QRectF(80, 80, 10, 10));
  EXPECT_EQ(g->strokeColor(), QColor(Qt::red));
}

TEST_F(Document, CreatingAndDiscardingAnEmptyGraphicLeavesNoStep) {
  // How the canvas drops a click that drew nothing.
  undo.setGroupsByEvent(false);
  undo.beginUndoGrouping();
  addRectangle({5, 5, 0, 0});
  undo.setActionName(QStringLiteral("Create Rectangle"));
  undo.endUndoGrouping();
  // Undoing normally records the reverse action for redo. With registration off the insertion is
  // taken back and nothing is left to redo.
  undo.disableUndoRegistration();
  undo.undoNestedGroup();
  undo.enableUndoRegistration();
  undo.setGroupsByEvent(true);
  EXPECT_TRUE(document.graphics().isEmpty());
  EXPECT_FALSE(undo.canUndo());
  EXPECT_FALSE(undo.canRedo());
}

TEST_F(Document, TextHeightFollowsTheTextWithoutAnUndoStep) {
  auto text = std::dynamic_pointer_cast<SKTTextGraphic>(SKTGraphic::create("SKTText"));
  text->setBounds({0, 0, 200, 10});
  document.addInGraphics(text);
  endOfEvent();
  const int steps = undo.undoCount();
  // The text is edited directly in its contents, from a height of 10, and the resulting growth
  // must not count as a step.
  QTextCursor(text->contents()).insertText(QStringLiteral("one\ntwo\nthree"));
  endOfEvent();
  endOfEvent();
  EXPECT_GT(text->bounds().height(), 30);
  EXPECT_EQ(undo.undoCount(), steps);

  // This way of replacing the text is recorded, and undoing it returns the three lines typed
  // before.
  text->setUndoContents(QStringLiteral("<p>replaced</p>"));
  endOfEvent();
  EXPECT_EQ(undo.undoActionName(), QStringLiteral("Change of Text"));
  undo.undo();
  EXPECT_EQ(text->plainText(), QStringLiteral("one\ntwo\nthree"));
}

TEST_F(Document, GraphicsWithClass) {
  addRectangle({0, 0, 1, 1});
  document.addInGraphics(SKTGraphic::create(QStringLiteral("SKTCircle")));
  addRectangle({0, 0, 2, 2});
  EXPECT_EQ(document.rectangles().size(), 2);
  EXPECT_EQ(document.graphicsWithClass(QStringLiteral("SKTCircle")).size(), 1);
  // A class without graphics in the document gives an empty list.
  EXPECT_TRUE(document.graphicsWithClass(QStringLiteral("SKTText")).isEmpty());
}
