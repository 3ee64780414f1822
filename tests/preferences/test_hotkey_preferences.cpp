// The hotkeys tab: rows with their headers, saving back at the headers,
// reset, cancel, duplicates and the switch that turns every hotkey off.
#include "PreferencesTestSupport.h"

#include "appcore/hotkeys/HotKeyTableCellView.h"
#include "appcore/hotkeys/ShortcutRecorder.h"
#include "platform/Settings.h"
#include "preferences/HotkeyPreferences.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>

namespace {

// Modifier sets in the form the store keeps them: Ctrl+Shift recorded in a row is saved as the
// first, and the second is shown to the user as Super+Shift.
constexpr qint64 kCtrlShift = 0x60000;
constexpr qint64 kCmdShift = 0x120000;

class HotkeyPrefsTest : public PreferencesTest {
protected:
  void SetUp() override {
    PreferencesTest::SetUp();
    // With the factory set in the store, a test can show that nothing was saved by comparing the
    // store with factoryDefaults().
    HotKeyStore::writeWithDefault(HotKeyDictionary::factoryDefaults());
  }
  std::unique_ptr<HotkeyPreferencesView> open() {
    auto view = std::make_unique<HotkeyPreferencesView>();
    view->resize(520, 600);
    view->show();
    // A widget gets the keyboard focus only in an active window, so the view is shown and
    // activated, and the events for that are run, before a test turns to a recorder.
    view->activateWindow();
    QApplication::processEvents();
    return view;
  }
  // Gives null when the row holds another kind of view. Tests that use the result unchecked
  // therefore name key rows, which in the factory set are all but 0, 6 and 10.
  static HotKeyTableCellView *cell(HotkeyPreferencesView &v, int row) {
    return qobject_cast<HotKeyTableCellView *>(v.rowView(row));
  }
  // `size` is width and height with one space between: "2560 1440" gives the title "2560 x 1440",
  // the width "2560" and the height "1440".
  static HotKeyObject region(const char *size, const char *key) {
    const QString s = QString::fromLatin1(size);
    return HotKeyObject::initWithDictionary(
        {{"title", s.section(' ', 0, 0) + " x " + s.section(' ', 1, 1)},
         {"shortcutKey", key},
         {"shortcutModifier", 0x180000},
         {"width", s.section(' ', 0, 0)},
         {"height", s.section(' ', 1, 1)},
         {"position", "Center"}});
  }
};

TEST_F(HotkeyPrefsTest, DefaultSetShowsFifteenRowsAndSavesThemBack) {
  auto v = open();
  ASSERT_EQ(v->numberOfRowsInTableView(), 15);
  for (int row = 0; row < 15; ++row) {
    // Each group is a header followed by its keys. With 5, 3 and 4 keys the headers fall on rows
    // 0, 0+1+5 = 6 and 6+1+3 = 10, and the last key is on row 14.
    const bool header = row == 0 || row == 6 || row == 10;
    EXPECT_EQ(v->rowView(row)->objectName(), header ? "sectionCell" : "hotKeyCell") << row;
  }
  EXPECT_EQ(v->arrayAllHotKeys[6].title, "Video Capture");
  EXPECT_EQ(cell(*v, 1)->lblTitle()->text(), "Capture Region:");
  EXPECT_EQ(cell(*v, 1)->shortcutRecorder()->label(), "Super+Shift+R");

  QSignalSpy closed(v.get(), &HotkeyPreferencesView::closeRequested);
  QTest::mouseClick(v->okButton(), Qt::LeftButton);
  const HotKeyDictionary stored = HotKeyStore::readStored();
  EXPECT_EQ(stored.captureKeys.size(), 5);
  EXPECT_EQ(stored.videoCaptureKeys.size(), 3);
  EXPECT_EQ(stored.captureRegionKeys.size(), 4);
  // The counts alone would miss a key that changed its place or its content; comparing the whole
  // set does not.
  EXPECT_EQ(stored, HotKeyDictionary::factoryDefaults());
  EXPECT_EQ(calls, QStringList{"hotkeysDataUpdated"}); // registered again from the store
  EXPECT_EQ(closed.size(), 1);
}

TEST_F(HotkeyPrefsTest, WithoutRegionsElevenRowsAndAnEmptyRegionGroup) {
  HotKeyDictionary d = HotKeyDictionary::factoryDefaults();
  d.captureRegionKeys.clear();
  HotKeyStore::write(d);
  auto v = open();
  // The empty group keeps its header: 3 headers, 5 capture keys and 3 recording keys make 11 rows.
  EXPECT_EQ(v->numberOfRowsInTableView(), 11);
  v->okButtonHotkeysAction();
  // The raw setting is read because it tells an empty list from a missing entry, which the lists
  // of a HotKeyDictionary cannot show.
  const QVariantMap raw =
      platform::UserDefaults::standard().dictionaryForKey(settings::hotKeysStored.key());
  ASSERT_TRUE(raw.contains(HotKeyStore::kCaptureRegionKeys));
  EXPECT_TRUE(raw.value(HotKeyStore::kCaptureRegionKeys).toList().isEmpty());
  EXPECT_EQ(HotKeyStore::readStored(), d);
}

TEST_F(HotkeyPrefsTest, SavingCutsAtTheHeadersWhateverTheGroupSizes) {
  // Group sizes the fixed positions would cut wrongly.
  HotKeyDictionary d = HotKeyDictionary::factoryDefaults();
  // The groups now have 4, 2 and 6 keys, which puts the headers on rows 0, 5 and 8. The total is
  // 15 as in the factory set, so the row count alone would not reveal that the groups have moved.
  d.captureKeys.removeLast();
  d.videoCaptureKeys.removeFirst();
  d.captureRegionKeys << region("2560 1440", "5") << region("3840 2160", "6");
  HotKeyStore::write(d);
  auto v = open();
  EXPECT_EQ(v->numberOfRowsInTableView(), 3 + 4 + 2 + 6);
  v->okButtonHotkeysAction();
  EXPECT_EQ(HotKeyStore::readStored(), d);
}

TEST_F(HotkeyPrefsTest, AChangeInRowEightBecomesTheSecondRecordingKey) {
  auto v = open();
  // The recording header is on row 6 and its keys follow on 7, 8 and 9, so row 8 is index 1 of
  // videoCaptureKeys.
  HotKeyTableCellView *row8 = cell(*v, 8);
  ASSERT_TRUE(row8);
  EXPECT_EQ(row8->hotKeyObject().title, "Pause Recording");
  ShortcutRecorder *r = row8->shortcutRecorder();
  r->setFocus();
  // Space makes the focused recorder listen; the combination pressed next becomes the shortcut of
  // the row.
  QTest::keyClick(r, Qt::Key_Space);
  QTest::keyClick(r, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(v->arrayAllHotKeys[8].shortcutKey, "K");
  // Nothing is stored before OK.
  EXPECT_EQ(HotKeyStore::readStored().videoCaptureKeys[1].shortcutKey, "P");
  v->okButtonHotkeysAction();
  const HotKeyDictionary stored = HotKeyStore::readStored();
  EXPECT_EQ(stored.videoCaptureKeys[1].title, "Pause Recording");
  EXPECT_EQ(stored.videoCaptureKeys[1].shortcutKey, "K");
  EXPECT_EQ(stored.videoCaptureKeys[1].shortcutModifier, kCtrlShift);
  EXPECT_EQ(stored.videoCaptureKeys[0].shortcutKey, "R");
  EXPECT_EQ(stored.videoCaptureKeys[2].shortcutKey, "D");
}

TEST_F(HotkeyPrefsTest, ResetThenCancelKeepsTheStoreAndResetThenOkStoresTheFactorySet) {
  HotKeyDictionary mine = HotKeyDictionary::factoryDefaults();
  // A stored set that differs from the factory one, so that what Cancel keeps can be told from
  // what Reset brings.
  mine.captureKeys[0].shortcutKey = "Q";
  HotKeyStore::write(mine);
  {
    auto v = open();
    EXPECT_EQ(v->arrayAllHotKeys[1].shortcutKey, "Q");
    QTest::mouseClick(v->btnResetHotkeys(), Qt::LeftButton);
    EXPECT_EQ(v->arrayAllHotKeys[1].shortcutKey, "R");
    QSignalSpy closed(v.get(), &HotkeyPreferencesView::closeRequested);
    QTest::mouseClick(v->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(closed.size(), 1);
  }
  EXPECT_EQ(HotKeyStore::readStored(), mine);
  EXPECT_FALSE(calls.contains("hotkeysDataUpdated"));

  // A new view loads its rows from the store, so this reset starts from "Q" again and not from the
  // rows reset above.
  auto v = open();
  v->resetButtonHotkeysAction();
  v->okButtonHotkeysAction();
  EXPECT_EQ(HotKeyStore::readStored(), HotKeyDictionary::factoryDefaults());
}

TEST_F(HotkeyPrefsTest, DuplicateCombinationsAreRefusedWithAMessage) {
  auto v = open();
  // Recording: the row refuses a combination another row holds.
  ShortcutRecorder *r = cell(*v, 2)->shortcutRecorder();
  r->setFocus();
  QTest::keyClick(r, Qt::Key_Space);
  // Super+Shift+R belongs to row 1, Capture Region, in the factory set.
  QTest::keyClick(r, Qt::Key_R, Qt::MetaModifier | Qt::ShiftModifier);
  settle();
  EXPECT_NE(v->arrayAllHotKeys[2].shortcutKey, "R");
  ASSERT_FALSE(responder->alerts().isEmpty());
  EXPECT_TRUE(responder->alerts().last().message.contains("Capture Region"));

  // Saving: two rows with one combination are not stored.
  HotKeyObject dup = v->arrayAllHotKeys[12];
  dup.shortcutKey = "R";
  dup.shortcutModifier = kCmdShift;
  // The edit is handed straight to the view, past the check made while recording, so that saving
  // has a duplicate to find. Row 12 is the second region key, as the region header is on row 10.
  v->hotkeyUpdated_atIndex(dup, 12);
  QSignalSpy closed(v.get(), &HotkeyPreferencesView::closeRequested);
  // The refused recording has already raised an alert, so only the growth is counted: one message
  // for the pair.
  const int before = int(responder->alerts().size());
  v->okButtonHotkeysAction();
  settle();
  EXPECT_EQ(closed.size(), 0);
  ASSERT_EQ(responder->alerts().size(), before + 1);
  EXPECT_EQ(responder->alerts().last().message,
            QString::fromUtf8(
                "\u201cCapture Region\u201d and \u201c1280 x 1024\u201d both use Super+Shift+R. "
                "Choose another combination for one of them."));
  EXPECT_EQ(HotKeyStore::readStored(), HotKeyDictionary::factoryDefaults());
  EXPECT_FALSE(calls.contains("hotkeysDataUpdated"));
}

TEST_F(HotkeyPrefsTest, TheSwitchIsStoredAndAppliedAtOnceAndCancelKeepsIt) {
  auto v = open();
  EXPECT_TRUE(v->checkEnableHotKeys()->isChecked());
  EXPECT_TRUE(v->lblDisableHotKeys()->isHidden());
  // A check box reacts only over its box and text, which a click in the middle of a wide widget
  // could miss, so the click goes near the corner.
  QTest::mouseClick(v->checkEnableHotKeys(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(v->checkEnableHotKeys()->isChecked());
  EXPECT_TRUE(HotKeyStore::disabled());
  // The registrations follow the stored switch right away.
  EXPECT_EQ(calls, QStringList{"hotkeysDataUpdated"});
  // Turning the hotkeys off also shows the notice and locks the reset button and the rows' clear
  // buttons.
  EXPECT_FALSE(v->lblDisableHotKeys()->isHidden());
  EXPECT_FALSE(v->btnResetHotkeys()->isEnabled());
  EXPECT_FALSE(cell(*v, 1)->btnClearShortcut()->isEnabled());

  // An edit made meanwhile is dropped by Cancel; the switch stays.
  HotKeyObject changed = v->arrayAllHotKeys[1];
  changed.shortcutKey = "Z";
  v->hotkeyUpdated_atIndex(changed, 1);
  v->cancelButtonHotKeysAction();
  EXPECT_TRUE(HotKeyStore::disabled());
  // The factory set is still stored, so neither the switch nor Cancel has written the edited row.
  EXPECT_EQ(HotKeyStore::readStored(), HotKeyDictionary::factoryDefaults());

  // The next opening shows the stored state.
  auto again = open();
  EXPECT_FALSE(again->checkEnableHotKeys()->isChecked());
  EXPECT_FALSE(cell(*again, 1)->btnClearShortcut()->isEnabled());
}

TEST(HotkeyRows, HeadersAreRequiredInTheirOrder) {
  QList<HotKeyObject> rows = HotkeyRows::flatten(HotKeyDictionary::factoryDefaults());
  EXPECT_TRUE(HotkeyRows::split(rows).has_value());
  // Rows 0 and 6 are the first two headers. All three are still there after the swap, so it is
  // their order alone that is refused.
  std::swap(rows[0], rows[6]);
  EXPECT_FALSE(HotkeyRows::split(rows).has_value());
  // After the swap this removes the Video Capture header, leaving two, and split() again returns
  // no value rather than groups cut in the wrong place.
  rows.removeAt(0);
  EXPECT_FALSE(HotkeyRows::split(rows).has_value());
}

} // namespace
