#pragma once

#include "appcore/hotkeys/HotKeyObject.h"

#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;
class ShortcutRecorder;

// The region editor: adds, changes and removes the fixed-size capture
// regions and their hotkeys. Every save re-reads the stored hotkeys and
// changes only the region being edited, so hotkeys changed meanwhile in
// Preferences (or regions changed elsewhere) are kept.
class CustomizeFixedRegionWndowController : public QWidget {
  Q_OBJECT
public:
  explicit CustomizeFixedRegionWndowController(QWidget *parent = nullptr);

  // The one region editor, made on first use, wired to the application
  // object (which rebuilds the menu and the hotkeys after each save).
  static CustomizeFixedRegionWndowController *shared();
  void showEditor(); // front, key, and the list refilled

  void reloadRegionComboboxItems();
  void selectRegionAction(int index);
  void btnOkAction();
  void btnCancelAction();
  void btnRemoveRegionAction();
  void removeSelectedRegion();
  void showAlertWithMsg(const QString &message);

  const QList<HotKeyObject> &arrayCaptureRegions() const { return arrayCaptureRegions_; }
  int selectedRegionIndex() const { return selectedRegionIndex_; }

  // How the removal question is asked; the answer comes back through the
  // callback. The default is a non-blocking message box.
  void setConfirmRemoval(std::function<void(const QString &, std::function<void(bool)>)> ask) {
    confirmRemoval_ = std::move(ask);
  }
  QString lastAlertMessage() const { return lastAlert_; }

  QComboBox *popupSelectRegion() const { return popupSelectRegion_; }
  QLineEdit *txtRegionWidth() const { return txtRegionWidth_; }
  QLineEdit *txtRegionHeight() const { return txtRegionHeight_; }
  QComboBox *popupPosition() const { return popupPosition_; }
  QPushButton *btnRemoveRegion() const { return btnRemoveRegion_; }
  ShortcutRecorder *shortcutRecorder() const { return shortcutRecorder_; }

signals:
  void customRegionsDataUpdated();

private:
  void saveWithChange(const std::function<void(QList<HotKeyObject> &)> &change);
  QString conflictFor(quint64 flags, qint64 keyCode) const;

  QComboBox *popupSelectRegion_;
  QLineEdit *txtRegionWidth_;
  QLineEdit *txtRegionHeight_;
  QComboBox *popupPosition_;
  QPushButton *btnRemoveRegion_;
  ShortcutRecorder *shortcutRecorder_;
  HotKeyDictionary dictAllHotKeys_;
  QList<HotKeyObject> arrayCaptureRegions_;
  int selectedRegionIndex_ = 0;
  std::function<void(const QString &, std::function<void(bool)>)> confirmRemoval_;
  QString lastAlert_;
};
