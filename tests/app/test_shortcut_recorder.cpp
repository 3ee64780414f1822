/*
 * Drives the hotkey recorder with synthetic key and mouse events and checks the key code, modifier
 * flags and label it holds, along with the signals it sends. Space or a click starts recording,
 * which puts the current combination aside; a key with modifiers then replaces it unless a
 * conflict is reported, and the other ways out bring it back or clear it. Further tests cover the
 * Preferences row built around a recorder, where the record must follow it, and the drawn colours
 * in a light and a dark palette.
 */
#include "appcore/AppDelegate.h"
#include "appcore/hotkeys/HotKeyTableCellView.h"
#include "appcore/hotkeys/ShortcutRecorder.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Flags are a sum of bits: 0x100000 Super, 0x80000 Alt, 0x40000 Ctrl and 0x20000 Shift, so
// Super+Shift is 0x120000. Qt's MetaModifier stands for Super here, which makes the next constant
// the same pair as a key press.
constexpr quint64 kCmdShift = 0x120000;
const Qt::KeyboardModifiers kSuperShift = Qt::MetaModifier | Qt::ShiftModifier;

// A window with a recorder and a second focusable widget.
struct RecorderFixture : ::testing::Test {
  // The focus is set after the window is shown and activated, and the events are run so that it
  // has arrived when a test sends its first key.
  void SetUp() override {
    auto *layout = new QVBoxLayout(&window);
    recorder = new ShortcutRecorder(&window);
    other = new QLineEdit(&window);
    layout->addWidget(recorder);
    layout->addWidget(other);
    window.show();
    window.activateWindow();
    recorder->setFocus();
    QApplication::processEvents();
  }
  QWidget window;
  ShortcutRecorder *recorder = nullptr;
  QLineEdit *other = nullptr;
};

TEST_F(RecorderFixture, RecordsACombinationWithModifiers) {
  // The signal carries the flags first and the key code second, the reverse of
  // setKeyCode_andModifierFlags.
  QSignalSpy set(recorder, &ShortcutRecorder::shortcutRecorder_setFlags_andKeyCode);
  QTest::keyClick(recorder, Qt::Key_Space); // start
  ASSERT_TRUE(recorder->isRecording());
  QTest::keyClick(recorder, Qt::Key_R, kSuperShift);
  EXPECT_FALSE(recorder->isRecording());
  EXPECT_EQ(recorder->keyCode(), 15);
  EXPECT_EQ(recorder->modifierFlags(), kCmdShift);
  EXPECT_EQ(recorder->label(), "Super+Shift+R");
  ASSERT_EQ(set.size(), 1);
  EXPECT_EQ(set.at(0).at(0).toULongLong(), kCmdShift);
  EXPECT_EQ(set.at(0).at(1).toLongLong(), 15);
}

// Held modifiers show by name while the key is awaited; Ctrl+Alt+R is
// written so, not with another system's symbols.
TEST_F(RecorderFixture, HeldModifiersAndTheRecordedCombinationAreNamed) {
  QTest::keyClick(recorder, Qt::Key_Space);
  ASSERT_TRUE(recorder->isRecording());
  // Alt pressed while Ctrl is held, as the X server reports it (the state
  // before the press; Qt adds the key's own modifier).
  QKeyEvent held(QEvent::KeyPress, Qt::Key_Alt, Qt::ControlModifier);
  // Sent as a single press, since keyClick would also release Alt and the label for held keys
  // could not be seen.
  QApplication::sendEvent(recorder, &held);
  EXPECT_EQ(recorder->label(), "Ctrl+Alt+");
  QTest::keyClick(recorder, Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_FALSE(recorder->isRecording());
  EXPECT_EQ(recorder->label(), "Ctrl+Alt+R");
}

TEST_F(RecorderFixture, StartingDoesNotTakeTheCombinationAway) {
  recorder->setKeyCode_andModifierFlags(15, kCmdShift);
  QSignalSpy cleared(recorder, &ShortcutRecorder::shortcutRecorder_didClearFlags_andKeyCode);
  QSignalSpy set(recorder, &ShortcutRecorder::shortcutRecorder_setFlags_andKeyCode);
  QTest::mouseClick(recorder, Qt::LeftButton, {}, QPoint(10, 10));
  ASSERT_TRUE(recorder->isRecording());
  EXPECT_EQ(cleared.size(), 0);
  EXPECT_EQ(set.size(), 0);
}

// Escape, Tab, a key without modifier and leaving the control all bring the
// earlier combination back.
TEST_F(RecorderFixture, EveryWayOutOfRecordingRestoresThePreviousCombination) {
  const std::pair<const char *, std::function<void()>> ways[] = {
      {"escape", [&] { QTest::keyClick(recorder, Qt::Key_Escape); }},
      {"tab", [&] { QTest::keyClick(recorder, Qt::Key_Tab); }},
      {"plain key", [&] { QTest::keyClick(recorder, Qt::Key_R); }},
      {"focus loss",
       [&] {
         other->setFocus();
         QApplication::processEvents();
       }},
  };
  for (const auto &[name, leave] : ways) {
    // The focus-loss way leaves the other field focused, so each pass takes the focus back and
    // sets the combination again.
    recorder->setFocus();
    QApplication::processEvents();
    recorder->setKeyCode_andModifierFlags(2, 0x60000); // Control+Shift+D
    QTest::keyClick(recorder, Qt::Key_Space);
    ASSERT_TRUE(recorder->isRecording()) << name;
    leave();
    EXPECT_FALSE(recorder->isRecording()) << name;
    EXPECT_EQ(recorder->keyCode(), 2) << name;
    EXPECT_EQ(recorder->modifierFlags(), 0x60000u) << name;
    EXPECT_EQ(recorder->label(), "Ctrl+Shift+D") << name;
  }
}

// While recording, the clear area (when a combination was put aside) starts
// 4 points inside the right edge and the snap-back area 16 points left of
// it; a click elsewhere keeps recording.
TEST_F(RecorderFixture, ClearAndSnapBackAreasAtTheRightEdge) {
  // A combination is put aside while recording, so keyCode reads -1 until recording ends: a click
  // 10 from the edge brings 15 back, one at 26 hits neither area and leaves -1. With nothing put
  // aside there is no clear area and snap-back takes its place at the edge, which is why 2 from
  // the right clears in the first case and just stops recording in the fifth.
  struct Case {
    const char *name;
    bool combinationSet;
    int fromRight; // the click's x, counted from the control's width
    bool recording;
    qint64 keyCode;
    int clears;
  } cases[] = {
      {"clear", true, 2, false, -1, 1},
      {"snap-back beside clear", true, 10, false, 15, 0},
      {"between the areas", true, 26, true, -1, 0},
      {"left of both", true, 40, true, -1, 0},
      {"snap-back alone", false, 2, false, -1, 0},
      {"left of snap-back alone", false, 10, true, -1, 0},
  };
  for (const auto &c : cases) {
    // Leaves no combination from the case before. The spy further down is created after this call
    // and after the starting click, so it counts the tested click alone.
    recorder->clear();
    if (c.combinationSet)
      recorder->setKeyCode_andModifierFlags(15, kCmdShift);
    QTest::mouseClick(recorder, Qt::LeftButton, {}, QPoint(10, 10)); // start
    ASSERT_TRUE(recorder->isRecording()) << c.name;
    QSignalSpy cleared(recorder, &ShortcutRecorder::shortcutRecorder_didClearFlags_andKeyCode);
    const QPoint at(recorder->width() - c.fromRight, recorder->height() / 2);
    QTest::mouseClick(recorder, Qt::LeftButton, {}, at);
    EXPECT_EQ(recorder->isRecording(), c.recording) << c.name;
    EXPECT_EQ(recorder->keyCode(), c.keyCode) << c.name;
    EXPECT_EQ(cleared.size(), c.clears) << c.name;
    QTest::keyClick(recorder, Qt::Key_Escape); // leave recording for the next case
  }
}

TEST_F(RecorderFixture, BackspaceWhileIdleClearsAndTellsEvenWhenEmpty) {
  QSignalSpy cleared(recorder, &ShortcutRecorder::shortcutRecorder_didClearFlags_andKeyCode);
  QTest::keyClick(recorder, Qt::Key_Backspace);
  EXPECT_EQ(cleared.size(), 1);
  recorder->setKeyCode_andModifierFlags(15, kCmdShift);
  QTest::keyClick(recorder, Qt::Key_Backspace);
  ASSERT_EQ(cleared.size(), 2);
  // The signal reports the combination that was removed, 15, while the recorder itself already
  // reads -1.
  EXPECT_EQ(cleared.at(1).at(1).toLongLong(), 15);
  EXPECT_EQ(recorder->keyCode(), -1);
  EXPECT_TRUE(recorder->label().isEmpty());
}

TEST_F(RecorderFixture, RefusedCombinationIsReportedAndNotCommitted) {
  recorder->setKeyCode_andModifierFlags(2, 0x60000);
  // An empty string lets the combination through and any other text refuses it; here Super+Shift+R
  // is the one taken.
  recorder->setConflictChecker([](quint64 flags, qint64 code) {
    return flags == kCmdShift && code == 15 ? QString("taken") : QString();
  });
  QSignalSpy refused(recorder, &ShortcutRecorder::combinationRefused);
  QTest::keyClick(recorder, Qt::Key_Space);
  QTest::keyClick(recorder, Qt::Key_R, kSuperShift);
  ASSERT_EQ(refused.size(), 1);
  // Refusal ends recording and falls back to the combination held before, not to an empty field.
  EXPECT_EQ(recorder->keyCode(), 2);
  EXPECT_FALSE(recorder->isRecording());
}

TEST_F(RecorderFixture, KeysAreIgnoredWithoutFocus) {
  other->setFocus();
  QApplication::processEvents();
  QSignalSpy cleared(recorder, &ShortcutRecorder::shortcutRecorder_didClearFlags_andKeyCode);
  QTest::keyClick(other, Qt::Key_Backspace);
  EXPECT_EQ(cleared.size(), 0);
}

// Combinations are written with this desktop's names (Super, Ctrl, Alt,
// Shift, in that order) and its key names, never with another system's
// symbols.
TEST(RecorderLabels, DesktopNamesForModifiersAndSpecialKeys) {
  // 0x10000 plus a character stands for that character, so 0x10000 + '/' is written "/"; the small
  // numbers are key codes, such as 15 for R. The names do not follow the bit values: 0xC0000 is
  // 0x80000 + 0x40000 and still reads Ctrl before Alt.
  struct Case {
    qint64 code;
    quint64 flags;
    const char *label;
  } cases[] = {{121, 0, "PgDown"},
               {123, 0, "Left"},
               {96, 0, "F5"},
               {90, 0, "F20"},
               {49, 0, "Space"},
               {36, 0, "Return"},
               {53, 0, "Esc"},
               {51, 0, "Backspace"},
               {48, 0, "Tab"},
               {15, 0x1E0000, "Super+Ctrl+Alt+Shift+R"},
               {15, 0xC0000, "Ctrl+Alt+R"},
               {18, 0x180000, "Super+Alt+1"},
               {114, 0, "Help"},
               {0x10000 + '/', 0x40000, "Ctrl+/"}};
  for (const auto &c : cases)
    EXPECT_EQ(ShortcutRecorder::stringFromKeyCode_andModifierFlags(c.code, c.flags),
              QString::fromUtf8(c.label))
        << c.code;
  EXPECT_EQ(ShortcutRecorder::stringForRawKeyCode(15), "R");
  EXPECT_EQ(ShortcutRecorder::stringForRawKeyCode(29), "0");
}

// The Preferences row: the record follows the recorder; starting to record
// no longer empties the row.
struct CellFixture : ::testing::Test {
  void SetUp() override {
    // The defaults are stored first so that the owners of the other combinations are known; the
    // test that expects "Capture Region" in the message depends on them.
    platform::UserDefaults::standard().setValue("k_HOT_KEYS_STORED",
                                                HotKeyDictionary::factoryDefaults().toVariant());
    AppDelegate::getAppDelegate()->setAlertPresenter(
        [this](const QString &, const QString &m) { alerts << m; });
    // The record holds a small "v", which the row turns into "V". 2 is the row's index, which
    // comes back as the second argument of hotkeyUpdated_atIndex, and false leaves the controls
    // enabled.
    cell.setupUIForHotkey_index_disableControls({"Capture Video", "v", 0x120000, "", "", ""}, 2,
                                                false);
    cell.show();
    cell.activateWindow();
    QApplication::processEvents();
  }
  HotKeyTableCellView cell;
  QStringList alerts;
};

TEST_F(CellFixture, SetupCapitalisesTheKeyText) {
  EXPECT_EQ(cell.lblTitle()->text(), "Capture Video:");
  EXPECT_EQ(cell.shortcutRecorder()->label(), "Super+Shift+V");
  HotKeyTableCellView other;
  // With the controls disabled the recorder stays empty (-1) although the record names F5.
  other.setupUIForHotkey_index_disableControls({"X", "F5", 0x120000, "", "", ""}, 0, true);
  EXPECT_EQ(other.shortcutRecorder()->keyCode(), -1);
  EXPECT_FALSE(other.btnClearShortcut()->isEnabled());
}

TEST_F(CellFixture, EscapeAfterStartingKeepsTheRecord) {
  QSignalSpy updated(&cell, &HotKeyTableCellView::hotkeyUpdated_atIndex);
  ShortcutRecorder *r = cell.shortcutRecorder();
  r->setFocus();
  QTest::keyClick(r, Qt::Key_Space);
  QTest::keyClick(r, Qt::Key_Escape);
  EXPECT_EQ(cell.hotKeyObject().shortcutKey, "V");
  EXPECT_EQ(cell.hotKeyObject().shortcutModifier, 0x120000);
  // The number of reports is left open; with none the loop simply passes.
  for (const auto &args : updated) // any report carries the unchanged record
    EXPECT_EQ(args.at(0).value<HotKeyObject>().shortcutKey, "V");
}

TEST_F(CellFixture, RecordingWritesTheRecordAndTellsTheDelegateOnce) {
  QSignalSpy updated(&cell, &HotKeyTableCellView::hotkeyUpdated_atIndex);
  ShortcutRecorder *r = cell.shortcutRecorder();
  r->setFocus();
  QTest::keyClick(r, Qt::Key_Space);
  // Super+Alt is 0x100000 + 0x80000 = 0x180000, the modifier value expected in the record.
  QTest::keyClick(r, Qt::Key_K, Qt::MetaModifier | Qt::AltModifier);
  EXPECT_EQ(cell.hotKeyObject().shortcutKey, "K");
  EXPECT_EQ(cell.hotKeyObject().shortcutModifier, 0x180000);
  ASSERT_EQ(updated.size(), 1);
  EXPECT_EQ(updated.at(0).at(1).toLongLong(), 2);
}

TEST_F(CellFixture, ACombinationAnotherHotkeyHasIsRefusedWithAMessage) {
  ShortcutRecorder *r = cell.shortcutRecorder();
  r->setFocus();
  QTest::keyClick(r, Qt::Key_Space);
  QTest::keyClick(r, Qt::Key_R, kSuperShift); // "Capture Region" has it
  EXPECT_EQ(cell.hotKeyObject().shortcutKey, "V");
  ASSERT_EQ(alerts.size(), 1);
  EXPECT_TRUE(alerts.at(0).contains("Capture Region"));
}

TEST_F(CellFixture, ClearButtonEmptiesTheRecord) {
  QSignalSpy updated(&cell, &HotKeyTableCellView::hotkeyUpdated_atIndex);
  // One click empties key and modifier together and reports once, not once for each field.
  cell.btnClearShortcut()->click();
  EXPECT_EQ(cell.hotKeyObject().shortcutKey, "");
  EXPECT_EQ(cell.hotKeyObject().shortcutModifier, 0);
  EXPECT_EQ(updated.size(), 1);
}

} // namespace

namespace {

// setColor without a group sets the active, inactive and disabled colours alike, so these colours
// hold whether or not the field has the focus. Roles not named here keep their defaults.
QPalette darkPalette() {
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(40, 40, 42));
  dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
  dark.setColor(QPalette::Base, QColor(30, 30, 32));
  dark.setColor(QPalette::Text, QColor(235, 235, 235));
  dark.setColor(QPalette::Mid, QColor(90, 90, 90));
  dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
  return dark;
}

} // namespace

TEST(ShortcutRecorderLooks, FieldAndTextFollowTheLightOrDarkPalette) {
  for (const bool dark : {false, true}) {
    ShortcutRecorder field;
    if (dark)
      field.setPalette(darkPalette());
    // With a fixed size the point sampled below, x = 6 and half way down, falls on the same spot
    // of the field for both palettes.
    field.resize(160, 24);
    field.setKeyCode_andModifierFlags(0x10000 + 'R', 0x120000); // a character key: "R"
    const QImage shot = field.grab().toImage();
    if (const QString dir = qEnvironmentVariable("KORVEL_SCREENSHOT_DIR"); !dir.isEmpty())
      shot.save(dir + (dark ? "/hotkey-field-dark.png" : "/hotkey-field-light.png"));
    const QColor box = shot.pixelColor(6, shot.height() / 2);
    const QColor text = field.palette().color(QPalette::Text);
    // Lightness runs from 0 to 255. In the dark case a box in the Base colour has 31 and the text
    // 235, a gap of 204; a box left white would give 20 and fail.
    EXPECT_GT(std::abs(box.lightness() - text.lightness()), 120)
        << (dark ? "dark" : "light") << ": box " << box.name().toStdString() << ", text "
        << text.name().toStdString();
    // Some of the label is drawn in the text colour.
    int inked = 0;
    // Counts pixels within 40 of the text's lightness. A box more than 120 away from the text does
    // not count, so what is found comes from the drawing on top of it.
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x)
        if (std::abs(shot.pixelColor(x, y).lightness() - text.lightness()) < 40)
          ++inked;
    EXPECT_GT(inked, 10) << (dark ? "dark" : "light");
  }
}
