/*
 * Answers which windows are on screen and which process owns the active one, by reading window
 * manager properties over a private XCB connection. Both questions first go through connected(),
 * which opens the connection once and finds the root window. The stacking list is then read from
 * the root, and describe() asks the server about each window in turn. Each request waits for its
 * reply, so the cost grows with the number of windows.
 */
#include "platform/grab/WindowList.h"

#include <QFileInfo>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace platform {

namespace {

// XCB allocates replies with malloc and leaves them to the caller, so they must be released with
// free, not delete.
struct Free {
  void operator()(void *p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, Free>;

class XcbWindowList : public WindowList {
public:
  ~XcbWindowList() override {
    if (conn_)
      xcb_disconnect(conn_);
  }

  std::optional<std::vector<WindowListEntry>> onScreenWindows() override {
    if (!connected())
      return std::nullopt;
    const auto stacking = windows(root_, atom("_NET_CLIENT_LIST_STACKING"));
    if (!stacking)
      return std::nullopt;
    std::vector<WindowListEntry> list;
    // The property runs bottom to top; the list runs front to back.
    for (auto it = stacking->rbegin(); it != stacking->rend(); ++it) {
      auto entry = describe(*it);
      // Windows that are not viewable are left out, so the list can be shorter than the property.
      if (entry)
        list.push_back(std::move(*entry));
    }
    return list;
  }

  std::optional<qint64> frontmostPid() override {
    if (!connected())
      return std::nullopt;
    const auto active = windows(root_, atom("_NET_ACTIVE_WINDOW"));
    // A window id of zero is how the property says that no window is active.
    if (!active || active->empty() || active->front() == 0)
      return std::nullopt;
    return cardinal(active->front(), atom("_NET_WM_PID"));
  }

private:
  // An atom keeps its value while the server runs, so each name costs one round trip and is then
  // served from atoms_.
  xcb_atom_t atom(const char *name) {
    auto it = atoms_.find(name);
    if (it != atoms_.end())
      return it->second;
    Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(
        conn_, xcb_intern_atom(conn_, 0, uint16_t(strlen(name)), name), nullptr));
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    atoms_[name] = a;
    return a;
  }

  // The length counts 32-bit units, not bytes: the default of 65536 allows 262144 bytes.
  Reply<xcb_get_property_reply_t> property(xcb_window_t w, xcb_atom_t prop, xcb_atom_t type,
                                           uint32_t length = 1u << 16) {
    return Reply<xcb_get_property_reply_t>(xcb_get_property_reply(
        conn_, xcb_get_property(conn_, 0, w, prop, type, 0, length), nullptr));
  }

  std::optional<std::vector<xcb_window_t>> windows(xcb_window_t w, xcb_atom_t prop) {
    auto r = property(w, prop, XCB_ATOM_WINDOW);
    if (!r || r->type != XCB_ATOM_WINDOW || r->format != 32)
      return std::nullopt;
    const auto *data = static_cast<const xcb_window_t *>(xcb_get_property_value(r.get()));
    // The value length is in bytes and each id takes four, so 12 bytes give three windows. An
    // empty property gives an empty vector, not std::nullopt.
    return std::vector<xcb_window_t>(data, data + xcb_get_property_value_length(r.get()) / 4);
  }

  std::optional<qint64> cardinal(xcb_window_t w, xcb_atom_t prop) {
    auto r = property(w, prop, XCB_ATOM_CARDINAL, 1);
    if (!r || r->format != 32 || xcb_get_property_value_length(r.get()) < 4)
      return std::nullopt;
    return *static_cast<const uint32_t *>(xcb_get_property_value(r.get()));
  }

  QString text(xcb_window_t w, xcb_atom_t prop, xcb_atom_t type) {
    auto r = property(w, prop, type);
    if (!r || r->type == XCB_ATOM_NONE)
      return {};
    const char *data = static_cast<const char *>(xcb_get_property_value(r.get()));
    const int len = xcb_get_property_value_length(r.get());
    // The STRING type is Latin-1 by the X conventions; the other type asked for here is
    // UTF8_STRING.
    return type == XCB_ATOM_STRING ? QString::fromLatin1(data, len) : QString::fromUtf8(data, len);
  }

  std::optional<WindowListEntry> describe(xcb_window_t w) {
    Reply<xcb_get_window_attributes_reply_t> attrs(
        xcb_get_window_attributes_reply(conn_, xcb_get_window_attributes(conn_, w), nullptr));
    // The window may have been closed since the list was read; the reply is then null and the
    // window is skipped.
    if (!attrs || attrs->map_state != XCB_MAP_STATE_VIEWABLE)
      return std::nullopt;
    WindowListEntry e;
    e.id = w;
    e.ownerPid = cardinal(w, atom("_NET_WM_PID"));
    e.windowName = text(w, atom("_NET_WM_NAME"), atom("UTF8_STRING"));
    if (e.windowName.isEmpty())
      e.windowName = text(w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
    // WM_CLASS holds two NUL-terminated strings: instance, then class.
    const QString wmClass = text(w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
    const QStringList parts = wmClass.split(QLatin1Char('\0'), Qt::SkipEmptyParts);
    // "term" and "Term" give "Term". A lone string is used as it is, and value(0) gives an empty
    // name when there is none.
    e.ownerName = parts.size() >= 2 ? parts.at(1) : parts.value(0);

    Reply<xcb_get_geometry_reply_t> geo(
        xcb_get_geometry_reply(conn_, xcb_get_geometry(conn_, w), nullptr));
    // A window's own position is relative to its parent, often a frame the window manager added.
    // Translating its corner (0, 0) to the root gives the global position.
    Reply<xcb_translate_coordinates_reply_t> tr(xcb_translate_coordinates_reply(
        conn_, xcb_translate_coordinates(conn_, w, root_, 0, 0), nullptr));
    if (geo && tr) {
      // Window manager coordinates are device pixels; the rest of the
      // program works in points.
      const qreal dpr = qGuiApp && qGuiApp->primaryScreen() ? qGuiApp->devicePixelRatio() : 1.0;
      // The casts cut off fractions: at ratio 2, a window at x 301 is reported at 150.
      e.bounds = QRect(int(tr->dst_x / dpr), int(tr->dst_y / dpr), int(geo->width / dpr),
                       int(geo->height / dpr));
    }
    e.layer = 0;
    if (auto types = atomList(w, atom("_NET_WM_WINDOW_TYPE"))) {
      // A window may list several types; the last one that matches here decides the layer, and
      // other types leave it as it was.
      for (xcb_atom_t t : *types) {
        if (t == atom("_NET_WM_WINDOW_TYPE_DESKTOP"))
          e.layer = -1;
        else if (t == atom("_NET_WM_WINDOW_TYPE_DOCK"))
          e.layer = 20;
      }
    }
    if (e.ownerPid) {
      const QFileInfo exe(QStringLiteral("/proc/%1/exe").arg(*e.ownerPid));
      e.executablePath = exe.symLinkTarget();
    }
    return e;
  }

  std::optional<std::vector<xcb_atom_t>> atomList(xcb_window_t w, xcb_atom_t prop) {
    auto r = property(w, prop, XCB_ATOM_ATOM);
    if (!r || r->format != 32)
      return std::nullopt;
    const auto *data = static_cast<const xcb_atom_t *>(xcb_get_property_value(r.get()));
    return std::vector<xcb_atom_t>(data, data + xcb_get_property_value_length(r.get()) / 4);
  }

  // The connection of its own is made on the first question, not when the
  // list is made at launch (most captures never ask).
  bool connected() {
    // Set before the attempt, so a failed connection is not tried again on every question.
    if (!triedToConnect_) {
      triedToConnect_ = true;
      conn_ = xcb_connect(nullptr, &screenNumber_);
      if (xcb_connection_has_error(conn_)) {
        // xcb_connect returns an object even when it fails, and that object still has to be
        // released.
        xcb_disconnect(conn_);
        conn_ = nullptr;
        return false;
      }
      xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn_));
      // Steps to the screen the display name chose; its root window carries the properties read
      // above.
      for (int i = 0; i < screenNumber_ && it.rem; ++i)
        xcb_screen_next(&it);
      root_ = it.data ? it.data->root : 0;
    }
    return conn_ && root_;
  }

  bool triedToConnect_ = false;
  xcb_connection_t *conn_ = nullptr;
  int screenNumber_ = 0;
  xcb_window_t root_ = 0;
  std::map<std::string, xcb_atom_t> atoms_;
};

} // namespace

std::unique_ptr<WindowList> makeX11WindowList() {
  return std::make_unique<XcbWindowList>();
}

} // namespace platform
