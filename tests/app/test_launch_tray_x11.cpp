// The launch on an X display with a system tray, as a desktop's panel
// gives one (here the test is the tray, over the XEmbed protocol): the tray
// icon is painted, and a global hotkey pressed the moment the icon shows
// reaches its command.
#include "Fakes.h"

#include "app/launch/AfterTrayIconPaint.h"
#include "app/launch/Launcher.h"
#include "appcore/AppDelegate.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QProcess>
#include <QSystemTrayIcon>

#include <xcb/xcb.h>

#include <cstdlib>
#include <string>

namespace {

// The system tray of the display: owns the tray selection and embeds the
// icon that docks, at the top left corner of the screen.
class XembedTray {
public:
  XembedTray() = default;
  XembedTray(const XembedTray &) = delete;
  XembedTray &operator=(const XembedTray &) = delete;
  ~XembedTray() {
    if (conn_)
      xcb_disconnect(conn_);
  }

  bool open() {
    int screenNumber = 0;
    conn_ = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(conn_))
      return false;
    auto it = xcb_setup_roots_iterator(xcb_get_setup(conn_));
    for (int i = 0; i < screenNumber && it.rem; ++i)
      xcb_screen_next(&it);
    screen_ = it.data;
    const xcb_atom_t selection = atom("_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber));
    opcode_ = atom("_NET_SYSTEM_TRAY_OPCODE");
    xembed_ = atom("_XEMBED");
    window_ = xcb_generate_id(conn_);
    const uint32_t values[] = {screen_->black_pixel, 1, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(conn_, XCB_COPY_FROM_PARENT, window_, screen_->root, 0, 0, 64, 32, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, window_, atom("_NET_SYSTEM_TRAY_VISUAL"),
                        XCB_ATOM_VISUALID, 32, 1, &screen_->root_visual);
    xcb_map_window(conn_, window_);
    xcb_set_selection_owner(conn_, window_, selection, XCB_CURRENT_TIME);
    auto *owner =
        xcb_get_selection_owner_reply(conn_, xcb_get_selection_owner(conn_, selection), nullptr);
    const bool ours = owner && owner->owner == window_;
    std::free(owner);
    if (!ours)
      return false;
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = screen_->root;
    m.type = atom("MANAGER");
    m.data.data32[0] = XCB_CURRENT_TIME;
    m.data.data32[1] = selection;
    m.data.data32[2] = window_;
    xcb_send_event(conn_, false, screen_->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&m));
    xcb_flush(conn_);
    return true;
  }

  // Embeds the icons that asked to dock since the last call.
  void serve() {
    while (xcb_generic_event_t *e = xcb_poll_for_event(conn_)) {
      auto *m = reinterpret_cast<xcb_client_message_event_t *>(e);
      if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE && m->type == opcode_ &&
          m->data.data32[1] == 0) // SYSTEM_TRAY_REQUEST_DOCK
        embed(m->data.data32[2]);
      std::free(e);
    }
  }

  // Whether the icon's square on the screen shows Korvel's mark (its
  // orange), i.e. the icon has been painted as a user would see it.
  bool showsTheIcon() {
    auto *image = xcb_get_image_reply(
        conn_, xcb_get_image(conn_, XCB_IMAGE_FORMAT_Z_PIXMAP, screen_->root, 0, 4, 22, 22, ~0u),
        nullptr);
    if (!image)
      return false;
    const uint8_t *p = xcb_get_image_data(image); // 32 bits a pixel: blue, green, red, unused
    const int length = xcb_get_image_data_length(image);
    bool orange = false;
    for (int i = 0; i + 3 < length && !orange; i += 4)
      orange = p[i + 2] > 200 && p[i + 1] > 50 && p[i + 1] < 110 && p[i] < 50;
    std::free(image);
    return orange;
  }

private:
  xcb_atom_t atom(const std::string &name) {
    auto *r = xcb_intern_atom_reply(
        conn_, xcb_intern_atom(conn_, 0, uint16_t(name.size()), name.c_str()), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
  }

  void embed(xcb_window_t icon) {
    xcb_reparent_window(conn_, icon, window_, 0, 4);
    const uint32_t size[] = {22, 22};
    xcb_configure_window(conn_, icon, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    xcb_map_window(conn_, icon);
    xcb_client_message_event_t n{};
    n.response_type = XCB_CLIENT_MESSAGE;
    n.format = 32;
    n.window = icon;
    n.type = xembed_;
    n.data.data32[0] = XCB_CURRENT_TIME;
    n.data.data32[1] = 0; // XEMBED_EMBEDDED_NOTIFY
    n.data.data32[3] = window_;
    xcb_send_event(conn_, false, icon, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&n));
    xcb_flush(conn_);
  }

  xcb_connection_t *conn_ = nullptr;
  xcb_screen_t *screen_ = nullptr;
  xcb_window_t window_ = 0;
  xcb_atom_t opcode_ = 0, xembed_ = 0;
};

// The launch puts the icon in the tray without waiting for the hotkeys and
// the menu, but the hotkeys are the X server's before the icon's pixels
// are: the key is pressed (by XTest) as soon as the icon shows, before this
// process handles anything more, and still reaches region capture.
TEST(LaunchWithATray, AHotkeyPressedAsSoonAsTheIconShowsReachesItsCommand) {
  if (QGuiApplication::platformName() != QLatin1String("xcb"))
    GTEST_SKIP() << "needs the test X server";
  XembedTray tray;
  ASSERT_TRUE(tray.open());
  ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable());
  platform::UserDefaults::standard().remove("k_HOT_KEYS_STORED");
  platform::UserDefaults::standard().remove("k_DISABLE_HOT_KEYS");
  AppDelegate *app = AppDelegate::getAppDelegate();
  FakeAccountService account;
  FakeCaptureCommands commands;
  QStringList alerts;
  app->setAccountService(&account);
  app->setCaptureCommands(&commands);
  app->setAlertPresenter([&alerts](const QString &, const QString &m) { alerts << m; });
  Launcher::Options options;
  options.singleInstance = false;
  options.loginItem = false;
  options.reachability = false;
  options.splash = false;
  options.popoverDelayMs = 60000;
  options.warmUpDelayMs = -1;
  options.devices = [] { return QList<platform::CaptureDevice>{}; };
  {
    Launcher launcher(options); // with the X server's global hotkeys
    launcher.applicationDidFinishLaunching();
    ASSERT_TRUE(app->statusItem() && app->statusItem()->isVisible());
    EXPECT_TRUE(AfterTrayIconPaint::iconPaintsHere()) << "an XEmbed icon, painted by the program";
    ASSERT_TRUE(testing_support::waitUntil([&] {
      tray.serve();
      return tray.showsTheIcon();
    }));
    // Pressed while this process is held (no event of its own handled).
    ASSERT_EQ(QProcess::execute("xdotool", {"key", "super+shift+r"}), 0);
    ASSERT_TRUE(testing_support::waitUntil([&] { return !commands.calls.isEmpty(); }))
        << "the hotkey pressed as the icon showed was lost";
    EXPECT_EQ(commands.calls, QStringList{"Click"});
    // The menu followed the icon.
    ASSERT_TRUE(testing_support::waitUntil([&] { return app->statusMenu() != nullptr; }));
    EXPECT_EQ(app->currentMenuSet, StatusMenuSet::LoggedOut);
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join("\n").toStdString();
  }
  app->closePopover();
  app->setCaptureCommands(nullptr);
  app->setAccountService(nullptr);
  platform::NotificationCenter::defaultCenter().removeObserver(app);
}

} // namespace
