/*
 * Records a key combination from raw key events and draws it as text. Key presses pass through
 * handleKey, which starts, cancels, clears or completes a recording, and mouse presses and focus
 * loss lead to the same start and cancel steps. While recording, the old combination waits in the
 * previous fields, so cancel can restore it. A finished combination is first offered to the
 * conflict checker and only then committed and signalled. Signals are sent after the recording
 * state has ended, because a listener may take the focus away or open an alert.
 */
#include "appcore/hotkeys/ShortcutRecorder.h"

#include "appcore/hotkeys/HotKeyObject.h"
#include "ui/ShortcutText.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHash>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

constexpr quint64 kShift = 0x20000, kControl = 0x40000, kOption = 0x80000, kCommand = 0x100000;
constexpr qint64 kCodeReturn = 36, kCodeTab = 48, kCodeSpace = 49, kCodeDelete = 51,
                 kCodeEscape = 53;
// Characters without a virtual key code are stored from this base upwards, clear of the special
// key codes, which all lie below 128. The letter É (0xC9) becomes 0x100C9, and subtracting the
// base gives the character back.
constexpr qint64 kCharBase = 0x10000;

// Shift+Tab reaches Qt as Backtab, so both keys map to 48 and handleKey can treat them as one.
const QHash<int, qint64> &specialKeys() {
  static const QHash<int, qint64> map{
      {Qt::Key_Return, 36}, {Qt::Key_Tab, 48},       {Qt::Key_Backtab, 48},
      {Qt::Key_Space, 49},  {Qt::Key_Backspace, 51}, {Qt::Key_Escape, 53},
      {Qt::Key_Clear, 71},  {Qt::Key_Enter, 76},     {Qt::Key_Help, 114},
      {Qt::Key_Home, 115},  {Qt::Key_PageUp, 116},   {Qt::Key_Delete, 117},
      {Qt::Key_End, 119},   {Qt::Key_PageDown, 121}, {Qt::Key_Left, 123},
      {Qt::Key_Right, 124}, {Qt::Key_Down, 125},     {Qt::Key_Up, 126},
      {Qt::Key_F1, 122},    {Qt::Key_F2, 120},       {Qt::Key_F3, 99},
      {Qt::Key_F4, 118},    {Qt::Key_F5, 96},        {Qt::Key_F6, 97},
      {Qt::Key_F7, 98},     {Qt::Key_F8, 100},       {Qt::Key_F9, 101},
      {Qt::Key_F10, 109},   {Qt::Key_F11, 103},      {Qt::Key_F12, 111},
      {Qt::Key_F13, 105},   {Qt::Key_F14, 107},      {Qt::Key_F15, 113},
      {Qt::Key_F16, 106},   {Qt::Key_F17, 64},       {Qt::Key_F18, 79},
      {Qt::Key_F19, 80},    {Qt::Key_F20, 90}};
  return map;
}

// A special key's code back to its Qt key (Tab for both Tab and Backtab).
const QHash<qint64, Qt::Key> &specialQtKeys() {
  static const QHash<qint64, Qt::Key> map = [] {
    QHash<qint64, Qt::Key> m;
    // Backtab shares code 48 with Tab. Were it not skipped, the hash's iteration order would
    // decide which of the two names is shown.
    for (auto it = specialKeys().begin(); it != specialKeys().end(); ++it)
      if (it.key() != Qt::Key_Backtab)
        m.insert(it.value(), Qt::Key(it.key()));
    return m;
  }();
  return map;
}

bool isModifierKey(int key) {
  return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
         key == Qt::Key_Meta || key == Qt::Key_Super_L || key == Qt::Key_Super_R ||
         key == Qt::Key_AltGr || key == Qt::Key_Hyper_L || key == Qt::Key_Hyper_R;
}

} // namespace

ShortcutRecorder::ShortcutRecorder(QWidget *parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled, false);
  QFont f = font();
  f.setPointSize(11);
  setFont(f);
}

// Maps Qt's modifiers to the stored mask bits, with Meta as Command. Ctrl+Shift gives 0x40000 +
// 0x20000 = 0x60000. Other modifiers, such as the keypad one, are dropped, so they cannot count as
// a required modifier.
quint64 ShortcutRecorder::flagsForModifiers(Qt::KeyboardModifiers mods) {
  quint64 f = 0;
  if (mods & Qt::ShiftModifier)
    f |= kShift;
  if (mods & Qt::ControlModifier)
    f |= kControl;
  if (mods & Qt::AltModifier)
    f |= kOption;
  if (mods & Qt::MetaModifier)
    f |= kCommand;
  return f;
}

// Tries the sources from most to least specific: special keys, letters and digits, shifted digits,
// then the printable character itself. Returns -1 when nothing fits, and handleKey then leaves the
// key alone.
qint64 ShortcutRecorder::keyCodeForEvent(const QKeyEvent *e) {
  const int key = e->key();
  if (auto it = specialKeys().find(key); it != specialKeys().end())
    return it.value();
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
    return hotKeyTable().value(QString(QChar(key)), -1);
  // Shift turns the digit row into symbols; the combination still means
  // the digit key (US layout symbols).
  static const QString shiftedDigits = ")!@#$%^&*(";
  // A symbol's position in the string is its digit: Shift+3 arrives as "#", found at index 3, and
  // gets the code of the 3 key. The Shift test keeps layouts that type these symbols without Shift
  // out of this branch.
  if (key < 0x80 && shiftedDigits.contains(QChar(key)) && (e->modifiers() & Qt::ShiftModifier))
    return hotKeyTable().value(QString::number(shiftedDigits.indexOf(QChar(key))), -1);
  const QString text = e->text().toUpper();
  if (text.size() == 1 && text.at(0).isPrint())
    return kCharBase + text.at(0).unicode();
  // With Ctrl held the event text is often a control character and fails the printable test above,
  // so the Qt key serves instead. Qt's non-character keys start at 0x01000000 and are kept out by
  // the upper limit.
  if (key > 0 && key < 0x10000 && QChar(key).isPrint())
    return kCharBase + QChar(key).toUpper().unicode();
  return -1;
}

// Special keys are looked up first here, the reverse of stringForRawKeyCode, which tries the
// letter and digit table before them.
QString ShortcutRecorder::keyLabel(qint64 code) {
  if (auto it = specialQtKeys().find(code); it != specialQtKeys().end())
    return ShortcutText::keyName(it.value());
  return stringForRawKeyCode(code);
}

QString ShortcutRecorder::stringForRawKeyCode(qint64 code) {
  if (code >= kCharBase && code < kCharBase + 0x10000)
    return QString(QChar(char16_t(code - kCharBase))).toUpper();
  const QString text = keyTextForCode(int(code));
  if (!text.isEmpty())
    return text;
  if (auto it = specialQtKeys().find(code); it != specialQtKeys().end())
    return ShortcutText::keyName(it.value());
  return {};
}

// Held modifiers while recording: "Ctrl+Shift+", the key still to come.
static QString heldModifiers(quint64 flags) {
  return flags ? ShortcutText::text(qtModifiersFromCocoaModifiers(qint64(flags)), QString())
               : QString();
}

QString ShortcutRecorder::stringFromKeyCode_andModifierFlags(qint64 code, quint64 flags) {
  return ShortcutText::text(qtModifiersFromCocoaModifiers(qint64(flags)), keyLabel(code));
}

// Sets the combination from outside without emitting a signal, so loading a record does not look
// like a user's edit.
void ShortcutRecorder::setKeyCode_andModifierFlags(qint64 code, quint64 flags) {
  keyCode_ = code;
  flags_ = flags;
  label_ = stringFromKeyCode_andModifierFlags(code, flags);
  update();
}

// Drops the set-aside combination too, so a later cancel has nothing to bring back. No signal is
// sent.
void ShortcutRecorder::clear() {
  flags_ = previousFlags_ = 0;
  keyCode_ = previousKeyCode_ = -1;
  label_.clear();
  previousLabel_.clear();
  update();
}

void ShortcutRecorder::makeDefaultSelected() {
  if (!hasFocus())
    setFocus(Qt::OtherFocusReason);
  startRecording();
  update();
}

void ShortcutRecorder::setDefaultLabel(const QString &t) {
  defaultLabel_ = t;
  updateGeometry();
  update();
}
void ShortcutRecorder::setWaitingForKeysLabel(const QString &t) {
  waitingLabel_ = t;
  updateGeometry();
  update();
}
void ShortcutRecorder::setSnapBackButtonTint(const QColor &c) {
  snapBackTint_ = c;
  update();
}
void ShortcutRecorder::setClearButtonTint(const QColor &c) {
  clearTint_ = c;
  update();
}

// Starting puts the combination aside without taking it away: nothing is
// reported until a new one is recorded, or the old one comes back.
void ShortcutRecorder::startRecording() {
  // A second start would overwrite the set-aside combination with the fields emptied by the first.
  if (recording_)
    return;
  previousFlags_ = flags_;
  previousKeyCode_ = keyCode_;
  previousLabel_ = label_;
  flags_ = 0;
  keyCode_ = -1;
  label_.clear();
  recording_ = true;
}

void ShortcutRecorder::cancel() {
  // Ended before the signal below: a listener that clears the focus would otherwise re-enter
  // cancel through focusOutEvent.
  recording_ = false;
  if (previousFlags_ != 0 || previousKeyCode_ != -1) {
    flags_ = previousFlags_;
    keyCode_ = previousKeyCode_;
    label_ = previousLabel_;
    previousFlags_ = 0;
    previousKeyCode_ = -1;
    previousLabel_.clear();
    // Restoring counts as setting, so listeners get the old combination once more. When there was
    // none, the control ends up empty without a signal.
    emit shortcutRecorder_setFlags_andKeyCode(flags_, keyCode_);
  } else {
    flags_ = 0;
    keyCode_ = -1;
    label_.clear();
  }
}

void ShortcutRecorder::doClear() {
  // Sent before the reset so the arguments carry the current values. A listener that reads the
  // accessors still sees the old state at this point.
  emit shortcutRecorder_didClearFlags_andKeyCode(flags_, keyCode_);
  previousFlags_ = 0;
  previousKeyCode_ = -1;
  previousLabel_.clear();
  flags_ = 0;
  keyCode_ = -1;
  label_.clear();
}

// The order of the tests matters: bare modifiers first, then the control keys, whose meaning
// depends on whether a recording is running, and last the key that completes a combination. A
// false result hands the key on to QWidget.
bool ShortcutRecorder::handleKey(QKeyEvent *e) {
  if (!hasFocus())
    return false;
  if (isModifierKey(e->key())) {
    if (recording_) {
      flags_ = flagsForModifiers(e->modifiers());
      label_ = heldModifiers(flags_);
      update();
    }
    // While idle, modifier keys are not consumed and go on to the default handling.
    return recording_;
  }
  const qint64 code = keyCodeForEvent(e);
  // Only while idle does Backspace clear. During a recording it goes on as an ordinary key, so
  // Ctrl+Backspace can be recorded.
  if (!recording_ && code == kCodeDelete) {
    doClear();
    update();
    return true;
  }
  if (recording_ && code == kCodeEscape) {
    cancel();
    update();
    return true;
  }
  if (!recording_ && code == kCodeSpace) {
    startRecording();
    update();
    return true;
  }
  // Runs whatever modifiers are held, so with captureTabKey off no combination with Tab can be
  // recorded.
  if (recording_ && !captureTabKey && code == kCodeTab) {
    cancel();
    update();
    return true;
  }
  if (!recording_ || code < 0)
    return false;
  flags_ = flagsForModifiers(e->modifiers());
  // A bare key would make a global hotkey out of plain typing. cancel() also replaces the zero
  // just stored in flags_ with the old flags.
  if (requiresModifierFlags && flags_ == 0) {
    QApplication::beep();
    cancel();
    update();
    return false;
  }
  // Asked before keyCode_ is written, so a refusal needs no undoing beyond cancel().
  const QString conflict = conflictChecker_ ? conflictChecker_(flags_, code) : QString();
  if (!conflict.isEmpty()) {
    QApplication::beep();
    cancel();
    update();
    // Emitted last, once the old combination is back, because the listener may open an alert that
    // takes the focus.
    emit combinationRefused(conflict);
    return true;
  }
  keyCode_ = code;
  label_ = stringFromKeyCode_andModifierFlags(code, flags_);
  // Recording ends and the set-aside copy is dropped before the signal. A listener that clears the
  // focus then triggers no cancel, and the old combination cannot return over the new one.
  recording_ = false;
  previousFlags_ = 0;
  previousKeyCode_ = -1;
  previousLabel_.clear();
  update();
  emit shortcutRecorder_setFlags_andKeyCode(flags_, keyCode_);
  return true;
}

bool ShortcutRecorder::event(QEvent *e) {
  // Accepting the override makes Qt deliver the combination as a key press instead of firing a
  // matching application shortcut.
  if (e->type() == QEvent::ShortcutOverride && recording_) {
    e->accept(); // while recording, every key is ours
    return true;
  }
  if (e->type() == QEvent::KeyPress) {
    auto *ke = static_cast<QKeyEvent *>(e);
    // QWidget::event uses Tab to move the focus before keyPressEvent would see it, so it is caught
    // here. While idle, handleKey declines it and the focus moves as usual.
    if (ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab) {
      if (handleKey(ke))
        return true;
    }
  }
  return QWidget::event(e);
}

void ShortcutRecorder::keyPressEvent(QKeyEvent *e) {
  if (!handleKey(e))
    QWidget::keyPressEvent(e);
}

void ShortcutRecorder::keyReleaseEvent(QKeyEvent *e) {
  // Keeps the held modifiers on display in step when one is let go before a key is pressed. If
  // none remain, the label empties and the prompt shows again.
  if (recording_ && isModifierKey(e->key())) {
    flags_ = flagsForModifiers(e->modifiers());
    label_ = heldModifiers(flags_);
    update();
    return;
  }
  QWidget::keyReleaseEvent(e);
}

// The two buttons have no images, so their width counts as 0: each 12-point
// area starts 4 points inside the right edge, the snap-back one 16 points
// further left while the clear button is there too.
QRect ShortcutRecorder::clearButtonRect() const {
  return QRect(width() - 4, (height() - 12) / 2, 12, 12);
}

namespace {
// Space between the text and the field's edge, on each side.
constexpr int kTextMargin = 8;
} // namespace

QSize ShortcutRecorder::sizeHint() const {
  const QFontMetrics metrics = fontMetrics();
  int text = 0;
  // The label counts as well as both prompts, so a long combination can widen the hint.
  for (const QString &t : {defaultLabel_, waitingLabel_, label_})
    text = std::max(text, metrics.horizontalAdvance(t));
  return {std::max(180, text + 2 * kTextMargin + 4), std::max(24, metrics.height() + 10)};
}

QSize ShortcutRecorder::minimumSizeHint() const {
  return {120, sizeHint().height()};
}

QRectF ShortcutRecorder::textArea() const {
  return QRectF(kTextMargin, 0, std::max(0, width() - 2 * kTextMargin), height() - 3);
}

QFont ShortcutRecorder::fontForText(const QString &text) const {
  QFont f = font();
  const double room = textArea().width();
  const double needed = QFontMetricsF(f).horizontalAdvance(text);
  // Text that fits keeps the control's font. The tests for zero guard the division below and skip
  // a control too narrow to hold text.
  if (needed <= room || needed <= 0 || room <= 0)
    return f;
  // Scaled down in proportion, then a step more until it fits (metrics do
  // not shrink exactly in proportion).
  double size = f.pointSizeF() > 0 ? f.pointSizeF() : f.pixelSize();
  const bool points = f.pointSizeF() > 0;
  // At the minimum width of 120 the room is 104. A text needing 130 at 11 points starts at 11 *
  // 104 / 130 = 8.8, and the loop takes off 0.25 at a time if that is still too wide. It gives up
  // after 20 steps or once the size is down to 4, and the text may then still overflow.
  size = size * room / needed;
  for (int i = 0; i < 20 && size > 4; ++i, size -= 0.25) {
    if (points)
      f.setPointSizeF(size);
    else
      f.setPixelSize(int(size));
    if (QFontMetricsF(f).horizontalAdvance(text) <= room)
      break;
  }
  return f;
}

QRect ShortcutRecorder::snapBackButtonRect() const {
  int x = width() - 4;
  if (!previousLabel_.isEmpty())
    x -= 16;
  return QRect(x, (height() - 12) / 2, 12, 12);
}

void ShortcutRecorder::mousePressEvent(QMouseEvent *e) {
  QWidget::mousePressEvent(e);
  if (!hasFocus())
    setFocus(Qt::MouseFocusReason);
  const QPoint p = e->position().toPoint();
  // Both areas count only during a recording, and the clear area needs a set-aside combination as
  // well. A press elsewhere starts recording, which does nothing if one is already running.
  if (!previousLabel_.isEmpty() && recording_ && clearButtonRect().contains(p))
    mouseDownInClear_ = true;
  else if (recording_ && snapBackButtonRect().contains(p))
    mouseDownInSnapBack_ = true;
  else
    startRecording();
  update();
}

void ShortcutRecorder::mouseReleaseEvent(QMouseEvent *e) {
  const QPoint p = e->position().toPoint();
  // A button acts only if press and release both fall inside its area, so sliding off before
  // letting go abandons the click.
  if (mouseDownInClear_ && clearButtonRect().contains(p)) {
    // doClear leaves recording_ alone, so it is ended here.
    recording_ = false;
    doClear();
  } else if (mouseDownInSnapBack_ && snapBackButtonRect().contains(p)) {
    cancel();
  }
  mouseDownInClear_ = mouseDownInSnapBack_ = false;
  update();
}

void ShortcutRecorder::focusOutEvent(QFocusEvent *e) {
  // Leaving the control mid-recording keeps what was there.
  if (recording_)
    cancel();
  update();
  QWidget::focusOutEvent(e);
}

void ShortcutRecorder::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF outer(0, 0, width(), height() - 1);
  QPainterPath path;
  path.addRoundedRect(outer, 4, 4);
  // The field's colours come from the palette, so that the box and its text
  // stay readable in the dark appearance as in the light one.
  const QPalette &pal = palette();
  p.fillPath(path, pal.color(QPalette::Mid));
  QPainterPath inner;
  inner.addRoundedRect(outer.adjusted(1, 1, -1, -1), 4, 4);
  QColor base = pal.color(QPalette::Base);
  if (hasFocus()) {
    const QColor h = pal.color(QPalette::Highlight);
    // Tints the field with 15% of the highlight colour while focused. A base channel of 1.0 and a
    // highlight channel of 0.2 give 0.85 + 0.03 = 0.88.
    base = QColor::fromRgbF(base.redF() * 0.85f + h.redF() * 0.15f,
                            base.greenF() * 0.85f + h.greenF() * 0.15f,
                            base.blueF() * 0.85f + h.blueF() * 0.15f);
  }
  p.fillPath(inner, base);
  QString text;
  QColor colour = pal.color(QPalette::Text);
  // The label wins even while recording, so held modifiers replace the prompt as soon as one is
  // down.
  if (!label_.isEmpty()) {
    text = label_;
  } else if (recording_) {
    text = waitingLabel_;
    colour = pal.color(QPalette::PlaceholderText);
  } else {
    text = defaultLabel_;
  }
  p.setPen(colour);
  p.setFont(fontForText(text));
  p.drawText(textArea(), Qt::AlignCenter, text);
}
