#pragma once

#include "platform/hotkeys/GlobalHotkeys.h"

#include <QAbstractNativeEventFilter>

#include <utility>
#include <vector>

struct xcb_connection_t;
struct xcb_get_modifier_mapping_reply_t;
struct _XCBKeySymbols;

namespace platform {

// Global hotkeys on X11: each combination is grabbed on the root window
// (once for every Num Lock / Caps Lock state, so the locks do not get in the
// way) and key presses are picked out of Qt's native event stream.
class XcbGlobalHotkeys : public GlobalHotkeys, public QAbstractNativeEventFilter {
  Q_OBJECT
public:
  explicit XcbGlobalHotkeys(QObject *parent = nullptr);
  ~XcbGlobalHotkeys() override;

  HotkeyResult registerHotkey(quint32 id, const QString &key, quint32 modifiers) override;
  std::vector<HotkeyResult> registerHotkeys(const std::vector<HotkeyRequest> &requests) override;
  void unregisterHotkey(quint32 id) override;
  bool isAvailable() const override { return connection_ != nullptr; }
  QString unavailableReason() const override;

  bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
  struct Grab {
    quint32 id;
    quint8 keycode;
    quint16 mods; // X modifier mask without the lock bits
    bool withCapsLock;
  };
  quint16 xModifiers(quint32 modifiers) const;
  quint16 maskForKeysym(quint32 keysym, const xcb_get_modifier_mapping_reply_t *reply);
  void readModifierMapping();
  // The keys that produce `keysym`, in the order xcb_key_symbols_get_keycode()
  // gives them (which reads the whole keyboard map at each call).
  std::vector<quint8> keycodesFor(quint32 keysym);
  void indexKeymap();
  void ungrab(const Grab &g);
  std::vector<quint16> lockVariants(bool withCapsLock) const;

  xcb_connection_t *connection_ = nullptr;
  quint32 root_ = 0;
  _XCBKeySymbols *symbols_ = nullptr;
  // The keyboard map read once for all look-ups: asked for beside the key
  // symbols (its width is all that is taken from it), indexed at the first
  // look-up, and no longer used once the map changes.
  unsigned int keymapRequest_ = 0;
  bool keymapPending_ = false;
  bool keymapIndexed_ = false;
  // (key sym, key code) in the order of that walk, sorted by key sym only:
  // one block for the whole map instead of a list per key sym.
  std::vector<std::pair<quint32, quint8>> keycodes_;
  quint16 numLockMask_ = 0;
  quint16 superMask_ = 0;
  quint16 altMask_ = 0;
  std::vector<Grab> grabs_;
};

} // namespace platform
