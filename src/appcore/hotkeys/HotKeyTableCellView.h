#pragma once

#include "appcore/hotkeys/HotKeyObject.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class ShortcutRecorder;

// One row of the Preferences hotkey table: "Title:", a recorder bound to the
// row's record and a clear button. Every change is written into the record
// and reported with hotkeyUpdated_atIndex.
class HotKeyTableCellView : public QWidget {
  Q_OBJECT
public:
  explicit HotKeyTableCellView(QWidget *parent = nullptr);

  void setupUIForHotkey_index_disableControls(const HotKeyObject &record, qint64 index,
                                              bool disable);
  void hotkeyUpdated();
  void clearShortcutAction();

  // Finds the title of another hotkey that already has the combination, or
  // returns an empty text. The default looks through the stored hotkeys.
  void setConflictFinder(std::function<QString(const HotKeyObject &candidate)> finder) {
    conflictFinder_ = std::move(finder);
  }

  const HotKeyObject &hotKeyObject() const { return record_; }
  qint64 index() const { return index_; }
  ShortcutRecorder *shortcutRecorder() const { return recorder_; }
  QPushButton *btnClearShortcut() const { return clearButton_; }
  QLabel *lblTitle() const { return title_; }

signals:
  void hotkeyUpdated_atIndex(const HotKeyObject &record, qint64 index);

private:
  QString conflictFor(quint64 flags, qint64 keyCode) const;

  QPushButton *clearButton_;
  qint64 index_ = 0;
  HotKeyObject record_;
  QLabel *title_;
  ShortcutRecorder *recorder_;
  std::function<QString(const HotKeyObject &)> conflictFinder_;
};

// The header row of a hotkey group, with an information button.
class HotKeyHeaderTableCellView : public QWidget {
  Q_OBJECT
public:
  explicit HotKeyHeaderTableCellView(const QString &title, QWidget *parent = nullptr);
  void infoButtonAction();

  QLabel *lblTitle() const { return title_; }
  QPushButton *infoButton() const { return info_; }
  static QString helpText() {
    return QStringLiteral("To set a new key combination click in the box, then press a key");
  }

private:
  QLabel *title_;
  QPushButton *info_;
};

// The title of a stored hotkey (other than `self`, matched by title) that
// already uses the candidate's combination; empty when none does.
QString findHotKeyConflict(const HotKeyDictionary &dict, const HotKeyObject &candidate,
                           const QString &selfTitle);
