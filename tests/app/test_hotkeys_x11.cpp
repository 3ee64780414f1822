// Global hotkeys against a real X server (the test Xvfb), pressed with
// XTest through xdotool.
#include "Fakes.h"

#include "appcore/AppDelegate.h"
#include "platform/UserDefaults.h"
#include "platform/hotkeys/GlobalHotkeys.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QProcess>

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>

namespace {

bool onX11() {
  return QGuiApplication::platformName() == "xcb";
}

// A failed ASSERT here returns from this helper only: the test is marked as failed, but the
// calling step goes on to its next line.
void xdotool(const QStringList &args) {
  QProcess p;
  p.start("xdotool", args);
  ASSERT_TRUE(p.waitForFinished(5000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

struct X11HotkeysTest : ::testing::Test {
  void SetUp() override {
    if (!onX11())
      GTEST_SKIP() << "needs the test X server";
    platform::UserDefaults::standard().remove("k_HOT_KEYS_STORED");
    platform::UserDefaults::standard().remove("k_DISABLE_HOT_KEYS");
    hotkeys = platform::createGlobalHotkeys();
    app = AppDelegate::getAppDelegate();
    app->setAccountService(&account);
    app->setCaptureCommands(&commands);
    app->setGlobalHotkeys(hotkeys.get());
    app->setAlertPresenter([this](const QString &, const QString &m) { alerts << m; });
  }
  void TearDown() override {
    // GoogleTest runs TearDown even after SetUp has skipped, and then app is still null.
    if (!app)
      return;
    app->setGlobalHotkeys(nullptr);
    app->setCaptureCommands(nullptr);
    app->setAccountService(nullptr);
  }
  void SuperShiftRReachesRegionCapture();
  void ACombinationAnotherClientHoldsIsReported();
  void DisabledHotkeysTakeNothing();
  void ABatchAnswersInOrderAndARefusalLeavesNoGrab();
  // The fixture owns the real hotkeys object and the delegate holds a plain pointer to it, so
  // TearDown clears that pointer before this member is destroyed.
  std::unique_ptr<platform::GlobalHotkeys> hotkeys;
  AppDelegate *app = nullptr;
  FakeAccountService account;
  FakeCaptureCommands commands;
  QStringList alerts;
};

void X11HotkeysTest::SuperShiftRReachesRegionCapture() {
  ASSERT_TRUE(hotkeys->isAvailable());
  app->SetStatusBar();
  // Checked before any key is sent, so that a refused grab fails here with the alert text and not
  // later as a bare timeout.
  ASSERT_TRUE(app->_registeredHotKeys.contains(1)) << alerts.join("\n").toStdString();
  xdotool({"key", "super+shift+r"});
  ASSERT_TRUE(testing_support::waitUntil([&] { return !commands.calls.isEmpty(); }));
  EXPECT_EQ(commands.calls, QStringList{"Click"});

  // Locks do not get in the way.
  commands.calls.clear();
  xdotool({"key", "Num_Lock"});
  // X matches a passive grab against the exact modifier state, Num Lock included, so this press
  // arrives only if the lock variants were grabbed as well. The second Num_Lock press restores the
  // state of the shared server.
  xdotool({"key", "super+alt+3"});
  xdotool({"key", "Num_Lock"});
  ASSERT_TRUE(testing_support::waitUntil([&] { return !commands.calls.isEmpty(); }));
  EXPECT_EQ(commands.calls, QStringList{"ClickFixedRegionCapture 2"});
}

void X11HotkeysTest::DisabledHotkeysTakeNothing() {
  app->SetStatusBar();
  // The flag stays stored after this step, because SetUp clears it only once. A step that relies
  // on SetStatusBar to register hotkeys therefore has to run earlier.
  platform::UserDefaults::standard().setValue("k_DISABLE_HOT_KEYS", true);
  app->hotkeysDataUpdated();
  xdotool({"key", "super+shift+l"});
  // That nothing arrives can only be shown by waiting, so this step always takes the full 700 ms
  // when it passes.
  EXPECT_FALSE(testing_support::waitUntil([&] { return !commands.calls.isEmpty(); }, 700));
}

void X11HotkeysTest::ACombinationAnotherClientHoldsIsReported() {
  // Another X client grabs Super+Shift+L first.
  xcb_connection_t *other = xcb_connect(nullptr, nullptr);
  ASSERT_FALSE(xcb_connection_has_error(other));
  xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
  xcb_key_symbols_t *syms = xcb_key_symbols_alloc(other);
  xcb_keycode_t *codes = xcb_key_symbols_get_keycode(syms, XK_l);
  ASSERT_NE(codes, nullptr);
  auto cookie = xcb_grab_key_checked(other, 1, root, XCB_MOD_MASK_4 | XCB_MOD_MASK_SHIFT, codes[0],
                                     XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
  // The check blocks until the server has answered, so the other client surely holds the
  // combination before SetStatusBar tries to take it. A null result means the grab was granted.
  ASSERT_EQ(xcb_request_check(other, cookie), nullptr);

  app->SetStatusBar();
  EXPECT_FALSE(app->_registeredHotKeys.contains(2));
  EXPECT_TRUE(app->_registeredHotKeys.contains(1));
  ASSERT_EQ(alerts.size(), 1);
  EXPECT_TRUE(alerts.at(0).contains("Capture Full Screen")) << alerts.at(0).toStdString();

  std::free(codes);
  xcb_key_symbols_free(syms);
  // The server drops a client's grabs when its connection closes, which frees Super+Shift+L for
  // the following steps.
  xcb_disconnect(other);
}

void X11HotkeysTest::ABatchAnswersInOrderAndARefusalLeavesNoGrab() {
  using platform::HotkeyResult;
  namespace mod = platform::HotkeyModifier;
  // Another client holds Super+Shift+L, but only with Caps Lock on.
  xcb_connection_t *other = xcb_connect(nullptr, nullptr);
  ASSERT_FALSE(xcb_connection_has_error(other));
  xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
  xcb_key_symbols_t *syms = xcb_key_symbols_alloc(other);
  xcb_keycode_t *l = xcb_key_symbols_get_keycode(syms, XK_l);
  xcb_keycode_t *r = xcb_key_symbols_get_keycode(syms, XK_r);
  ASSERT_TRUE(l && r);
  // Tells whether the server grants the other client this key with exactly these modifiers; a
  // combination held by someone else is refused with an error. A granted grab remains until that
  // client disconnects.
  const auto grab = [&](xcb_keycode_t key, quint16 mods) {
    xcb_generic_error_t *err =
        xcb_request_check(other, xcb_grab_key_checked(other, 1, root, mods, key,
                                                      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    std::free(err);
    return err == nullptr;
  };
  const quint16 superShift = XCB_MOD_MASK_4 | XCB_MOD_MASK_SHIFT;
  // Only the Caps Lock variant is held and the plain combination stays free, so registering L
  // meets both free and held lock states and must still fail as a whole.
  ASSERT_TRUE(grab(l[0], superShift | XCB_MOD_MASK_LOCK));

  // Results are matched to requests by position, and a failure does not stop the batch: R is
  // registered, L is taken, and "?" has no known key.
  const std::vector<HotkeyResult> results =
      hotkeys->registerHotkeys({{101, "R", mod::Command | mod::Shift},
                                {102, "L", mod::Command | mod::Shift},
                                {103, "?", 0}});
  EXPECT_EQ(results, (std::vector<HotkeyResult>{HotkeyResult::Registered, HotkeyResult::Taken,
                                                HotkeyResult::UnknownKey}));
  // The refused combination keeps none of its grabs (the lock states that
  // were granted are given back); the registered one holds its own.
  EXPECT_TRUE(grab(l[0], superShift));
  EXPECT_FALSE(grab(r[0], superShift));
  // The release must have reached the server when this returns, since the other client asks for
  // the same combination straight away on its own connection.
  hotkeys->unregisterHotkey(101);
  EXPECT_TRUE(grab(r[0], superShift));

  std::free(l);
  std::free(r);
  xcb_key_symbols_free(syms);
  xcb_disconnect(other);
}

// The steps share one test: each grabs keys on the one X server all test
// processes use, so they must not run side by side.
TEST_F(X11HotkeysTest, GrabsDispatchRefusalsAndTheDisableSwitch) {
  {
    SCOPED_TRACE("region capture");
    SuperShiftRReachesRegionCapture();
  }
  // Our own grab on Super+Shift+L has to go first, or the other client's grab in the next step
  // would be refused. The alerts are cleared because that step expects exactly one.
  app->unregisterAllHotKeys();
  alerts.clear();
  {
    SCOPED_TRACE("held elsewhere");
    ACombinationAnotherClientHoldsIsReported();
  }
  // The next step waits for any recorded call, so one left over from before would count as a
  // hotkey that still fires.
  commands.calls.clear();
  {
    SCOPED_TRACE("disabled");
    DisabledHotkeysTakeNothing();
  }
  // The last step registers R and L directly on the hotkeys object, so the delegate must hold
  // neither of them by then.
  app->unregisterAllHotKeys();
  {
    SCOPED_TRACE("several at once");
    ABatchAnswersInOrderAndARefusalLeavesNoGrab();
  }
}

} // namespace
