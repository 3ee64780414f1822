#pragma once

#include "appcore/hotkeys/HotKeyObject.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

// The flat row list of the hotkey table: the three groups of the hotkey
// store, each after its header record.
namespace HotkeyRows {

inline const QString kCaptureHeader = QStringLiteral("Capture Keys");
inline const QString kVideoHeader = QStringLiteral("Video Capture");
inline const QString kRegionHeader = QStringLiteral("Capture With Region");

bool isHeader(const HotKeyObject &row); // key "-1"
QList<HotKeyObject> flatten(const HotKeyDictionary &dict);
// The groups back from the rows, cut at the header rows; nothing when the
// three headers are not there in their order.
std::optional<HotKeyDictionary> split(const QList<HotKeyObject> &rows);
// A message naming two rows that share a key combination; empty when every
// combination is used once.
QString duplicateMessage(const QList<HotKeyObject> &rows);
// The title of another row than `index` that has the candidate's combination.
QString conflictingTitle(const QList<HotKeyObject> &rows, const HotKeyObject &candidate,
                         qint64 index);

} // namespace HotkeyRows

// The hotkeys tab of Preferences: every global hotkey in one table with
// three section headers, a switch that turns all of them off (stored at
// once), Reset to the factory set, and OK / Cancel for the combinations.
class HotkeyPreferencesView : public QWidget {
  Q_OBJECT
public:
  explicit HotkeyPreferencesView(QWidget *parent = nullptr);

  void setupHotkeyTabUI();
  static bool getHotKeysDisableFlag();
  void loadHotKeysFromLocalStore();
  void resetDefaultHotKeysFromLocalStore();
  // Stores the rows; false (and a message) when they cannot be stored.
  bool saveHotKeysLocally();
  int numberOfRowsInTableView() const { return int(arrayAllHotKeys.size()); }
  void hotkeyUpdated_atIndex(const HotKeyObject &record, qint64 index);
  void resetButtonHotkeysAction();
  void okButtonHotkeysAction();
  void cancelButtonHotKeysAction();
  void checkEnableHotkeysAction();

  HotKeyDictionary dictAllHotKeys;
  QList<HotKeyObject> arrayAllHotKeys;

  QTableWidget *tblHotKeys() const { return table_; }
  QCheckBox *checkEnableHotKeys() const { return enable_; }
  QPushButton *btnResetHotkeys() const { return reset_; }
  QPushButton *okButton() const { return ok_; }
  QPushButton *cancelButton() const { return cancel_; }
  QLabel *lblDisableHotKeys() const { return disabledNote_; }
  QWidget *rowView(int row) const;

Q_SIGNALS:
  // OK (after a successful save) or Cancel: the window should close.
  void closeRequested();

private:
  void reloadTable();
  void showRows(const HotKeyDictionary &dict);
  void applyEnableState();

  QCheckBox *enable_;
  QLabel *disabledNote_;
  QTableWidget *table_;
  QPushButton *reset_;
  QPushButton *ok_;
  QPushButton *cancel_;
};
