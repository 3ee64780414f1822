/*
 * Registers system-wide hotkeys as passive key grabs on the root window of Qt's X connection, and
 * emits activated() when one is pressed. A key text becomes a keysym, then the keycodes that
 * produce it, and each keycode is grabbed once for each lock state that should still trigger it.
 * Accepted grabs are kept in grabs_, which the event filter searches on a key press and which
 * tells what to release later. A null connection_ means hotkeys are unavailable. The factory at
 * the end picks this implementation or one that only gives the reason.
 */
#include "platform/hotkeys/XcbGlobalHotkeys.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace platform {

namespace {

// The X keysym of a key text: the Latin-1 keysyms of letters are their
// lower-case characters, those of digits the digits themselves.
quint32 keysymForKey(const QString &key) {
  // Zero stands for no usable key: keycodesFor then returns nothing and the registration ends as
  // UnknownKey. "R" gives 0x72, the code of "r", and "1" gives 0x31.
  if (key.size() != 1)
    return 0;
  const QChar c = key.at(0);
  if (c.isLetter() && c.unicode() < 0x80)
    return c.toLower().unicode();
  if (c.isDigit() && c.unicode() < 0x80)
    return c.unicode();
  return 0;
}

// Caps Lock is left out on purpose, as it is checked separately; the mouse button bits of an
// event's state are dropped too.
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
    // Cleared so that the other methods, which test only connection_, see the session as
    // unavailable.
    connection_ = nullptr;
    return;
  }
  root_ = it.data->root;
  symbols_ = xcb_key_symbols_alloc(connection_);
  // Sent with the key symbols' own request: both answers come back in the
  // round trip the modifier map waits for.
  keymapRequest_ = xcb_get_keyboard_mapping(connection_, setup->min_keycode,
                                            quint8(setup->max_keycode - setup->min_keycode + 1))
                       .sequence;
  // While this is set a reply is still owed. It must be either collected by indexKeymap or
  // discarded, and only once.
  keymapPending_ = true;
  // Needs symbols_ and the keymap request to be in place, since it looks up keycodes, which
  // collects that reply.
  readModifierMapping();
  QCoreApplication::instance()->installNativeEventFilter(this);
}

XcbGlobalHotkeys::~XcbGlobalHotkeys() {
  if (!connection_)
    return;
  if (auto *app = QCoreApplication::instance())
    app->removeNativeEventFilter(this);
  // The connection belongs to Qt and stays open, so the grabs would not end by themselves; the
  // flush below sends their release.
  for (const Grab &g : grabs_)
    ungrab(g);
  xcb_flush(connection_);
  if (keymapPending_)
    xcb_discard_reply(connection_, keymapRequest_);
  xcb_key_symbols_free(symbols_);
}

void XcbGlobalHotkeys::indexKeymap() {
  // Set before the reply is known, because a reply can be taken only once. If it fails, the index
  // stays empty.
  keymapIndexed_ = true;
  keycodes_.clear();
  keymapPending_ = false;
  const xcb_get_keyboard_mapping_cookie_t cookie{keymapRequest_};
  xcb_get_keyboard_mapping_reply_t *reply =
      xcb_get_keyboard_mapping_reply(connection_, cookie, nullptr);
  if (!reply)
    return;
  // Only the number of columns is needed from this reply; the keysyms themselves are read through
  // symbols_.
  const int width = reply->keysyms_per_keycode;
  std::free(reply);
  // The same walk as xcb_key_symbols_get_keycode(), column by column, done
  // once for every key sym.
  const xcb_setup_t *setup = xcb_get_setup(connection_);
  const int first = std::max<int>(setup->min_keycode, 1);
  // An upper bound: 7 columns over keycodes 8 to 255 make 7 * 248 = 1736 entries. Empty positions
  // are not stored.
  keycodes_.reserve(size_t(std::max(0, width * (setup->max_keycode - first + 1))));
  for (int column = 0; column < width; ++column)
    for (int code = first; code <= setup->max_keycode; ++code)
      if (const xcb_keysym_t sym =
              xcb_key_symbols_get_keysym(symbols_, xcb_keycode_t(code), column))
        keycodes_.emplace_back(sym, quint8(code));
  // Stable: a key sym's codes stay in the walk's order.
  std::stable_sort(keycodes_.begin(), keycodes_.end(),
                   [](const auto &a, const auto &b) { return a.first < b.first; });
}

std::vector<quint8> XcbGlobalHotkeys::keycodesFor(quint32 keysym) {
  if (!keysym)
    return {};
  if (!keymapIndexed_ && keymapPending_)
    indexKeymap();
  if (keymapIndexed_) {
    // The comparison looks at the keysym alone, so the 0 beside it is a filler and the range holds
    // every keycode of that keysym.
    const auto [from, to] =
        std::equal_range(keycodes_.begin(), keycodes_.end(), std::pair<quint32, quint8>(keysym, 0),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<quint8> codes;
    for (auto it = from; it != to; ++it)
      codes.push_back(it->second);
    return codes;
  }
  // The map has changed since: xcb's key symbols follow it.
  std::vector<quint8> codes;
  if (xcb_keycode_t *found = xcb_key_symbols_get_keycode(symbols_, keysym)) {
    // The array from xcb ends with XCB_NO_SYMBOL and is ours to free.
    for (xcb_keycode_t *c = found; *c != XCB_NO_SYMBOL; ++c)
      codes.push_back(*c);
    std::free(found);
  }
  return codes;
}

QString XcbGlobalHotkeys::unavailableReason() const {
  return connection_ ? QString()
                     : QStringLiteral("This desktop session does not let programs register "
                                      "global hotkeys (no X11 connection).");
}

quint16 XcbGlobalHotkeys::maskForKeysym(quint32 keysym,
                                        const xcb_get_modifier_mapping_reply_t *reply) {
  if (!reply)
    return 0;
  const std::vector<quint8> codes = keycodesFor(keysym);
  quint16 mask = 0;
  // xcb's accessor takes a non-const reply but only reads it.
  const xcb_keycode_t *map =
      xcb_get_modifier_mapping_keycodes(const_cast<xcb_get_modifier_mapping_reply_t *>(reply));
  const int perMod = reply->keycodes_per_modifier;
  // The map has eight rows of perMod keycodes, in the order Shift, Lock, Control, Mod1 to Mod5,
  // and the row number is the bit. With four keycodes per row, a match at index 17 is in row 4 and
  // gives 1 << 4, which is Mod2. Unused slots hold 0, hence the test on c.
  for (int mod = 0; mod < 8 && !mask; ++mod)
    for (int k = 0; k < perMod && !mask; ++k)
      for (const quint8 c : codes)
        if (map[mod * perMod + k] == c && c != 0)
          mask = quint16(1u << mod);
  return mask;
}

void XcbGlobalHotkeys::readModifierMapping() {
  // One request for the three keys.
  auto *reply =
      xcb_get_modifier_mapping_reply(connection_, xcb_get_modifier_mapping(connection_), nullptr);
  // There is no fallback for Num Lock: a mask of 0 means no modifier carries it, and lockVariants
  // then adds no variants for it.
  numLockMask_ = maskForKeysym(XK_Num_Lock, reply);
  superMask_ = maskForKeysym(XK_Super_L, reply);
  // Mod4 for Super and, below, Mod1 for Alt are the customary places when the map names none.
  if (!superMask_)
    superMask_ = XCB_MOD_MASK_4;
  altMask_ = maskForKeysym(XK_Alt_L, reply);
  if (!altMask_)
    altMask_ = XCB_MOD_MASK_1;
  std::free(reply);
}

quint16 XcbGlobalHotkeys::xModifiers(quint32 modifiers) const {
  // CapsLock is not translated here, since lockVariants deals with it. Command with Shift, with
  // Super on Mod4, gives 0x40 | 0x01 = 0x41.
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

// X matches a key grab against the exact modifier state, so a hotkey grabbed without the lock bits
// would not fire while Num Lock is on. An ordinary hotkey therefore needs up to four grabs: no
// lock, Caps, Num, and both. One that asks for Caps Lock gets only the variants with it on.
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
  // Must go through the same variants as the registration did, or some grabs would stay with the
  // server.
  for (quint16 lock : lockVariants(g.withCapsLock))
    xcb_ungrab_key(connection_, g.keycode, root_, quint16(g.mods | lock));
}

HotkeyResult XcbGlobalHotkeys::registerHotkey(quint32 id, const QString &key, quint32 modifiers) {
  return registerHotkeys({{id, key, modifiers}}).front();
}

std::vector<HotkeyResult>
XcbGlobalHotkeys::registerHotkeys(const std::vector<HotkeyRequest> &requests) {
  // The results are filled by index, so they keep the order of the requests even though the
  // answers are read later.
  std::vector<HotkeyResult> results(requests.size(), HotkeyResult::Unavailable);
  if (!connection_)
    return results;
  // Every grab is sent first; their answers then come back together.
  struct Sent {
    size_t index;
    std::vector<Grab> grabs;
    std::vector<xcb_void_cookie_t> cookies;
  };
  std::vector<Sent> sent;
  for (size_t i = 0; i < requests.size(); ++i) {
    const HotkeyRequest &r = requests[i];
    const quint32 keysym = keysymForKey(r.key);
    const std::vector<quint8> codes = keycodesFor(keysym);
    if (codes.empty()) {
      results[i] = HotkeyResult::UnknownKey;
      continue;
    }
    // An id holds one combination, so registering it again replaces the old one. This comes after
    // the key check: an unknown key leaves the earlier registration in force.
    unregisterHotkey(r.id);
    const quint16 mods = xModifiers(r.modifiers);
    const bool caps = r.modifiers & HotkeyModifier::CapsLock;
    Sent s{i, {}, {}};
    for (const quint8 c : codes) {
      // One record per keycode; the lock variants are worked out again from withCapsLock when it
      // is released.
      s.grabs.push_back({r.id, c, mods, caps});
      // The async modes keep keyboard and pointer events flowing after a press. With two keycodes
      // and Num Lock mapped, an ordinary hotkey sends 2 * 4 = 8 requests.
      for (quint16 lock : lockVariants(caps))
        s.cookies.push_back(xcb_grab_key_checked(connection_, 1, root_, quint16(mods | lock), c,
                                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    sent.push_back(std::move(s));
  }
  // The first check waits for the server to have handled everything sent
  // (one round trip); the others are answered by then.
  for (const Sent &s : sent) {
    bool refused = false;
    // Goes on after a refusal, so that the answer to each checked request is collected.
    for (const xcb_void_cookie_t &cookie : s.cookies)
      if (xcb_generic_error_t *err = xcb_request_check(connection_, cookie)) {
        std::free(err); // BadAccess: some other client holds it
        refused = true;
      }
    // One refused variant refuses the whole hotkey. The variants that were granted are given back,
    // so it never works in some lock states and not in others.
    if (refused) {
      for (const Grab &g : s.grabs)
        ungrab(g);
      results[s.index] = HotkeyResult::Taken;
    } else {
      grabs_.insert(grabs_.end(), s.grabs.begin(), s.grabs.end());
      results[s.index] = HotkeyResult::Registered;
    }
  }
  xcb_flush(connection_);
  return results;
}

void XcbGlobalHotkeys::unregisterHotkey(quint32 id) {
  if (!connection_)
    return;
  // The predicate also sends the release, as an id can have several records, one for each keycode.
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
  // The top bit only marks an event that another client sent; the type is in the rest.
  const quint8 type = ev->response_type & ~0x80;
  if (type == XCB_MAPPING_NOTIFY) {
    xcb_refresh_keyboard_mapping(symbols_, reinterpret_cast<xcb_mapping_notify_event_t *>(ev));
    // The reply still on its way describes the old layout, so it is dropped along with the index.
    // From here on keycodesFor asks symbols_, which has just been told of the change.
    if (std::exchange(keymapPending_, false))
      xcb_discard_reply(connection_, keymapRequest_);
    keymapIndexed_ = false;
    keycodes_.clear();
    return false;
  }
  if (type != XCB_KEY_PRESS)
    return false;
  auto *kp = reinterpret_cast<xcb_key_press_event_t *>(ev);
  // Num Lock is removed so that the state compares with the stored modifiers: Control with Num
  // Lock on Mod2 is 0x14, which becomes 0x04.
  const quint16 state = kp->state & kRelevantMask & ~numLockMask_;
  const bool capsOn = kp->state & XCB_MOD_MASK_LOCK;
  for (const Grab &g : grabs_) {
    if (g.keycode != kp->detail || g.mods != state || (g.withCapsLock && !capsOn))
      continue;
    // Copied because the queued call runs later, when the record may be gone from grabs_.
    const quint32 id = g.id;
    // Deliver after the native event has been handled, like any other event.
    QMetaObject::invokeMethod(
        this, [this, id] { emit activated(id); }, Qt::QueuedConnection);
    // True ends the handling of this event, so Qt does not also treat the press as ordinary input.
    return true;
  }
  return false;
}

// The plain version for implementations that cannot batch: one request after another, each waiting
// for its own answer.
std::vector<HotkeyResult>
GlobalHotkeys::registerHotkeys(const std::vector<HotkeyRequest> &requests) {
  std::vector<HotkeyResult> results;
  results.reserve(requests.size());
  for (const HotkeyRequest &r : requests)
    results.push_back(registerHotkey(r.id, r.key, r.modifiers));
  return results;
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
    // Running on xcb is not enough: without a usable connection the object is dropped and the
    // fallback below is returned, so the caller gets a non-null object either way.
    if (x->isAvailable())
      return x;
  }
  return std::make_unique<UnavailableGlobalHotkeys>(parent);
}

} // namespace platform
