/*
 * Moves hotkey records between their structs and the variant maps kept in the settings, supplies
 * the factory set, and translates keys and modifiers into other forms. Writing goes from
 * HotKeyDictionary::toVariant() through one map per record; reading takes the same path back
 * through fromVariant(). The two directions share their map keys, so a field added to one must be
 * added to the other or it is lost on the next save.
 */
#include "appcore/hotkeys/HotKeyObject.h"

#include "platform/Settings.h"

#include <algorithm>

using platform::UserDefaults;

HotKeyObject HotKeyObject::initWithDictionary(const QVariantMap &d) {
  return fromVariant(d);
}

HotKeyObject HotKeyObject::initWithTitle(const QString &title) {
  HotKeyObject h;
  h.title = title;
  // "-1" is not a text in hotKeyTable(), so this record has a title but names no key.
  h.shortcutKey = "-1";
  return h;
}

QVariantMap HotKeyObject::toVariant() const {
  return {{"title", title},
          {"shortcutKey", shortcutKey},
          {"shortcutModifier", shortcutModifier},
          {"position", position},
          {"width", width},
          {"height", height}};
}

HotKeyObject HotKeyObject::fromVariant(const QVariant &v) {
  // A value that is not a map gives an empty one, and missing entries become empty strings or
  // modifier 0; reading does not fail.
  const QVariantMap m = v.toMap();
  HotKeyObject h;
  h.title = m.value("title").toString();
  h.shortcutKey = m.value("shortcutKey").toString();
  h.shortcutModifier = m.value("shortcutModifier").toLongLong();
  h.position = m.value("position").toString();
  h.width = m.value("width").toString();
  h.height = m.value("height").toString();
  return h;
}

namespace {

QVariantList listToVariant(const QList<HotKeyObject> &list) {
  QVariantList out;
  for (const auto &h : list)
    out.append(h.toVariant());
  return out;
}

QList<HotKeyObject> listFromVariant(const QVariant &v) {
  QList<HotKeyObject> out;
  // A missing or non-list value yields an empty list. An item that is not a map is still added, as
  // a record with empty fields, so positions in the list are kept.
  for (const QVariant &item : v.toList())
    out.append(HotKeyObject::fromVariant(item));
  return out;
}

// Width, height and position are left empty except for the region records.
HotKeyObject record(const char *title, const char *key, qint64 mod, const char *w = "",
                    const char *h = "", const char *pos = "") {
  return HotKeyObject{title, key, mod, w, h, pos};
}

} // namespace

QVariantMap HotKeyDictionary::toVariant() const {
  return {{HotKeyStore::kCaptureKeys, listToVariant(captureKeys)},
          {HotKeyStore::kVideoCaptureKeys, listToVariant(videoCaptureKeys)},
          {HotKeyStore::kCaptureRegionKeys, listToVariant(captureRegionKeys)}};
}

HotKeyDictionary HotKeyDictionary::fromVariant(const QVariantMap &map) {
  HotKeyDictionary d;
  d.captureKeys = listFromVariant(map.value(HotKeyStore::kCaptureKeys));
  d.videoCaptureKeys = listFromVariant(map.value(HotKeyStore::kVideoCaptureKeys));
  d.captureRegionKeys = listFromVariant(map.value(HotKeyStore::kCaptureRegionKeys));
  return d;
}

HotKeyDictionary HotKeyDictionary::factoryDefaults() {
  using namespace HotKeyModifierMask;
  // The modifiers keep equal letters apart: R with Command and Shift captures a region, while R
  // with Control and Shift starts recording.
  const qint64 cmdShift = Command | Shift, ctrlShift = Control | Shift, cmdOpt = Command | Option;
  HotKeyDictionary d;
  d.captureKeys = {
      record("Capture Region", "R", cmdShift), record("Capture Full Screen", "L", cmdShift),
      record("Capture Video", "V", cmdShift), record("Capture Image From Webcam", "I", cmdShift),
      record("Capture Video From Webcam", "W", cmdShift)};
  d.videoCaptureKeys = {record("Start Recording", "R", ctrlShift),
                        record("Pause Recording", "P", ctrlShift),
                        record("Stop Recording", "D", ctrlShift)};
  d.captureRegionKeys = {record("1024 x 768", "1", cmdOpt, "1024", "768", "Center"),
                         record("1280 x 1024", "2", cmdOpt, "1280", "1024", "Center"),
                         record("1680 x 1050", "3", cmdOpt, "1680", "1050", "Center"),
                         record("1920 x 1080", "4", cmdOpt, "1920", "1080", "Center")};
  return d;
}

// The order fixes each record's index. For the factory set, the capture keys take 0 to 4, the
// video keys 5 to 7 and the regions 8 to 11.
QList<HotKeyObject> HotKeyDictionary::allInOrder() const {
  return captureKeys + videoCaptureKeys + captureRegionKeys;
}

namespace HotKeyStore {

bool hasStored() {
  return settings::hotKeysStored.isStored();
}

HotKeyDictionary readStored() {
  return HotKeyDictionary::fromVariant(settings::hotKeysStored.get());
}

void write(const HotKeyDictionary &dict) {
  settings::hotKeysStored.set(dict.toVariant());
  // Flushed at once rather than left to a later save.
  UserDefaults::standard().synchronize();
}

// Replaces the stored defaults along with the current keys; write() leaves the defaults alone.
void writeWithDefault(const HotKeyDictionary &dict) {
  settings::hotKeysStored.set(dict.toVariant());
  settings::defaultHotKeysStored.set(dict.toVariant());
  UserDefaults::standard().synchronize();
}

bool disabled() {
  return settings::disableHotKeys.get();
}

// Orders by width as a number, since as text "1024" would come before "800". Equal widths keep
// their order, and a width that is not a number counts as 0 and goes first.
void sortRegions(QList<HotKeyObject> &regions) {
  std::stable_sort(regions.begin(), regions.end(),
                   [](const HotKeyObject &a, const HotKeyObject &b) {
                     return a.width.toInt() < b.width.toInt();
                   });
}

} // namespace HotKeyStore

// The codes are neither alphabetical nor without gaps. Code 0 is a real key, "A", and
// QMap::value() also gives 0 for an unknown text, so a lookup must check that the text is present.
const QMap<QString, int> &hotKeyTable() {
  static const QMap<QString, int> table{
      {"A", 0},  {"S", 1},  {"D", 2},  {"F", 3},  {"H", 4},  {"G", 5},  {"Z", 6},  {"X", 7},
      {"C", 8},  {"V", 9},  {"B", 11}, {"Q", 12}, {"W", 13}, {"E", 14}, {"R", 15}, {"Y", 16},
      {"T", 17}, {"1", 18}, {"2", 19}, {"3", 20}, {"4", 21}, {"6", 22}, {"5", 23}, {"9", 25},
      {"7", 26}, {"8", 28}, {"0", 29}, {"O", 31}, {"U", 32}, {"I", 34}, {"P", 35}, {"L", 37},
      {"J", 38}, {"K", 40}, {"N", 45}, {"M", 46}};
  return table;
}

// Searches the table backwards, by value. The codes are unique, so at most one key fits; a code
// without an entry, such as 10, gives a null string.
QString keyTextForCode(int code) {
  const auto &t = hotKeyTable();
  for (auto it = t.begin(); it != t.end(); ++it)
    if (it.value() == code)
      return it.key();
  return {};
}

// Translates bit by bit and drops bits it does not know. Command with Shift gives 0x100 | 0x200 =
// 0x300.
quint32 carbonModifierFlagsFromCocoaModifiers(qint64 mask) {
  using namespace HotKeyModifierMask;
  quint32 out = 0;
  if (mask & Command)
    out |= 0x100;
  if (mask & Shift)
    out |= 0x200;
  if (mask & CapsLock)
    out |= 0x400;
  if (mask & Option)
    out |= 0x800;
  if (mask & Control)
    out |= 0x1000;
  return out;
}

// Caps Lock is left out because Qt::KeyboardModifiers has no flag for it; a mask holding only that
// bit gives no modifiers.
Qt::KeyboardModifiers qtModifiersFromCocoaModifiers(qint64 mask) {
  using namespace HotKeyModifierMask;
  Qt::KeyboardModifiers out;
  // Command becomes Meta and Control stays Control, so two hotkeys that differ only in these
  // remain distinct.
  if (mask & Command)
    out |= Qt::MetaModifier;
  if (mask & Shift)
    out |= Qt::ShiftModifier;
  if (mask & Option)
    out |= Qt::AltModifier;
  if (mask & Control)
    out |= Qt::ControlModifier;
  return out;
}
