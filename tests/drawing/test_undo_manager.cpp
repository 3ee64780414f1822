/*
 * Tests the undo manager on plain integers, apart from any drawing. Registered closures gather in
 * groups, a closed group is one undo step, and what is registered while undoing becomes the redo
 * step. Groups are opened by hand or by the first registration in an event turn, in which case the
 * event loop has to run before they close.
 */
#include "platform/UndoManager.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using platform::UndoManager;

namespace {
void turnEventLoop() {
  // Handles what is queued, which is when the manager closes the group it opened for the event.
  QCoreApplication::processEvents();
}
} // namespace

TEST(UndoManager, RegistrationsOfOneEventTurnAreOneStep) {
  UndoManager undo;
  int value = 0;
  auto set = [&](int v) {
    // The old value is copied into the closure because it is gone when the lambda returns; the
    // rest is captured by reference and lives as long as the test.
    const int old = value;
    value = v;
    undo.registerUndo([&, old] { value = old; });
  };
  set(1);
  set(2);
  EXPECT_EQ(undo.groupingLevel(), 1);
  turnEventLoop();
  EXPECT_EQ(undo.groupingLevel(), 0);
  set(3);
  turnEventLoop();
  ASSERT_EQ(undo.undoCount(), 2);
  undo.undo();
  EXPECT_EQ(value, 2);
  undo.undo();
  // The step holds two closures, one restoring 1 and one restoring 0. Only running the newest
  // first ends at 0.
  EXPECT_EQ(value, 0);
  EXPECT_FALSE(undo.canUndo());
}

TEST(UndoManager, UndoRecordsRedoWithTheSameName) {
  UndoManager undo;
  int value = 0;
  // The undo action calls set() again, which registers the opposite change, and that is what makes
  // a redo step. A std::function is used so that the lambda can name itself.
  std::function<void(int)> set = [&](int v) {
    const int old = value;
    value = v;
    undo.registerUndo([&, old] { set(old); });
  };
  set(5);
  undo.setActionName(QStringLiteral("Five"));
  turnEventLoop();
  EXPECT_EQ(undo.undoActionName(), QStringLiteral("Five"));
  undo.undo();
  EXPECT_EQ(value, 0);
  ASSERT_TRUE(undo.canRedo());
  EXPECT_EQ(undo.redoActionName(), QStringLiteral("Five"));
  undo.redo();
  EXPECT_EQ(value, 5);
  EXPECT_TRUE(undo.canUndo());
  EXPECT_FALSE(undo.canRedo());
  // A new change clears the redo stack.
  undo.undo();
  set(7);
  // No event turn has passed since the new change, so registering is enough to clear the redo
  // stack; the group need not be closed.
  EXPECT_FALSE(undo.canRedo());
}

TEST(UndoManager, RegistrationSwitchedOffLeavesNothingToUndo) {
  UndoManager undo;
  undo.disableUndoRegistration();
  undo.disableUndoRegistration();
  undo.registerUndo([] {});
  // Two calls switched registration off and this takes back one, so the count is still 1.
  undo.enableUndoRegistration();
  undo.registerUndo([] {}); // still off: disabling is counted
  turnEventLoop();
  EXPECT_FALSE(undo.canUndo());
  undo.enableUndoRegistration();
  EXPECT_TRUE(undo.isUndoRegistrationEnabled());
}

// A group without actions leaves no step, unless it has a name. A named one can even be undone and
// redone, though no closure runs.
TEST(UndoManager, EmptyGroupsAreDroppedButNamedOnesKept) {
  UndoManager undo;
  undo.setGroupsByEvent(false);
  undo.beginUndoGrouping();
  undo.endUndoGrouping();
  EXPECT_FALSE(undo.canUndo());
  undo.beginUndoGrouping();
  undo.setActionName(QStringLiteral("Crop-0-{{0, 0}, {10, 10}}"));
  undo.endUndoGrouping();
  ASSERT_TRUE(undo.canUndo());
  EXPECT_TRUE(undo.undoActionName().contains(QStringLiteral("Crop")));
  undo.undo();
  ASSERT_TRUE(undo.canRedo());
  EXPECT_TRUE(undo.redoActionName().contains(QStringLiteral("Crop")));
}

TEST(UndoManager, NestedGroupCanBeDiscardedWithoutARedoStep) {
  UndoManager undo;
  int created = 0;
  // An event group is already open when the explicit group starts.
  undo.registerUndo([] {});
  undo.setGroupsByEvent(false);
  undo.beginUndoGrouping();
  // The registration opened level 1 and the explicit group is level 2. Turning event grouping off
  // did not close the group that was already open.
  EXPECT_EQ(undo.groupingLevel(), 2);
  created = 1;
  undo.registerUndo([&] { created = 0; });
  undo.setActionName(QStringLiteral("Create Rectangle"));
  undo.endUndoGrouping();
  undo.disableUndoRegistration();
  // Undoes the group just closed while the outer one is still open. Registration is off meanwhile,
  // so nothing an undo action registers can be recorded.
  undo.undoNestedGroup();
  undo.enableUndoRegistration();
  undo.setGroupsByEvent(true);
  EXPECT_EQ(created, 0);
  EXPECT_FALSE(undo.canRedo());
  turnEventLoop();
  EXPECT_EQ(undo.undoCount(), 1); // the first registration only

  // The same at top level.
  UndoManager top;
  top.setGroupsByEvent(false);
  top.beginUndoGrouping();
  created = 1;
  top.registerUndo([&] { created = 0; });
  top.endUndoGrouping();
  top.disableUndoRegistration();
  // No outer group is open here, so the group to discard has already become a finished undo step.
  top.undoNestedGroup();
  top.enableUndoRegistration();
  EXPECT_EQ(created, 0);
  EXPECT_FALSE(top.canUndo());
  EXPECT_FALSE(top.canRedo());
}

// The begin of the nested group sends one checkpoint and the two ends send one each, which makes
// three. Event grouping is on, yet only two groups open, so an explicit begin adds no event group
// of its own.
TEST(UndoManager, SignalsGroupsAndCheckpoints) {
  UndoManager undo;
  int opened = 0, closed = 0, checkpoints = 0;
  QObject::connect(&undo, &UndoManager::didOpenUndoGroup, [&] { ++opened; });
  QObject::connect(&undo, &UndoManager::didCloseUndoGroup, [&] { ++closed; });
  QObject::connect(&undo, &UndoManager::checkpoint, [&] { ++checkpoints; });
  undo.beginUndoGrouping(); // top level: no checkpoint
  EXPECT_EQ(checkpoints, 0);
  undo.beginUndoGrouping(); // nested: checkpoint
  EXPECT_EQ(checkpoints, 1);
  undo.endUndoGrouping();
  undo.endUndoGrouping();
  EXPECT_EQ(opened, 2);
  EXPECT_EQ(closed, 2);
  EXPECT_EQ(checkpoints, 3);
}

TEST(UndoManager, RemoveAllActionsWithTarget) {
  UndoManager undo;
  QObject a, b;
  undo.setGroupsByEvent(false);
  // With event grouping off and no group open, each registration becomes a step of its own, so the
  // steps of one target can be removed and counted separately.
  undo.registerUndo([] {}, &a);
  undo.registerUndo([] {}, &b);
  EXPECT_EQ(undo.undoCount(), 2);
  undo.removeAllActionsWithTarget(&a);
  EXPECT_EQ(undo.undoCount(), 1);
  undo.removeAllActions();
  EXPECT_FALSE(undo.canUndo());
}
