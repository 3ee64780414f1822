// The system tray of an X display without a desktop, as a panel gives one
// (the XEmbed protocol): owns the tray selection, tells clients a tray is
// there, and embeds the icons that ask to dock in a strip at the top left
// corner of the screen. The launch tests and the start-up bench are the
// tray of their own X server. Header-only, over xcb alone, so that a bench
// can use it without the test libraries.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace testing_support {

class XembedTrayHost {
public:
  static constexpr uint16_t kIconSize = 22;
  static constexpr int16_t kIconTop = 4; // an icon's top in the strip

  XembedTrayHost() = default;
  XembedTrayHost(const XembedTrayHost &) = delete;
  XembedTrayHost &operator=(const XembedTrayHost &) = delete;
  ~XembedTrayHost() {
    if (conn_)
      xcb_disconnect(conn_);
  }

  // Connects to the display, shows a strip `width` pixels wide and takes
  // the tray selection; false when the display or the selection is not
  // had.
  bool open(uint16_t width) {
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
    const uint32_t values[] = {screen_->black_pixel, 1,
                               XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
    xcb_create_window(conn_, XCB_COPY_FROM_PARENT, window_, screen_->root, 0, 0, width, 32, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    const uint32_t horizontal = 0;
    xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, window_, atom("_NET_SYSTEM_TRAY_ORIENTATION"),
                        XCB_ATOM_CARDINAL, 32, 1, &horizontal);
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

  xcb_connection_t *connection() const { return conn_; }
  const xcb_screen_t *screen() const { return screen_; }

  // The icon window `e` asks to dock (SYSTEM_TRAY_REQUEST_DOCK), or 0.
  xcb_window_t dockRequest(const xcb_generic_event_t *e) const {
    if ((e->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
      return 0;
    const auto *m = reinterpret_cast<const xcb_client_message_event_t *>(e);
    if (m->type != opcode_ || m->data.data32[1] != 0)
      return 0;
    return m->data.data32[2];
  }

  // Embeds `icon` at `x` in the strip, as a tray does.
  void embed(xcb_window_t icon, int16_t x) {
    xcb_reparent_window(conn_, icon, window_, x, kIconTop);
    const uint32_t size[] = {kIconSize, kIconSize};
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

  // The screen's pixels where the icon at `x` is (32 bits a pixel: blue,
  // green, red, unused); empty when they cannot be read.
  std::vector<uint8_t> iconPixels(int16_t x) {
    auto *image = xcb_get_image_reply(conn_,
                                      xcb_get_image(conn_, XCB_IMAGE_FORMAT_Z_PIXMAP, screen_->root,
                                                    x, kIconTop, kIconSize, kIconSize, ~0u),
                                      nullptr);
    if (!image)
      return {};
    const uint8_t *data = xcb_get_image_data(image);
    std::vector<uint8_t> pixels(data, data + xcb_get_image_data_length(image));
    std::free(image);
    return pixels;
  }

  xcb_atom_t atom(const std::string &name) {
    auto *r = xcb_intern_atom_reply(
        conn_, xcb_intern_atom(conn_, 0, uint16_t(name.size()), name.c_str()), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
  }

private:
  xcb_connection_t *conn_ = nullptr;
  xcb_screen_t *screen_ = nullptr;
  xcb_window_t window_ = 0;
  xcb_atom_t opcode_ = 0, xembed_ = 0;
};

} // namespace testing_support
