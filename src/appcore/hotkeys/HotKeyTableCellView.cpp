/*
 * Turns a stored hotkey record into an editable row and reports edits back to the owner. The setup
 * call loads the record, and the recorder then signals that a combination was set, brought back or
 * cleared. Those signals and the Clear button all end in hotkeyUpdated, which copies the
 * recorder's state into the record and emits it with the row index. Before a new combination is
 * accepted, the recorder asks conflictFor, which searches the other hotkeys and returns the text
 * of the refusal.
 */
#include "appcore/hotkeys/HotKeyTableCellView.h"

#include "appcore/AppDelegate.h"
#include "appcore/hotkeys/ShortcutRecorder.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolTip>

QString findHotKeyConflict(const HotKeyDictionary &dict, const HotKeyObject &candidate,
                           const QString &selfTitle) {
  // An unset hotkey clashes with nothing. Without this test, two records that both have an empty
  // key and mask 0 would count as duplicates.
  if (candidate.shortcutKey.isEmpty() || candidate.shortcutModifier == 0)
    return {};
  for (const HotKeyObject &h : dict.allInOrder()) {
    // Records are told apart by title alone, so recording a row's own combination again is
    // accepted.
    if (h.title == selfTitle)
      continue;
    if (h.shortcutKey.compare(candidate.shortcutKey, Qt::CaseInsensitive) == 0 &&
        h.shortcutModifier == candidate.shortcutModifier)
      return h.title;
  }
  return {};
}

HotKeyTableCellView::HotKeyTableCellView(QWidget *parent)
    : QWidget(parent), clearButton_(new QPushButton("Clear", this)), title_(new QLabel(this)),
      recorder_(new ShortcutRecorder(this)) {
  auto *layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 2, 4, 2);
  layout->addWidget(title_, 1);
  layout->addWidget(recorder_);
  layout->addWidget(clearButton_);
  connect(clearButton_, &QPushButton::clicked, this, &HotKeyTableCellView::clearShortcutAction);
  // The recorder emits this signal before it resets its own fields, so clear() has to run first.
  // Otherwise hotkeyUpdated would read the old key and flags back into the record.
  connect(recorder_, &ShortcutRecorder::shortcutRecorder_didClearFlags_andKeyCode, this, [this] {
    recorder_->clear();
    hotkeyUpdated();
  });
  // Also arrives when a cancelled recording brings the old combination back, so the owner can
  // receive an update with an unchanged record.
  connect(recorder_, &ShortcutRecorder::shortcutRecorder_setFlags_andKeyCode, this, [this] {
    recorder_->clearFocus();
    hotkeyUpdated();
  });
  connect(recorder_, &ShortcutRecorder::combinationRefused, this, [](const QString &reason) {
    AppDelegate::getAppDelegate()->ShowAlertWindowController(reason);
  });
  recorder_->setConflictChecker(
      [this](quint64 flags, qint64 code) { return conflictFor(flags, code); });
}

QString HotKeyTableCellView::conflictFor(quint64 flags, qint64 keyCode) const {
  // Works on a copy, so a refused combination leaves the row's record as it was.
  HotKeyObject candidate = record_;
  candidate.shortcutKey = ShortcutRecorder::stringForRawKeyCode(keyCode);
  candidate.shortcutModifier = qint64(flags);
  const QString other =
      conflictFinder_ ? conflictFinder_(candidate)
                      : findHotKeyConflict(HotKeyStore::readStored(), candidate, record_.title);
  if (other.isEmpty())
    return {};
  return QString("%1 is already used by \u201c%2\u201d. Choose another combination.")
      .arg(ShortcutRecorder::stringFromKeyCode_andModifierFlags(keyCode, flags), other);
}

void HotKeyTableCellView::setupUIForHotkey_index_disableControls(const HotKeyObject &record,
                                                                 qint64 index, bool disable) {
  record_ = record;
  index_ = index;
  title_->setText(QString("%1:").arg(record.title));
  recorder_->captureTabKey = false;
  recorder_->requiresModifierFlags = true;
  recorder_->setSnapBackButtonTint(QColor(52, 120, 249));
  recorder_->setClearButtonTint(QColor(232, 78, 19));
  const QString key = record.shortcutKey.toUpper();
  const auto &table = hotKeyTable();
  // The record holds key text while the recorder works with key codes: "S" becomes 1 through the
  // table. An empty key, or one missing from the table, shows as no combination.
  if (!key.isEmpty() && table.contains(key))
    recorder_->setKeyCode_andModifierFlags(table.value(key), quint64(record.shortcutModifier));
  else
    recorder_->clear();
  clearButton_->setEnabled(!disable);
  title_->setEnabled(!disable); // greyed like a disabled control's text
}

void HotKeyTableCellView::hotkeyUpdated() {
  const qint64 k = recorder_->keyCode();
  const quint64 f = recorder_->modifierFlags();
  // Key code 0 is the letter A and -1 means no key, hence the test for zero or more.
  if (f != 0 && k >= 0) {
    record_.shortcutKey = ShortcutRecorder::stringForRawKeyCode(k);
    record_.shortcutModifier = qint64(f);
  } else {
    record_.shortcutKey = "";
    record_.shortcutModifier = 0;
  }
  emit hotkeyUpdated_atIndex(record_, index_);
}

void HotKeyTableCellView::clearShortcutAction() {
  // clear() emits nothing, so the change has to be reported by hand.
  recorder_->clear();
  hotkeyUpdated();
}

HotKeyHeaderTableCellView::HotKeyHeaderTableCellView(const QString &title, QWidget *parent)
    : QWidget(parent), title_(new QLabel(title, this)), info_(new QPushButton("i", this)) {
  auto *layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 2, 4, 2);
  QFont f = title_->font();
  f.setBold(true);
  title_->setFont(f);
  info_->setFixedSize(20, 20);
  layout->addWidget(title_, 1);
  layout->addWidget(info_);
  connect(info_, &QPushButton::clicked, this, &HotKeyHeaderTableCellView::infoButtonAction);
}

void HotKeyHeaderTableCellView::infoButtonAction() {
  QToolTip::showText(QCursor::pos() + QPoint(180, 0), helpText(), info_);
}
