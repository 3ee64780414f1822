#pragma once

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

// One hotkey: a capture command's title (or a fixed region's size text), the
// key as one upper-case letter or digit ("" for none, "-1" in header rows)
// and the modifier mask (Command 0x100000, Shift 0x20000, Option 0x80000,
// Control 0x40000). Fixed regions also carry width, height and position.
struct HotKeyObject {
  QString title;
  QString shortcutKey;
  qint64 shortcutModifier = 0;
  QString width;
  QString height;
  QString position;

  static HotKeyObject initWithDictionary(const QVariantMap &d);
  static HotKeyObject initWithTitle(const QString &title); // header record

  // The archived form: the six fields under their own names.
  QVariantMap toVariant() const;
  static HotKeyObject fromVariant(const QVariant &v);

  bool operator==(const HotKeyObject &) const = default;
};

namespace HotKeyModifierMask {
constexpr qint64 CapsLock = 0x10000;
constexpr qint64 Shift = 0x20000;
constexpr qint64 Control = 0x40000;
constexpr qint64 Option = 0x80000;
constexpr qint64 Command = 0x100000;
} // namespace HotKeyModifierMask

// The hotkey dictionary: three groups, stored together.
struct HotKeyDictionary {
  QList<HotKeyObject> captureKeys;       // "k_CAPTURE_KEYS", five records
  QList<HotKeyObject> videoCaptureKeys;  // "k_VIDEO_CAPTURE_KEYS", three records
  QList<HotKeyObject> captureRegionKeys; // "k_CAPTURE_REGION_KEYS", sorted by width

  QVariantMap toVariant() const;
  static HotKeyDictionary fromVariant(const QVariantMap &map);
  static HotKeyDictionary factoryDefaults();
  // The three groups in registration order.
  QList<HotKeyObject> allInOrder() const;
  bool operator==(const HotKeyDictionary &) const = default;
};

// The stored hotkeys in the user's preferences.
namespace HotKeyStore {
inline constexpr char kCaptureKeys[] = "k_CAPTURE_KEYS";
inline constexpr char kVideoCaptureKeys[] = "k_VIDEO_CAPTURE_KEYS";
inline constexpr char kCaptureRegionKeys[] = "k_CAPTURE_REGION_KEYS";

bool hasStored();
HotKeyDictionary readStored();                       // empty groups when nothing is stored
void write(const HotKeyDictionary &dict);            // "k_HOT_KEYS_STORED" only
void writeWithDefault(const HotKeyDictionary &dict); // both keys
bool disabled();

// Sorts regions by the integer value of their width, keeping the order of
// equal widths.
void sortRegions(QList<HotKeyObject> &regions);
} // namespace HotKeyStore

// The 36-entry key table: key text ("A".."Z", "0".."9") to the US-ANSI
// virtual key code the records were designed around.
const QMap<QString, int> &hotKeyTable();
// Key code back to its key text; empty when the code is not in the table.
QString keyTextForCode(int code);
// Cocoa modifier mask to the global-hotkey modifier bits (Command 0x100,
// Shift 0x200, Caps Lock 0x400, Option 0x800, Control 0x1000).
quint32 carbonModifierFlagsFromCocoaModifiers(qint64 mask);
// Cocoa modifier mask to Qt's modifiers on this desktop: Command is the
// Super key (Qt's Meta), Option is Alt.
Qt::KeyboardModifiers qtModifiersFromCocoaModifiers(qint64 mask);
Q_DECLARE_METATYPE(HotKeyObject)
