#include "platform/hotkeys/XcbGlobalHotkeys.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <cstdlib>

namespace platform {

namespace {

// The X keysym of a key text: the Latin-1 keysyms of letters are their
// lower-case characters, those of digits the digits themselves.
quint32 keysymForKey(const QString &key) {
  if (key.size() != 1)
    return 0;
  const QChar c = key.at(0);
  if (c.isLetter() && c.unicode() < 0x80)
    return c.toLower().unicode();
  if (c.isDigit() && c.unicode() < 0x80)
    return c.unicode();
  return 0;
}

constexpr quint16 kRelevantMask = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 |
                                  XCB_MOD_MASK_2 | XCB_MOD_MASK_3 | XCB_MOD_MASK_4 | XCB_MOD_MASK_5;

} // namespace

XcbGlobalHotkeys::XcbGlobalHotkeys(QObject *parent) : GlobalHotkeys(parent) {
  auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !x11->connection())
    return;
  connection_ = x11->connection();
  const xcb_setup_t *setup = xcb_get_setup(connection_);
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
  if (!it.rem) {
    connection_ = nullptr;
    return;
  }
  root_ = it.data->root;
  symbols_ = xcb_key_symbols_alloc(connection_);
  readModifierMapping();
  QCoreApplication::instance()->installNativeEventFilter(this);
}

XcbGlobalHotkeys::~XcbGlobalHotkeys() {
  if (!connection_)
    return;
  if (auto *app = QCoreApplication::instance())
    app->removeNativeEventFilter(this);
  for (const Grab &g : grabs_)
    ungrab(g);
  xcb_flush(connection_);
  xcb_key_symbols_free(symbols_);
}

QString XcbGlobalHotkeys::unavailableReason() const {
  return connection_ ? QString()
                     : QStringLiteral("This desktop session does not let programs register "
                                      "global hotkeys (no X11 connection).");
}

quint16 XcbGlobalHotkeys::maskForKeysym(quint32 keysym) const {
  xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols_, keysym);
  if (!codes)
    return 0;
  quint16 mask = 0;
  auto cookie = xcb_get_modifier_mapping(connection_);
  if (auto *reply = xcb_get_modifier_mapping_reply(connection_, cookie, nullptr)) {
    const xcb_keycode_t *map = xcb_get_modifier_mapping_keycodes(reply);
    const int perMod = reply->keycodes_per_modifier;
    for (int mod = 0; mod < 8 && !mask; ++mod)
      for (int k = 0; k < perMod && !mask; ++k)
        for (xcb_keycode_t *c = codes; *c != XCB_NO_SYMBOL; ++c)
          if (map[mod * perMod + k] == *c && *c != 0)
            mask = quint16(1u << mod);
    std::free(reply);
  }
  std::free(codes);
  return mask;
}

void XcbGlobalHotkeys::readModifierMapping() {
  numLockMask_ = maskForKeysym(XK_Num_Lock);
  superMask_ = maskForKeysym(XK_Super_L);
  if (!superMask_)
    superMask_ = XCB_MOD_MASK_4;
  altMask_ = maskForKeysym(XK_Alt_L);
  if (!altMask_)
    altMask_ = XCB_MOD_MASK_1;
}

quint16 XcbGlobalHotkeys::xModifiers(quint32 modifiers) const {
  quint16 m = 0;
  if (modifiers & HotkeyModifier::Command)
    m |= superMask_;
  if (modifiers & HotkeyModifier::Shift)
    m |= XCB_MOD_MASK_SHIFT;
  if (modifiers & HotkeyModifier::Option)
    m |= altMask_;
  if (modifiers & HotkeyModifier::Control)
    m |= XCB_MOD_MASK_CONTROL;
  return m;
}

std::vector<quint16> XcbGlobalHotkeys::lockVariants(bool withCapsLock) const {
  std::vector<quint16> v;
  const quint16 caps = XCB_MOD_MASK_LOCK;
  if (withCapsLock) {
    v.push_back(caps);
    if (numLockMask_)
      v.push_back(caps | numLockMask_);
  } else {
    v.push_back(0);
    v.push_back(caps);
    if (numLockMask_) {
      v.push_back(numLockMask_);
      v.push_back(caps | numLockMask_);
    }
  }
  return v;
}

void XcbGlobalHotkeys::ungrab(const Grab &g) {
  for (quint16 lock : lockVariants(g.withCapsLock))
    xcb_ungrab_key(connection_, g.keycode, root_, quint16(g.mods | lock));
}

HotkeyResult XcbGlobalHotkeys::registerHotkey(quint32 id, const QString &key, quint32 modifiers) {
  if (!connection_)
    return HotkeyResult::Unavailable;
  const quint32 keysym = keysymForKey(key);
  if (!keysym)
    return HotkeyResult::UnknownKey;
  xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols_, keysym);
  if (!codes || *codes == XCB_NO_SYMBOL) {
    std::free(codes);
    return HotkeyResult::UnknownKey;
  }
  unregisterHotkey(id);
  const quint16 mods = xModifiers(modifiers);
  const bool caps = modifiers & HotkeyModifier::CapsLock;
  std::vector<Grab> made;
  bool refused = false;
  for (xcb_keycode_t *c = codes; *c != XCB_NO_SYMBOL && !refused; ++c) {
    Grab g{id, *c, mods, caps};
    for (quint16 lock : lockVariants(caps)) {
      auto cookie = xcb_grab_key_checked(connection_, 1, root_, quint16(mods | lock), *c,
                                         XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
      if (xcb_generic_error_t *err = xcb_request_check(connection_, cookie)) {
        std::free(err); // BadAccess: some other client holds it
        refused = true;
      }
    }
    made.push_back(g);
  }
  std::free(codes);
  if (refused) {
    for (const Grab &g : made)
      ungrab(g);
    xcb_flush(connection_);
    return HotkeyResult::Taken;
  }
  grabs_.insert(grabs_.end(), made.begin(), made.end());
  xcb_flush(connection_);
  return HotkeyResult::Registered;
}

void XcbGlobalHotkeys::unregisterHotkey(quint32 id) {
  if (!connection_)
    return;
  auto it = std::remove_if(grabs_.begin(), grabs_.end(), [&](const Grab &g) {
    if (g.id != id)
      return false;
    ungrab(g);
    return true;
  });
  if (it != grabs_.end()) {
    grabs_.erase(it, grabs_.end());
    xcb_flush(connection_);
  }
}

bool XcbGlobalHotkeys::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) {
  if (eventType != "xcb_generic_event_t" || grabs_.empty())
    return false;
  auto *ev = static_cast<xcb_generic_event_t *>(message);
  const quint8 type = ev->response_type & ~0x80;
  if (type == XCB_MAPPING_NOTIFY) {
    xcb_refresh_keyboard_mapping(symbols_, reinterpret_cast<xcb_mapping_notify_event_t *>(ev));
    return false;
  }
  if (type != XCB_KEY_PRESS)
    return false;
  auto *kp = reinterpret_cast<xcb_key_press_event_t *>(ev);
  const quint16 state = kp->state & kRelevantMask & ~numLockMask_;
  const bool capsOn = kp->state & XCB_MOD_MASK_LOCK;
  for (const Grab &g : grabs_) {
    if (g.keycode != kp->detail || g.mods != state || (g.withCapsLock && !capsOn))
      continue;
    const quint32 id = g.id;
    // Deliver after the native event has been handled, like any other event.
    QMetaObject::invokeMethod(
        this, [this, id] { emit activated(id); }, Qt::QueuedConnection);
    return true;
  }
  return false;
}

// A session without X11 grabs: nothing is registered, and the reason is kept
// for the one message the user gets.
class UnavailableGlobalHotkeys : public GlobalHotkeys {
public:
  using GlobalHotkeys::GlobalHotkeys;
  HotkeyResult registerHotkey(quint32, const QString &, quint32) override {
    return HotkeyResult::Unavailable;
  }
  void unregisterHotkey(quint32) override {}
  bool isAvailable() const override { return false; }
  QString unavailableReason() const override {
    return QStringLiteral("Global hotkeys are not available in this desktop session (%1): "
                          "use the Korvel menu in the system tray instead.")
        .arg(QGuiApplication::platformName());
  }
};

std::unique_ptr<GlobalHotkeys> createGlobalHotkeys(QObject *parent) {
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    auto x = std::make_unique<XcbGlobalHotkeys>(parent);
    if (x->isAvailable())
      return x;
  }
  return std::make_unique<UnavailableGlobalHotkeys>(parent);
}

} // namespace platform
