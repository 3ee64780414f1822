/*
 * Shows the hotkeys as one flat table and writes the edited combinations back to the store. A
 * dictionary is flattened into arrayAllHotKeys with a marker record before each group, and
 * reloadTable builds one cell widget per record. The cells report changes by row index, so the
 * list holds the unsaved edits. OK checks the list for duplicates, cuts it back into groups,
 * stores it and then announces the change. The enable switch takes a separate path: it is stored
 * on click, and Cancel does not undo it.
 */
#include "preferences/HotkeyPreferences.h"

#include "appcore/hotkeys/HotKeyTableCellView.h"
#include "appcore/hotkeys/ShortcutRecorder.h"
#include "platform/Presenters.h"
#include "platform/Settings.h"
#include "preferences/PreferenceHooks.h"
#include "preferences/PreferenceStrings.h"
#include "ui/BrandColors.h"
#include "ui/ErrorAlert.h"
#include "ui/FixedGround.h"
#include "ui/FontManager.h"
#include "ui/FontName.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace HotkeyRows {

namespace {

// A row without a key or without modifiers matches nothing, so several unassigned rows are not
// duplicates. Testing only a for this is enough, since b must then equal it. Key case is ignored:
// "a" and "A" with equal modifiers are the same combination.
bool sameCombination(const HotKeyObject &a, const HotKeyObject &b) {
  return !a.shortcutKey.isEmpty() && a.shortcutModifier != 0 &&
         a.shortcutKey.compare(b.shortcutKey, Qt::CaseInsensitive) == 0 &&
         a.shortcutModifier == b.shortcutModifier;
}

// The key table is searched in upper case; a key it does not hold is shown as stored, without its
// modifiers.
QString comboText(const HotKeyObject &h) {
  const auto &table = hotKeyTable();
  const QString key = h.shortcutKey.toUpper();
  if (table.contains(key))
    return ShortcutRecorder::stringFromKeyCode_andModifierFlags(table.value(key),
                                                                quint64(h.shortcutModifier));
  return h.shortcutKey;
}

} // namespace

bool isHeader(const HotKeyObject &row) {
  return row.shortcutKey == QLatin1String("-1");
}

// The group order must stay the one split checks. With 3 capture, 1 video and 2 region keys the
// headers land in rows 0, 4 and 6 of 9.
QList<HotKeyObject> flatten(const HotKeyDictionary &dict) {
  QList<HotKeyObject> rows;
  rows << HotKeyObject::initWithTitle(kCaptureHeader) << dict.captureKeys;
  rows << HotKeyObject::initWithTitle(kVideoHeader) << dict.videoCaptureKeys;
  rows << HotKeyObject::initWithTitle(kRegionHeader) << dict.captureRegionKeys;
  return rows;
}

std::optional<HotKeyDictionary> split(const QList<HotKeyObject> &rows) {
  QList<qsizetype> headers;
  for (qsizetype i = 0; i < rows.size(); ++i)
    if (isHeader(rows[i]))
      headers << i;
  // The count is tested first, so the three indexes below exist; an empty list stops here. A first
  // header away from row 0 is refused because the rows before it would belong to no group.
  if (headers.size() != 3 || headers[0] != 0 || rows[headers[0]].title != kCaptureHeader ||
      rows[headers[1]].title != kVideoHeader || rows[headers[2]].title != kRegionHeader)
    return std::nullopt;
  HotKeyDictionary d;
  // Each group runs from behind its header up to the next one: headers at 0, 4 and 6 give 3 rows
  // from row 1, 1 row from row 5 and the rest from row 7.
  d.captureKeys = rows.mid(headers[0] + 1, headers[1] - headers[0] - 1);
  d.videoCaptureKeys = rows.mid(headers[1] + 1, headers[2] - headers[1] - 1);
  d.captureRegionKeys = rows.mid(headers[2] + 1);
  return d;
}

QString duplicateMessage(const QList<HotKeyObject> &rows) {
  for (qsizetype i = 0; i < rows.size(); ++i) {
    if (isHeader(rows[i]))
      continue;
    // Starting behind i compares each pair once and never a row with itself. When three rows share
    // a combination, the message names the first two.
    for (qsizetype j = i + 1; j < rows.size(); ++j)
      if (!isHeader(rows[j]) && sameCombination(rows[i], rows[j]))
        return QStringLiteral("\u201c%1\u201d and \u201c%2\u201d both use %3. Choose another "
                              "combination for one of them.")
            .arg(rows[i].title, rows[j].title, comboText(rows[i]));
  }
  return {};
}

QString conflictingTitle(const QList<HotKeyObject> &rows, const HotKeyObject &candidate,
                         qint64 index) {
  // The edited row is skipped, or keeping its present combination would count as a conflict with
  // itself.
  for (qsizetype i = 0; i < rows.size(); ++i)
    if (i != index && !isHeader(rows[i]) && sameCombination(candidate, rows[i]))
      return rows[i].title;
  return {};
}

} // namespace HotkeyRows

namespace {

// A stored set of defaults wins over the factory set; an empty map counts as none stored.
HotKeyDictionary storedDefaults() {
  const QVariantMap stored = settings::defaultHotKeysStored.get();
  return stored.isEmpty() ? HotKeyDictionary::factoryDefaults()
                          : HotKeyDictionary::fromVariant(stored);
}

void alertOn(QWidget *parent, const QString &message) {
  ui::showErrorAlert(message, parent);
}

// A header row: white title and information icon on the theme orange.
void styleHeader(HotKeyHeaderTableCellView *header) {
  // A style sheet background on a custom widget is painted only with this attribute. The selector
  // below matches through the object name that reloadTable sets before calling here.
  header->setAttribute(Qt::WA_StyledBackground);
  header->setStyleSheet(QStringLiteral("#sectionCell { background: %1; } QLabel { color: white; }")
                            .arg(BrandColors::orange().name()));
  QPushButton *info = header->infoButton();
  const QImage icon = FontManager::icon(FontName::imageInfo(), Qt::white, QSizeF(25, 25));
  // Without an icon image the button keeps the text it already has.
  if (!icon.isNull()) {
    info->setText(QString());
    info->setIcon(QIcon(QPixmap::fromImage(icon)));
    info->setIconSize(QSize(18, 18));
  }
  info->setFlat(true);
  info->setFixedSize(25, 25);
  info->setStyleSheet(QStringLiteral("QPushButton { border: none; color: white; }"));
  info->setToolTip(HotKeyHeaderTableCellView::helpText());
}

} // namespace

HotkeyPreferencesView::HotkeyPreferencesView(QWidget *parent)
    : QWidget(parent), enable_(new QCheckBox(QStringLiteral("Enable global hotkeys"), this)),
      disabledNote_(new QLabel(QStringLiteral("Global hotkeys are off: Korvel takes no key "
                                              "combination from other programs."),
                               this)),
      table_(new QTableWidget(this)),
      reset_(new QPushButton(QStringLiteral("Reset to Defaults"), this)),
      ok_(new QPushButton(QStringLiteral("OK"), this)),
      cancel_(new QPushButton(QStringLiteral("Cancel"), this)) {
  setObjectName(QStringLiteral("HotkeyPreferencesView"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 12, 12, 12);
  auto *top = new QHBoxLayout;
  top->addWidget(enable_);
  top->addStretch(1);
  top->addWidget(reset_);
  layout->addLayout(top);
  disabledNote_->setWordWrap(true);
  layout->addWidget(disabledNote_);

  table_->setColumnCount(1);
  table_->setHorizontalHeaderItem(0, new QTableWidgetItem(QStringLiteral("idColumn")));
  table_->horizontalHeader()->hide();
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  table_->verticalHeader()->hide();
  table_->setSelectionMode(QAbstractItemView::NoSelection);
  table_->setFocusPolicy(Qt::NoFocus);
  table_->setShowGrid(false);
  layout->addWidget(table_, 1);

  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cancel_);
  ok_->setDefault(true);
  buttons->addWidget(ok_);
  layout->addLayout(buttons);

  // The clicked signal comes only from the user, so the setChecked call in setupHotkeyTabUI does
  // not write the setting back.
  connect(enable_, &QCheckBox::clicked, this, &HotkeyPreferencesView::checkEnableHotkeysAction);
  connect(reset_, &QPushButton::clicked, this, &HotkeyPreferencesView::resetButtonHotkeysAction);
  connect(ok_, &QPushButton::clicked, this, &HotkeyPreferencesView::okButtonHotkeysAction);
  connect(cancel_, &QPushButton::clicked, this, &HotkeyPreferencesView::cancelButtonHotKeysAction);
  setupHotkeyTabUI();
}

void HotkeyPreferencesView::setupHotkeyTabUI() {
  // The stored flag means "disabled", hence the negation. The box must be set before the rows
  // load, because reloadTable reads it to enable or disable the cells.
  enable_->setChecked(!getHotKeysDisableFlag());
  applyEnableState();
  // Its orange title stays readable only on a light button: light in both
  // appearances.
  ui::holdGroundInk(reset_, Qt::white);
  QPalette pal = reset_->palette();
  pal.setColor(QPalette::ButtonText, BrandColors::orange());
  reset_->setPalette(pal);
  loadHotKeysFromLocalStore();
}

bool HotkeyPreferencesView::getHotKeysDisableFlag() {
  return HotKeyStore::disabled();
}

// Replaces the dictionary and the row list together, so edits not yet saved are dropped.
void HotkeyPreferencesView::showRows(const HotKeyDictionary &dict) {
  dictAllHotKeys = dict;
  arrayAllHotKeys = HotkeyRows::flatten(dict);
  reloadTable();
}

void HotkeyPreferencesView::loadHotKeysFromLocalStore() {
  showRows(HotKeyStore::hasStored() ? HotKeyStore::readStored()
                                    : HotKeyDictionary::factoryDefaults());
}

void HotkeyPreferencesView::resetDefaultHotKeysFromLocalStore() {
  // Only the window changes here; the store keeps its combinations until OK.
  showRows(storedDefaults());
}

// Rebuilds every row widget from arrayAllHotKeys, so edits already reported to the list survive a
// rebuild.
void HotkeyPreferencesView::reloadTable() {
  const bool disable = !enable_->isChecked();
  table_->clearContents();
  table_->setRowCount(int(arrayAllHotKeys.size()));
  for (int row = 0; row < arrayAllHotKeys.size(); ++row) {
    const HotKeyObject &record = arrayAllHotKeys[row];
    if (HotkeyRows::isHeader(record)) {
      auto *header = new HotKeyHeaderTableCellView(record.title);
      header->setObjectName(QStringLiteral("sectionCell"));
      styleHeader(header);
      // The table takes ownership of the cell widget, which is why it is created without a parent.
      table_->setCellWidget(row, 0, header);
      table_->setRowHeight(row, 30);
      continue;
    }
    auto *cell = new HotKeyTableCellView;
    cell->setObjectName(QStringLiteral("hotKeyCell"));
    cell->setupUIForHotkey_index_disableControls(record, row, disable);
    // The recorder draws its field and its words in the palette's Base and
    // Text, which agree in either appearance.
    // Duplicates are refused against the combinations being edited here.
    cell->setConflictFinder([this, row](const HotKeyObject &candidate) {
      // The list is read through this at the time of the check, so it includes edits made in other
      // rows. The captured row number stays right because rows are added or removed only through
      // showRows, which rebuilds the cells.
      return HotkeyRows::conflictingTitle(arrayAllHotKeys, candidate, row);
    });
    connect(cell, &HotKeyTableCellView::hotkeyUpdated_atIndex, this,
            &HotkeyPreferencesView::hotkeyUpdated_atIndex);
    table_->setCellWidget(row, 0, cell);
    table_->setRowHeight(row, 34);
  }
}

QWidget *HotkeyPreferencesView::rowView(int row) const {
  return table_->cellWidget(row, 0);
}

void HotkeyPreferencesView::hotkeyUpdated_atIndex(const HotKeyObject &record, qint64 index) {
  // An index outside the list is ignored, and a header record is never overwritten, since split
  // needs all three to find the groups.
  if (index >= 0 && index < arrayAllHotKeys.size() && !HotkeyRows::isHeader(arrayAllHotKeys[index]))
    arrayAllHotKeys[index] = record;
}

bool HotkeyPreferencesView::saveHotKeysLocally() {
  // The whole list is checked again because loaded combinations can clash without any cell having
  // been edited.
  const QString duplicate = HotkeyRows::duplicateMessage(arrayAllHotKeys);
  if (!duplicate.isEmpty()) {
    alertOn(window(), duplicate);
    return false;
  }
  const std::optional<HotKeyDictionary> dict = HotkeyRows::split(arrayAllHotKeys);
  if (!dict)
    return false;
  // The dictionary is replaced only after a successful split, so a refused save leaves it and the
  // store as they were.
  dictAllHotKeys = *dict;
  HotKeyStore::write(dictAllHotKeys);
  return true;
}

void HotkeyPreferencesView::resetButtonHotkeysAction() {
  resetDefaultHotKeysFromLocalStore();
}

void HotkeyPreferencesView::okButtonHotkeysAction() {
  if (!saveHotKeysLocally())
    return; // the message says why; the window stays
  // Runs after the write, so that whoever reacts to the hook finds the new combinations in the
  // store.
  PreferenceHooks::shared().hotkeysChanged();
  Q_EMIT closeRequested();
}

void HotkeyPreferencesView::cancelButtonHotKeysAction() {
  Q_EMIT closeRequested();
}

void HotkeyPreferencesView::applyEnableState() {
  const bool on = enable_->isChecked();
  disabledNote_->setVisible(!on);
  reset_->setEnabled(on);
}

void HotkeyPreferencesView::checkEnableHotkeysAction() {
  applyEnableState();
  // The cells take their enabled state when they are built, so the switch needs a rebuild.
  reloadTable();
  settings::disableHotKeys.set(!enable_->isChecked());
  platform::UserDefaults::standard().synchronize();
  // The switch is stored at once, so the registrations follow it at once
  // too (from the stored combinations: unsaved edits stay in the window).
  PreferenceHooks::shared().hotkeysChanged();
}
