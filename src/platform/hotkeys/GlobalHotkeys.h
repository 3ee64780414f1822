#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

namespace platform {

// Modifier bits of a global hotkey. The values are those of the classic
// hotkey API the stored records were designed for, so a converted record
// passes straight through. On X11: Command is Super, Option is Alt.
namespace HotkeyModifier {
enum : quint32 {
  Command = 0x100,
  Shift = 0x200,
  CapsLock = 0x400,
  Option = 0x800,
  Control = 0x1000,
};
} // namespace HotkeyModifier

enum class HotkeyResult {
  Registered,  // the combination is ours until unregistered
  UnknownKey,  // the key text names no key of the current layout
  Taken,       // another program holds the combination (X11 BadAccess)
  Unavailable, // the session offers no global hotkeys (e.g. Wayland)
};

// One hotkey to register: see GlobalHotkeys::registerHotkey.
struct HotkeyRequest {
  quint32 id = 0;
  QString key;
  quint32 modifiers = 0;
};

// System-wide hotkeys. Each registration carries an identifier that comes
// back with activated() when the combination is pressed anywhere.
class GlobalHotkeys : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;
  ~GlobalHotkeys() override = default;

  // key: one upper-case letter or digit as the user sees it ("R", "1");
  // it is matched through the current keyboard layout's key symbols.
  virtual HotkeyResult registerHotkey(quint32 id, const QString &key, quint32 modifiers) = 0;
  // Registers several, answering in the order asked. The display server is
  // asked once for all of them where it can be (each registration needs
  // its answer, and waiting for each in turn held the launch up).
  virtual std::vector<HotkeyResult> registerHotkeys(const std::vector<HotkeyRequest> &requests);
  virtual void unregisterHotkey(quint32 id) = 0;
  // Whether this session can grab keys at all, and if not, why not.
  virtual bool isAvailable() const = 0;
  virtual QString unavailableReason() const { return {}; }

signals:
  void activated(quint32 id);
};

// The implementation for the running session: X11 (also XWayland) when Qt
// runs on xcb, otherwise one that registers nothing and says why.
std::unique_ptr<GlobalHotkeys> createGlobalHotkeys(QObject *parent = nullptr);

} // namespace platform
