/*
 * Checks the editor for fixed capture regions and the frame window opened for one. The editor
 * tests start from the factory hotkeys in the store, pick a row, fill in a size, call the button
 * actions directly and read the store again to see what was saved. The frame tests work out
 * placements without a window, then open frames through a static function; the application object
 * holds the open frame, and a double-click ends up at the capture commands installed there.
 */
#include "Fakes.h"

#include "app/regions/CustomizeFixedRegionWndowController.h"
#include "app/regions/FixedRegionCaptureWindowController.h"
#include "appcore/AppDelegate.h"
#include "appcore/hotkeys/ShortcutRecorder.h"
#include "platform/UserDefaults.h"
#include "platform/grab/Compositor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

QStringList regionTitles() {
  QStringList t;
  for (const auto &r : HotKeyStore::readStored().captureRegionKeys)
    t << r.title;
  return t;
}

struct RegionEditorTest : ::testing::Test {
  void SetUp() override {
    // The store is filled before the editor is built, because the editor reads it early and the
    // row numbers used in these tests rest on the four default regions.
    HotKeyStore::writeWithDefault(HotKeyDictionary::factoryDefaults());
    AppDelegate::getAppDelegate()->setAlertPresenter(
        [this](const QString &, const QString &m) { alerts << m; });
    editor = std::make_unique<CustomizeFixedRegionWndowController>();
    // Answers yes at once, so a test can look at the result right after btnRemoveRegionAction
    // returns.
    editor->setConfirmRemoval(
        [](const QString &, std::function<void(bool)> answer) { answer(true); });
  }
  void type(const QString &w, const QString &h) {
    editor->txtRegionWidth()->setText(w);
    editor->txtRegionHeight()->setText(h);
  }
  std::unique_ptr<CustomizeFixedRegionWndowController> editor;
  QStringList alerts;
};

TEST_F(RegionEditorTest, ListsTheStoredRegionsAndAddNew) {
  QComboBox *popup = editor->popupSelectRegion();
  ASSERT_EQ(popup->count(), 5);
  EXPECT_EQ(popup->itemText(0), "1024 x 768");
  EXPECT_EQ(popup->itemText(4), "Add New Region");
  EXPECT_EQ(editor->txtRegionWidth()->text(), "1024");
  EXPECT_EQ(editor->shortcutRecorder()->label(), "Super+Alt+1");
  editor->selectRegionAction(4);
  EXPECT_TRUE(editor->txtRegionWidth()->text().isEmpty());
  EXPECT_TRUE(editor->btnRemoveRegion()->isHidden());
}

TEST_F(RegionEditorTest, MinimumSizeIsEnforced) {
  // 320 x 280 is the smallest size accepted; the next two cases fall short by one, first in width
  // and then in height. Empty fields are refused like a size that is too small.
  struct Case {
    const char *w, *h;
    bool ok;
  } cases[] = {{"320", "280", true}, {"319", "280", false}, {"320", "279", false}, {"", "", false}};
  for (const auto &c : cases) {
    // A case that succeeds adds a fifth region and moves the new-region entry to index 5, so store
    // and combo box both go back to the defaults before index 4 is chosen.
    HotKeyStore::write(HotKeyDictionary::factoryDefaults());
    editor->reloadRegionComboboxItems();
    editor->selectRegionAction(4);
    type(c.w, c.h);
    editor->btnOkAction();
    const bool added = regionTitles().contains(QString("%1 x %2").arg(c.w, c.h));
    EXPECT_EQ(added, c.ok) << c.w << "x" << c.h;
    EXPECT_EQ(editor->lastAlertMessage().isEmpty(), c.ok);
    // A message left over from 319 x 280 would satisfy the check for 320 x 279 even if that case
    // raised none.
    editor->showAlertWithMsg(""); // reset
  }
}

TEST_F(RegionEditorTest, SavedListIsSortedByTheNumberNotTheText) {
  QSignalSpy updated(editor.get(), &CustomizeFixedRegionWndowController::customRegionsDataUpdated);
  editor->selectRegionAction(4);
  type("800", "600");
  editor->btnOkAction();
  // As text, "800 x 600" would come last, since "8" sorts after "1"; as numbers, 800 goes before
  // 1024.
  EXPECT_EQ(regionTitles(),
            (QStringList{"800 x 600", "1024 x 768", "1280 x 1024", "1680 x 1050", "1920 x 1080"}));
  EXPECT_EQ(updated.size(), 1);
  // Saved without a modifier: no hotkey.
  EXPECT_EQ(HotKeyStore::readStored().captureRegionKeys.at(0).shortcutKey, "");
}

TEST_F(RegionEditorTest, SavingKeepsChangesMadeElsewhereMeanwhile) {
  // Preferences changes a capture hotkey and another region after the
  // editor has read the store.
  HotKeyDictionary meanwhile = HotKeyStore::readStored();
  meanwhile.captureKeys[0].shortcutKey = "Y";
  meanwhile.captureRegionKeys[3].shortcutKey = "9";
  HotKeyStore::write(meanwhile);

  editor->selectRegionAction(1); // 1280 x 1024
  // 1300 still lies between 1024 and 1680, so the edited region stays at index 1 after sorting and
  // the checks below find it there.
  type("1300", "1000");
  editor->btnOkAction();
  const HotKeyDictionary after = HotKeyStore::readStored();
  EXPECT_EQ(after.captureKeys.at(0).shortcutKey, "Y");
  EXPECT_EQ(after.captureRegionKeys.at(3).shortcutKey, "9");
  EXPECT_EQ(after.captureRegionKeys.at(1).title, "1300 x 1000");
  EXPECT_EQ(after.captureRegionKeys.at(1).shortcutKey, "2"); // its own hotkey kept
  EXPECT_EQ(after.captureRegionKeys.size(), 4);
}

TEST_F(RegionEditorTest, RemovingTheLastRegionLeavesOnlyAddNew) {
  for (int i = 0; i < 4; ++i) {
    // The rows move up after a removal, so index 0 names the next region in each pass.
    editor->selectRegionAction(0);
    editor->btnRemoveRegionAction();
  }
  EXPECT_TRUE(regionTitles().isEmpty());
  EXPECT_EQ(editor->popupSelectRegion()->count(), 1);
  EXPECT_EQ(editor->popupSelectRegion()->itemText(0), "Add New Region");
  EXPECT_TRUE(editor->btnRemoveRegion()->isHidden());
  EXPECT_EQ(HotKeyStore::readStored().captureKeys.size(), 5);
}

TEST_F(RegionEditorTest, ATakenCombinationIsRefused) {
  // The recorder needs the keyboard focus, which it gets once its window is shown and active, so
  // the events are run before keys are sent.
  editor->show();
  editor->activateWindow();
  QApplication::processEvents();
  editor->selectRegionAction(0);
  ShortcutRecorder *r = editor->shortcutRecorder();
  r->setFocus();
  QTest::keyClick(r, Qt::Key_Space);
  QTest::keyClick(r, Qt::Key_2, Qt::MetaModifier | Qt::AltModifier); // the 1280 x 1024 region's
  EXPECT_FALSE(editor->lastAlertMessage().isEmpty());
  EXPECT_EQ(r->keyCode(), 18); // still "1"
}

TEST(FixedRegionFrame, PlacementByPosition) {
  const QSize screen(1920, 1080);
  // For the 1024 x 768 frame the centre is (1920 - 1024) / 2 = 448 and (1080 - 768) / 2 = 156; the
  // right side gives x = 896 and the bottom y = 312. An unknown position falls back to the bottom
  // left.
  struct Case {
    const char *position;
    QPoint origin;
  } cases[] = {{"Center", {448, 156}},    {"Top Left", {0, 0}},         {"Top Right", {896, 0}},
               {"Bottom Left", {0, 312}}, {"Bottom Right", {896, 312}}, {"Somewhere", {0, 312}}};
  for (const auto &c : cases)
    EXPECT_EQ(FixedRegionCaptureWindowController::originFor(c.position, 1024, 768, screen),
              c.origin)
        << c.position;
}

// With or without a compositor the whole frame is the window: its hint is
// shown, and a press anywhere inside reaches it (nothing is cut out).
TEST(FixedRegionFrame, HintShownAndTheInsideTakesThePointerWithOrWithoutACompositor) {
  AppDelegate *app = AppDelegate::getAppDelegate();
  for (const bool compositor : {false, true}) {
    platform::Compositor::setAnswerForTesting(compositor);
    auto *frame = FixedRegionCaptureWindowController::openForRegion(
        {"400 x 300", "", 0, "400", "300", "Top Left"});
    EXPECT_TRUE(frame->mask().isEmpty()) << compositor;
    EXPECT_EQ(frame->testAttribute(Qt::WA_TranslucentBackground), compositor);
    EXPECT_TRUE(frame->infoLabel()->isVisible()) << compositor;
    EXPECT_TRUE(frame->toolTip().isEmpty()) << "the hint is not hidden in a tool tip";
    EXPECT_EQ(frame->lblWindowWidth()->text(), "400");
    const QPoint before = frame->pos();
    QTest::mousePress(frame, Qt::LeftButton, {}, QPoint(200, 150));
    // Built by hand so that it carries the left button as held, which makes the move a drag. From
    // (200, 150) to (260, 190) is the shift of (60, 40) checked below.
    QMouseEvent drag(QEvent::MouseMove, QPointF(260, 190), frame->mapToGlobal(QPointF(260, 190)),
                     Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(frame, &drag);
    QTest::mouseRelease(frame, Qt::LeftButton, {}, QPoint(260, 190));
    EXPECT_EQ(frame->pos() - before, QPoint(60, 40)) << compositor;
    app->closeFixedRegionCaptureWindow();
  }
  // The forced answer is set through a static function and would otherwise carry over into later
  // tests.
  platform::Compositor::setAnswerForTesting(std::nullopt);
}

TEST(FixedRegionFrame, DoubleClickSendsItsRectangleAndEscCloses) {
  AppDelegate *app = AppDelegate::getAppDelegate();
  FakeCaptureCommands commands;
  app->setCaptureCommands(&commands);
  auto *frame = FixedRegionCaptureWindowController::openForRegion(
      {"400 x 300", "", 0, "400", "300", "Top Left"});
  EXPECT_EQ(app->fixedRegionWindow(), frame);
  EXPECT_EQ(frame->size(), QSize(400, 300));
  QTest::mouseDClick(frame, Qt::LeftButton, {}, QPoint(20, 20));
  ASSERT_EQ(commands.calls.size(), 1);
  EXPECT_TRUE(commands.calls.at(0).endsWith("400x300"));
  QWidget other;
  other.show();
  QTest::keyClick(&other, Qt::Key_Escape); // Esc in any window of the program
  EXPECT_EQ(app->fixedRegionWindow(), nullptr);
  // The commands object lives on this function's stack, so the application object has to let go of
  // it before the test returns.
  app->setCaptureCommands(nullptr);
}

} // namespace
