/*
 * Exercises the hotkey path of the shared AppDelegate, from stored records to dispatched commands,
 * with fakes in place of the system's hotkeys, the capture commands and the recording windows. A
 * test leaves the store empty or writes a HotKeyDictionary to it, then calls SetStatusBar, which
 * reads the records and registers them. It then looks at what the fake hotkeys object holds, or
 * presses an identifier and reads the recorded calls. The order matters: records and refusals must
 * be in place before SetStatusBar runs. The last two tests need no delegate and check the
 * conversion tables and the archived form of a record.
 */
#include "Fakes.h"

#include "appcore/AppDelegate.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

using platform::UserDefaults;

namespace {

// A fresh store, the fakes installed, the menu built once (which reads the
// store and registers the hotkeys, as at launch).
class HotkeysTest : public ::testing::Test {
protected:
  void SetUp() override {
    auto &d = UserDefaults::standard();
    // The store is shared by the whole process, so records or a disable flag left by an earlier
    // test would otherwise be taken for the user's own.
    for (const char *k : {"k_HOT_KEYS_STORED", "k_DEFAULT_HOT_KEYS_STORED", "k_DISABLE_HOT_KEYS"})
      d.remove(k);
    app = AppDelegate::getAppDelegate();
    app->setAccountService(&account);
    app->setCaptureCommands(&commands);
    app->setGlobalHotkeys(&hotkeys);
    app->setDeviceLister({});
    app->devicesArray.clear();
    app->setAlertPresenter([this](const QString &, const QString &m) { alerts << m; });
  }
  void TearDown() override {
    // The delegate outlives the fixture, so it must let go of the member fakes before they are
    // destroyed, and of any recording window that a test body set from a local.
    app->setGlobalHotkeys(nullptr);
    app->setCaptureCommands(nullptr);
    app->setScreenRecordingWindow(nullptr);
    app->setCamRecordingWindow(nullptr);
    app->setAccountService(nullptr);
  }
  AppDelegate *app = nullptr;
  FakeAccountService account;
  FakeCaptureCommands commands;
  FakeGlobalHotkeys hotkeys;
  QStringList alerts;
};

TEST_F(HotkeysTest, FirstLaunchStoresTheFactoryRecordsUnderBothKeys) {
  app->SetStatusBar();
  const HotKeyDictionary stored = HotKeyStore::readStored();
  EXPECT_EQ(stored, HotKeyDictionary::factoryDefaults());
  const auto defaults = HotKeyDictionary::fromVariant(
      UserDefaults::standard().dictionaryForKey("k_DEFAULT_HOT_KEYS_STORED"));
  EXPECT_EQ(defaults, HotKeyDictionary::factoryDefaults());
  ASSERT_EQ(stored.allInOrder().size(), 12);
  EXPECT_EQ(stored.captureKeys.at(0), (HotKeyObject{"Capture Region", "R", 0x120000, "", "", ""}));
  EXPECT_EQ(stored.videoCaptureKeys.at(1),
            (HotKeyObject{"Pause Recording", "P", 0x60000, "", "", ""}));
  EXPECT_EQ(stored.captureRegionKeys.at(2),
            (HotKeyObject{"1680 x 1050", "3", 0x180000, "1680", "1050", "Center"}));
}

TEST_F(HotkeysTest, LaterBuildsReadTheStoreAndLeaveTheDefaultsAlone) {
  HotKeyDictionary edited = HotKeyDictionary::factoryDefaults();
  edited.captureKeys[0].shortcutKey = "X";
  HotKeyStore::write(edited);
  app->SetStatusBar();
  EXPECT_EQ(app->dictAllHotKeys.captureKeys.at(0).shortcutKey, "X");
  // SetUp removed this key, so its absence shows that neither HotKeyStore::write nor a launch with
  // stored records writes the defaults copy.
  EXPECT_FALSE(UserDefaults::standard().contains("k_DEFAULT_HOT_KEYS_STORED"));
  EXPECT_EQ(hotkeys.registered.at(1).key, "X");
}

// Identifiers count on through the three lists: 1 to 5 capture, 6 to 8 video, 9 to 12 regions.
// Modifier bits convert one by one: 0x120000 is 0x100000 + 0x20000, giving 0x100 + 0x200 = 0x300;
// 0x60000 gives 0x1000 + 0x200 = 0x1200; 0x180000 gives 0x100 + 0x800 = 0x900.
TEST_F(HotkeysTest, RegistrationUsesRunningPositionsAndConvertedModifiers) {
  app->SetStatusBar();
  struct Expect {
    quint32 id;
    const char *key;
    quint32 mods;
  } expected[] = {{1, "R", 0x300}, {2, "L", 0x300},  {3, "V", 0x300},  {4, "I", 0x300},
                  {5, "W", 0x300}, {6, "R", 0x1200}, {7, "P", 0x1200}, {8, "D", 0x1200},
                  {9, "1", 0x900}, {10, "2", 0x900}, {11, "3", 0x900}, {12, "4", 0x900}};
  ASSERT_EQ(hotkeys.registered.size(), std::size(expected));
  for (const auto &e : expected) {
    ASSERT_TRUE(hotkeys.registered.count(e.id)) << e.id;
    EXPECT_EQ(hotkeys.registered.at(e.id).key, e.key) << e.id;
    EXPECT_EQ(hotkeys.registered.at(e.id).modifiers, e.mods) << e.id;
  }
  EXPECT_EQ(app->_registeredHotKeys.size(), 12);
}

// An identifier is a record's position, not a count of successful registrations, so an unusable
// neighbour never shifts it: "I" stays 4 although 2 and 3 are skipped. The appended region gets 5
// + 3 + 5 = 13.
TEST_F(HotkeysTest, RecordsWithoutAKnownKeyUseUpTheirPosition) {
  HotKeyDictionary d = HotKeyDictionary::factoryDefaults();
  d.captureKeys[1].shortcutKey = "";   // no hotkey
  d.captureKeys[2].shortcutKey = "F5"; // not in the key table
  d.captureRegionKeys.append({"2560 x 1440", "5", 0x180000, "2560", "1440", "Center"});
  HotKeyStore::write(d);
  app->SetStatusBar();
  EXPECT_FALSE(hotkeys.registered.count(2));
  EXPECT_FALSE(hotkeys.registered.count(3));
  EXPECT_EQ(hotkeys.registered.at(4).key, "I");
  EXPECT_EQ(hotkeys.registered.at(13).key, "5"); // a fifth, wider region
}

TEST_F(HotkeysTest, DisabledFlagRegistersNoneAndDropsEarlierRegistrations) {
  app->SetStatusBar();
  ASSERT_EQ(hotkeys.registered.size(), 12u);
  UserDefaults::standard().setValue("k_DISABLE_HOT_KEYS", true);
  app->hotkeysDataUpdated();
  // Both sides must be empty: the hotkeys object has released the combinations, and the delegate
  // has forgotten them too.
  EXPECT_TRUE(hotkeys.registered.empty());
  EXPECT_TRUE(app->_registeredHotKeys.isEmpty());
  // ... and the menu shows no key equivalents.
  for (const auto &item : app->menuSets.korvelALMenuArray)
    EXPECT_TRUE(item->keyEquivalent.isEmpty()) << item->title.toStdString();
}

// Region identifiers turn into an index by taking off 9, so 11 calls region 2. Identifiers 6 to 8
// are left out because their effect depends on an open recording window.
TEST_F(HotkeysTest, EachIdentifierDispatchesToItsCommand) {
  app->SetStatusBar();
  struct Case {
    quint32 id;
    const char *call;
  } cases[] = {{1, "Click"},
               {2, "FullScreenCapture"},
               {3, "startScreenRecording"},
               {4, "startCamCapture 0"},
               {5, "startCamRecoding 0"},
               {9, "ClickFixedRegionCapture 0"},
               {11, "ClickFixedRegionCapture 2"},
               {12, "ClickFixedRegionCapture 3"}};
  for (const auto &c : cases) {
    commands.calls.clear();
    hotkeys.press(c.id);
    EXPECT_EQ(commands.calls, QStringList{c.call}) << c.id;
  }
  commands.calls.clear();
  // With the four factory regions, 13 would mean region index 4, one past the last.
  for (quint32 id : {0u, 13u, 99u})
    hotkeys.press(id); // below 1 or past the regions: nothing
  EXPECT_TRUE(commands.calls.isEmpty());
}

TEST_F(HotkeysTest, RecordingHotkeysGoToTheWebcamFirstThenTheScreenRecorder) {
  app->SetStatusBar();
  for (quint32 id : {6u, 7u, 8u})
    hotkeys.press(id); // neither window open: nothing happens
  EXPECT_TRUE(commands.calls.isEmpty());

  FakeRecordingWindow screen, cam;
  app->setScreenRecordingWindow(&screen);
  for (quint32 id : {6u, 7u, 8u})
    hotkeys.press(id);
  EXPECT_EQ(screen.calls, (QStringList{"start", "pause", "stop"}));
  // The screen window stays set, so both could take the next press. Only the webcam's may act, and
  // the screen's count has to stay at three.
  app->setCamRecordingWindow(&cam);
  hotkeys.press(7);
  EXPECT_EQ(cam.calls, QStringList{"pause"});
  EXPECT_EQ(screen.calls.size(), 3);
}

TEST_F(HotkeysTest, CombinationsHeldElsewhereOrTwiceAreReportedOnce) {
  HotKeyDictionary d = HotKeyDictionary::factoryDefaults();
  // The capture lists are registered before the regions, so identifier 1 keeps Super+Shift+R and
  // the later duplicate, 9, is the one refused.
  d.captureRegionKeys[0].shortcutKey = "R"; // same as "Capture Region"
  d.captureRegionKeys[0].shortcutModifier = 0x120000;
  HotKeyStore::write(d);
  hotkeys.heldElsewhere.insert("L/0x300"); // another program holds Super+Shift+L
  app->SetStatusBar();
  EXPECT_FALSE(hotkeys.registered.count(2));
  EXPECT_FALSE(hotkeys.registered.count(9));
  EXPECT_EQ(hotkeys.registered.at(1).key, "R");
  // Both problems share a single alert, which is why the two texts are looked for in the same
  // message.
  ASSERT_EQ(alerts.size(), 1);
  EXPECT_TRUE(
      alerts.at(0).contains("Capture Full Screen (Super+Shift+L, held by another program)"));
  EXPECT_TRUE(alerts.at(0).contains("1024 x 768 (Super+Shift+R, already used by Capture Region)"));
  app->SetStatusBar(); // the same problems are not reported again at each rebuild
  EXPECT_EQ(alerts.size(), 1);
}

TEST_F(HotkeysTest, SessionWithoutGlobalHotkeysSaysSoOnce) {
  FakeGlobalHotkeys none;
  none.available = false;
  app->setGlobalHotkeys(&none);
  app->SetStatusBar();
  app->SetStatusBar();
  EXPECT_TRUE(none.registered.empty());
  // Told at most once per process (another test may already have been told).
  EXPECT_LE(alerts.size(), 1);
  // The local fake is destroyed when this body ends, before TearDown runs, so the delegate must
  // stop pointing to it here.
  app->setGlobalHotkeys(&hotkeys);
}

// Each known bit maps on its own, so 0x1F0000 yields the sum of all five, 0x1F00, while a bit
// outside them, such as 0x800000, is dropped.
TEST(HotKeyTables, ModifierConversionAndKeyTable) {
  struct Case {
    qint64 cocoa;
    quint32 carbon;
  } cases[] = {{0x100000, 0x100},  {0x20000, 0x200},  {0x10000, 0x400},
               {0x80000, 0x800},   {0x40000, 0x1000}, {0x120000, 0x300},
               {0x1F0000, 0x1F00}, {0x800000, 0},     {0, 0}};
  for (const auto &c : cases)
    EXPECT_EQ(carbonModifierFlagsFromCocoaModifiers(c.cocoa), c.carbon) << std::hex << c.cocoa;
  EXPECT_EQ(hotKeyTable().size(), 36);
  EXPECT_EQ(hotKeyTable().value("R"), 15);
  EXPECT_EQ(hotKeyTable().value("M"), 46);
  EXPECT_EQ(keyTextForCode(29), "0");
  // Lookup is case-sensitive: keys are held as capitals.
  EXPECT_FALSE(hotKeyTable().contains("r"));
}

TEST(HotKeyTables, RecordsRoundTripThroughTheirArchivedForm) {
  const HotKeyObject h{"1280 x 1024", "2", 0x180000, "1280", "1024", "Top Left"};
  EXPECT_EQ(HotKeyObject::fromVariant(h.toVariant()), h);
  const HotKeyObject header = HotKeyObject::initWithTitle("Capture");
  // A title-only record carries the key text "-1", which keeps it distinct from a record whose key
  // is missing and decodes as empty.
  EXPECT_EQ(header.shortcutKey, "-1");
  EXPECT_EQ(header.shortcutModifier, 0);
  // Missing keys decode as empty values.
  EXPECT_EQ(HotKeyObject::fromVariant(QVariantMap{{"title", "T"}}),
            (HotKeyObject{"T", "", 0, "", "", ""}));
}

} // namespace
