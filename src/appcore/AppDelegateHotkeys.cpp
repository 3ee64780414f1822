// The hotkey store as the application object keeps it, the registration of
// the global hotkeys and the dispatch of a pressed hotkey to its command.
#include "appcore/AppDelegate.h"

#include "platform/hotkeys/GlobalHotkeys.h"
#include "ui/ShortcutText.h"

#include <QDebug>

#include <vector>

namespace {

// Turns the stored hotkey records into registered global hotkeys and a pressed hotkey back into a
// command. Records are loaded into dictAllHotKeys, takeHotKeys() requests their combinations and
// notes the outcome in _registeredHotKeys and refusedHotKeys_, and tellHotKeyProblems() then
// informs the user. An identifier is the record's one-based place in allInOrder(), and
// hotKeyPressed() relies on that same numbering, so the order of the records and its switch must
// change together. The text made here is both shown to the user and used to detect equal
// combinations.
QString comboText(const HotKeyObject &h) {
  return ShortcutText::text(qtModifiersFromCocoaModifiers(h.shortcutModifier),
                            h.shortcutKey.toUpper());
}

} // namespace

// Setting the same object again returns early, which avoids a second connection and so a double
// dispatch. Nothing is registered with the new object here; that takes a later takeHotKeys().
void AppDelegate::setGlobalHotkeys(platform::GlobalHotkeys *hotkeys) {
  if (globalHotkeys_ == hotkeys)
    return;
  if (globalHotkeys_) {
    // Must come before the pointer changes, since unregisterAllHotKeys() talks to whichever object
    // is current.
    unregisterAllHotKeys();
    globalHotkeys_->disconnect(this);
  }
  globalHotkeys_ = hotkeys;
  if (globalHotkeys_)
    connect(globalHotkeys_, &platform::GlobalHotkeys::activated, this,
            [this](quint32 id) { hotKeyPressed(id); });
}

// The reference is to the member itself, so a later load changes what the caller sees.
const HotKeyDictionary &AppDelegate::getHotKeysFromLocalStore() {
  if (HotKeyStore::hasStored()) {
    dictAllHotKeys = HotKeyStore::readStored();
  } else {
    initialCreateHotkeys();
    saveHotKeysLocally();
  }
  return dictAllHotKeys;
}

void AppDelegate::initialCreateHotkeys() {
  dictAllHotKeys = HotKeyDictionary::factoryDefaults();
}

void AppDelegate::saveHotKeysLocally() {
  HotKeyStore::writeWithDefault(dictAllHotKeys);
}

bool AppDelegate::getHotKeysDisableFlag() {
  return HotKeyStore::disabled();
}

void AppDelegate::unregisterAllHotKeys() {
  // The loop walks a copy because the member set shrinks inside it.
  const QSet<quint32> copy = _registeredHotKeys;
  for (quint32 id : copy) {
    if (globalHotkeys_)
      globalHotkeys_->unregisterHotkey(id);
    // Removed even without a hotkey object, so the set always ends up empty.
    _registeredHotKeys.remove(id);
  }
}

// The order matters: the first call fills the refusal list that the second reports.
void AppDelegate::registerHotKeyForRegion() {
  takeHotKeys();
  tellHotKeyProblems();
}

void AppDelegate::tellHotKeyProblems() {
  if (getHotKeysDisableFlag() || !globalHotkeys_)
    return;
  if (!globalHotkeys_->isAvailable()) {
    // The flag keeps repeated registrations from showing the same tray message again.
    if (!toldHotkeysUnavailable_) {
      toldHotkeysUnavailable_ = true;
      showTrayMessage(globalHotkeys_->unavailableReason());
    }
    return;
  }
  reportRefusedHotKeys(refusedHotKeys_);
}

void AppDelegate::takeHotKeys() {
  // This list must outlive the loops below, as each Asked entry points into it.
  const QList<HotKeyObject> records = dictAllHotKeys.allInOrder();
  // Done before the disable check, so that switching hotkeys off also releases those already held.
  unregisterAllHotKeys();
  refusedHotKeys_.clear();
  if (getHotKeysDisableFlag() || !globalHotkeys_ || !globalHotkeys_->isAvailable())
    return;
  const auto &table = getHotKeyDictionary();
  // Each combination is asked for once, by the first record that has it;
  // a later record with the same combination shares its answer.
  struct Asked {
    const HotKeyObject *record;
    quint32 position;
    QString combo;
    qsizetype first; // index of the request asked for this combination
  };
  std::vector<Asked> asked;
  std::vector<platform::HotkeyRequest> requests;
  QHash<QString, qsizetype> requestOfCombo;
  quint32 position = 0;
  for (const HotKeyObject &h : records) {
    // If record 3 has no key, record 4 still gets identifier 4 and keeps its command.
    ++position; // every record uses up its identifier, registered or not
    if (h.shortcutKey.isEmpty() || !table.contains(h.shortcutKey))
      continue;
    const QString combo = comboText(h);
    auto it = requestOfCombo.find(combo);
    // When records 2 and 5 share a combination, only record 2 makes a request; record 5 stores the
    // index of that request.
    if (it == requestOfCombo.end()) {
      it = requestOfCombo.insert(combo, qsizetype(requests.size()));
      requests.push_back(
          {position, h.shortcutKey, carbonModifierFlagsFromCocoaModifiers(h.shortcutModifier)});
    }
    asked.push_back({&h, position, combo, *it});
  }
  const std::vector<platform::HotkeyResult> results = globalHotkeys_->registerHotkeys(requests);
  for (const Asked &a : asked) {
    const platform::HotkeyRequest &request = requests.at(size_t(a.first));
    // True only for the record that made the request. In the example above, record 5 is listed as
    // already used by the title at index 2 - 1.
    const bool own = request.id == a.position;
    switch (results.at(size_t(a.first))) {
    case platform::HotkeyResult::Registered:
      if (own)
        _registeredHotKeys.insert(a.position);
      else
        refusedHotKeys_.append(
            QString("%1 (%2, already used by %3)")
                .arg(a.record->title, a.combo, records.at(qsizetype(request.id) - 1).title));
      break;
    case platform::HotkeyResult::Taken:
      refusedHotKeys_.append(
          QString("%1 (%2, held by another program)").arg(a.record->title, a.combo));
      break;
    // These outcomes are neither registered nor added to the refusals.
    case platform::HotkeyResult::UnknownKey:
    case platform::HotkeyResult::Unavailable:
      break;
    }
  }
}

// An empty list clears the memory, so a refusal that goes away and returns is reported again.
void AppDelegate::reportRefusedHotKeys(const QStringList &refused) {
  if (refused.isEmpty()) {
    reportedRefusals_.clear();
    return;
  }
  if (refused == reportedRefusals_)
    return; // already told about exactly these
  reportedRefusals_ = refused;
  qWarning().noquote() << "Hotkeys not set up:" << refused.join("; ");
  presentAlert("Korvel", "These hotkeys could not be set up and do not work until they are "
                         "changed in Preferences:\n" +
                             refused.join("\n"));
}

void AppDelegate::hotKeyPressed(quint32 n) {
  CaptureCommands *commands = captureCommands_;
  const auto run = [&](auto fn) {
    if (commands)
      fn(commands);
    else
      qWarning("Hotkey %u pressed, but no capture commands are installed.", n);
  };
  // Identifiers 6 to 8 control an existing recording window, so the popover may stay.
  if (n < 6 || n > 8)
    closePopover(); // never in a capture
  switch (n) {
  case 1:
    return run([](CaptureCommands *c) { c->Click(); });
  case 2:
    return run([](CaptureCommands *c) { c->FullScreenCapture(); });
  case 3:
    return run([](CaptureCommands *c) { c->startScreenRecording(); });
  case 4:
    return run([](CaptureCommands *c) { c->startCamCapture(0); });
  case 5:
    return run([](CaptureCommands *c) { c->startCamRecoding(0); });
  case 6:
  case 7:
  case 8: {
    // The camera window takes precedence when both exist.
    RecordingWindow *w =
        iCamRecordingWindow ? iCamRecordingWindow : iScreenRecordingWindowController;
    if (!w)
      return;
    if (n == 6)
      w->startRecording();
    else if (n == 7)
      w->pauseRecording();
    else
      w->stopRecording();
    return;
  }
  default:
    break;
  }
  // With two regions, 9 and 10 map to indexes 0 and 1 and 11 is ignored. Testing n >= 9 first
  // keeps the unsigned subtraction from wrapping.
  if (n >= 9 && qsizetype(n - 9) < arrayCaptureRegions.size())
    run([n](CaptureCommands *c) { c->ClickFixedRegionCapture(int(n - 9)); });
}
