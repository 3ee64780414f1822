/*
 * Lets the user edit one capture region at a time and writes the result back to the stored
 * hotkeys. Choosing an entry in the region popup fills the fields from the list in memory; OK and
 * Remove both go through saveWithChange(), which applies the edit to a fresh copy of the store and
 * then replaces that list. The selected index is shared by the popup, the conflict check and both
 * edits, so the popup must be refilled after the list changes. The update signal goes out after
 * the store is written, since its listener rebuilds from there.
 */
#include "app/regions/CustomizeFixedRegionWndowController.h"

#include "appcore/AppDelegate.h"
#include "appcore/hotkeys/HotKeyTableCellView.h"
#include "appcore/hotkeys/ShortcutRecorder.h"
#include "ui/ErrorAlert.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {
// These titles are saved in the records and compared word for word when the capture frame is
// placed, so a changed spelling here would send the frame to the bottom-left corner.
const QStringList kPositions{"Center", "Bottom Left", "Bottom Right", "Top Left", "Top Right"};
}

CustomizeFixedRegionWndowController::CustomizeFixedRegionWndowController(QWidget *parent)
    : QWidget(parent, Qt::Window), popupSelectRegion_(new QComboBox(this)),
      txtRegionWidth_(new QLineEdit(this)), txtRegionHeight_(new QLineEdit(this)),
      popupPosition_(new QComboBox(this)), btnRemoveRegion_(new QPushButton("Remove", this)),
      shortcutRecorder_(new ShortcutRecorder(this)) {
  setWindowTitle("Customize Region");
  popupPosition_->addItems(kPositions);
  btnRemoveRegion_->setStyleSheet("color: rgb(232, 78, 19); text-align: left;");
  auto *ok = new QPushButton("OK", this);
  auto *cancel = new QPushButton("Cancel", this);
  ok->setDefault(true);

  auto *form = new QFormLayout;
  form->addRow("Region:", popupSelectRegion_);
  form->addRow("Width:", txtRegionWidth_);
  form->addRow("Height:", txtRegionHeight_);
  form->addRow("Position:", popupPosition_);
  form->addRow("Hotkey:", shortcutRecorder_);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(btnRemoveRegion_);
  buttons->addStretch();
  buttons->addWidget(cancel);
  buttons->addWidget(ok);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);

  // Set-up: the recorder, whole numbers of at most 4 digits, the stored list.
  shortcutRecorder_->captureTabKey = false;
  shortcutRecorder_->requiresModifierFlags = true;
  shortcutRecorder_->setSnapBackButtonTint(QColor(52, 120, 249));
  shortcutRecorder_->setClearButtonTint(QColor(232, 78, 19));
  shortcutRecorder_->clear();
  shortcutRecorder_->setConflictChecker(
      [this](quint64 flags, qint64 code) { return conflictFor(flags, code); });
  connect(shortcutRecorder_, &ShortcutRecorder::combinationRefused, this,
          &CustomizeFixedRegionWndowController::showAlertWithMsg);
  // The pattern also accepts an empty field, so the validator only keeps out other characters and
  // a fifth digit; the minimum size is checked in btnOkAction().
  auto *digits = new QRegularExpressionValidator(QRegularExpression("\\d{0,4}"), this);
  txtRegionWidth_->setValidator(digits);
  txtRegionHeight_->setValidator(digits);
  dictAllHotKeys_ = HotKeyStore::readStored();
  arrayCaptureRegions_ = dictAllHotKeys_.captureRegionKeys;

  connect(popupSelectRegion_, qOverload<int>(&QComboBox::activated), this,
          &CustomizeFixedRegionWndowController::selectRegionAction);
  connect(ok, &QPushButton::clicked, this, &CustomizeFixedRegionWndowController::btnOkAction);
  connect(cancel, &QPushButton::clicked, this,
          &CustomizeFixedRegionWndowController::btnCancelAction);
  connect(btnRemoveRegion_, &QPushButton::clicked, this,
          &CustomizeFixedRegionWndowController::btnRemoveRegionAction);
  reloadRegionComboboxItems();
}

CustomizeFixedRegionWndowController *CustomizeFixedRegionWndowController::shared() {
  // The guarded pointer turns null if the editor is destroyed, and the next call then makes
  // another. Connecting inside this branch gives each editor one connection, so a save does not
  // rebuild the menu several times.
  static QPointer<CustomizeFixedRegionWndowController> editor;
  if (!editor) {
    editor = new CustomizeFixedRegionWndowController;
    AppDelegate *app = AppDelegate::getAppDelegate();
    connect(editor, &CustomizeFixedRegionWndowController::customRegionsDataUpdated, app,
            [app] { app->customRegionsDataUpdated(); });
  }
  return editor;
}

void CustomizeFixedRegionWndowController::showEditor() {
  show();
  raise();
  activateWindow();
  // Refilling selects the first entry again, so size text typed earlier and abandoned with Cancel
  // does not reappear.
  reloadRegionComboboxItems();
}

void CustomizeFixedRegionWndowController::reloadRegionComboboxItems() {
  popupSelectRegion_->clear();
  for (const HotKeyObject &r : std::as_const(arrayCaptureRegions_))
    popupSelectRegion_->addItem(r.title);
  popupSelectRegion_->addItem("Add New Region");
  popupSelectRegion_->setCurrentIndex(0);
  // The popup's activated signal is sent only for a choice by the user, not for setCurrentIndex(),
  // so the fields have to be filled by this direct call.
  selectRegionAction(0);
}

void CustomizeFixedRegionWndowController::selectRegionAction(int index) {
  selectedRegionIndex_ = index;
  // The extra entry comes after the regions, so its index equals the list size: with three regions
  // it is 3, and with none it is 0.
  if (index >= int(arrayCaptureRegions_.size())) { // "Add New Region"
    txtRegionWidth_->clear();
    txtRegionHeight_->clear();
    btnRemoveRegion_->hide();
    shortcutRecorder_->clear();
    shortcutRecorder_->makeDefaultSelected();
    return;
  }
  const HotKeyObject &r = arrayCaptureRegions_.at(index);
  txtRegionWidth_->setText(r.width);
  txtRegionHeight_->setText(r.height);
  const int pos = popupPosition_->findText(r.position);
  if (pos >= 0)
    popupPosition_->setCurrentIndex(pos);
  btnRemoveRegion_->show();
  const QString key = r.shortcutKey.toUpper();
  // The table is searched in capitals, so a stored "a" is found as "A". The contains() test
  // matters because value() gives 0 for an absent key, and btnOkAction() accepts 0 as a key code.
  if (!key.isEmpty() && hotKeyTable().contains(key))
    shortcutRecorder_->setKeyCode_andModifierFlags(hotKeyTable().value(key),
                                                   quint64(r.shortcutModifier));
  else
    shortcutRecorder_->clear();
}

// Returns an empty text when the combination is free, otherwise the message to show. The
// candidate's key is spelled by the same function that btnOkAction() saves with, and the store is
// read anew so that hotkeys changed while the editor is open count too.
QString CustomizeFixedRegionWndowController::conflictFor(quint64 flags, qint64 keyCode) const {
  HotKeyObject candidate;
  candidate.shortcutKey = ShortcutRecorder::stringForRawKeyCode(keyCode);
  candidate.shortcutModifier = qint64(flags);
  const QString self = selectedRegionIndex_ < arrayCaptureRegions_.size()
                           ? arrayCaptureRegions_.at(selectedRegionIndex_).title
                           : QString();
  const QString other = findHotKeyConflict(HotKeyStore::readStored(), candidate, self);
  if (other.isEmpty())
    return {};
  return QString("%1 is already used by \u201c%2\u201d. Choose another combination.")
      .arg(ShortcutRecorder::stringFromKeyCode_andModifierFlags(keyCode, flags), other);
}

// The change receives the fresh list, whose order and length may differ from the one on screen, so
// it must find its region by value and not by index. Sorting can move entries as well: until
// reloadRegionComboboxItems() runs, the popup and the selected index still follow the old order.
void CustomizeFixedRegionWndowController::saveWithChange(
    const std::function<void(QList<HotKeyObject> &)> &change) {
  // Start from what is stored now, not from what was read when the editor
  // opened: the other groups, and other regions, may have changed since.
  HotKeyDictionary fresh = HotKeyStore::hasStored() ? HotKeyStore::readStored() : dictAllHotKeys_;
  change(fresh.captureRegionKeys);
  HotKeyStore::sortRegions(fresh.captureRegionKeys);
  HotKeyStore::write(fresh);
  dictAllHotKeys_ = fresh;
  arrayCaptureRegions_ = fresh.captureRegionKeys;
}

void CustomizeFixedRegionWndowController::btnOkAction() {
  const QString w = txtRegionWidth_->text(), h = txtRegionHeight_->text();
  // One side below its minimum is enough to refuse: 319 x 280 fails and 320 x 280 passes. An empty
  // field converts to 0 and is refused here too.
  if (w.toFloat() < 320 || h.toFloat() < 280) {
    showAlertWithMsg("Minimum Width: 320 and height: 280!");
    return;
  }
  const qint64 code = shortcutRecorder_->keyCode();
  const quint64 flags = shortcutRecorder_->modifierFlags();
  // The popup's last entry stands for a new region. With three regions it holds four entries, so
  // index 2 edits a region while index 3 adds one.
  const bool existing = selectedRegionIndex_ < popupSelectRegion_->count() - 1 &&
                        selectedRegionIndex_ < arrayCaptureRegions_.size();
  const std::optional<HotKeyObject> original =
      existing ? std::optional(arrayCaptureRegions_.at(selectedRegionIndex_)) : std::nullopt;
  // Starting from the stored record keeps whatever fields are not set below.
  HotKeyObject record = original.value_or(HotKeyObject{});
  record.title = QString("%1 x %2").arg(w, h);
  record.width = w;
  record.height = h;
  record.position = popupPosition_->currentText();
  // A hotkey needs both a modifier and a key code; with either missing, the empty key and zero
  // modifier are stored, which selectRegionAction() shows as a cleared recorder.
  if (flags != 0 && code >= 0) {
    record.shortcutKey = ShortcutRecorder::stringForRawKeyCode(code);
    record.shortcutModifier = qint64(flags);
  } else {
    record.shortcutKey = "";
    record.shortcutModifier = 0;
  }
  saveWithChange([&](QList<HotKeyObject> &regions) {
    const qsizetype at = original ? regions.indexOf(*original) : -1;
    if (at >= 0)
      regions[at] = record;
    else
      regions.append(record); // new, or removed elsewhere meanwhile
  });
  hide();
  close();
  emit customRegionsDataUpdated();
}

void CustomizeFixedRegionWndowController::btnCancelAction() {
  hide();
  close();
}

void CustomizeFixedRegionWndowController::btnRemoveRegionAction() {
  const QString question = "Are you sure you want to remove this fixed region?";
  // The callback uses the editor, so whoever is installed through setConfirmRemoval() must call it
  // while the editor still exists.
  auto answer = [this](bool yes) {
    if (yes)
      removeSelectedRegion();
  };
  if (confirmRemoval_) {
    confirmRemoval_(question, answer);
    return;
  }
  auto *box = new QMessageBox(QMessageBox::NoIcon, "Korvel", question, QMessageBox::NoButton);
  QPushButton *yes = box->addButton("Yes", QMessageBox::YesRole);
  box->addButton("No", QMessageBox::NoRole);
  box->setDefaultButton(yes);
  box->setAttribute(Qt::WA_DeleteOnClose);
  // With the editor as context object, the connection ends if the editor is destroyed while the
  // box is still open, and the answer is then dropped.
  connect(box, &QMessageBox::buttonClicked, this,
          [answer, yes](QAbstractButton *b) { answer(b == yes); });
  box->show();
}

void CustomizeFixedRegionWndowController::removeSelectedRegion() {
  // The entry for a new region has an index past the list and nothing to remove.
  if (selectedRegionIndex_ < 0 || selectedRegionIndex_ >= arrayCaptureRegions_.size())
    return;
  const HotKeyObject original = arrayCaptureRegions_.at(selectedRegionIndex_);
  saveWithChange([&](QList<HotKeyObject> &regions) {
    const qsizetype at = regions.indexOf(original);
    // A region already gone from the store gives -1 and the list is left alone; the popup is
    // refilled either way.
    if (at >= 0)
      regions.removeAt(at);
  });
  reloadRegionComboboxItems();
  emit customRegionsDataUpdated();
}

void CustomizeFixedRegionWndowController::showAlertWithMsg(const QString &message) {
  // Kept without the line break put before the displayed text, so lastAlertMessage() returns the
  // message as it was given.
  lastAlert_ = message;
  // A sheet on the editor; its end does nothing.
  ui::showErrorAlert(QStringLiteral("\n") + message, {{}, QStringLiteral("Ok")}, this);
}
