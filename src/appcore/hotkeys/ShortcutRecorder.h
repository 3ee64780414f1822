#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

#include <functional>

class QKeyEvent;

// A control that records one key combination. With focus, a click or Space
// starts recording; held modifiers show by name ("Ctrl+Shift+"); a key with
// a modifier completes the combination. Escape, Tab and losing focus bring
// back the combination that was there before; Backspace (while idle) clears
// it. Combinations are written as ShortcutText writes them.
//
// Key codes are the US-ANSI virtual key codes the stored hotkeys were
// designed around (A 0, S 1, ... R 15, 1 18 ...), plus the special keys of
// keyLabel(); a key outside both is coded 0x10000 + its character.
// Modifier flags: Shift 0x20000, Control 0x40000, Option (Alt) 0x80000,
// Command (Super) 0x100000.
class ShortcutRecorder : public QWidget {
  Q_OBJECT
public:
  explicit ShortcutRecorder(QWidget *parent = nullptr);

  bool captureTabKey = false;
  bool requiresModifierFlags = true;
  bool isDisableControlls = false;

  bool isRecording() const { return recording_; }
  quint64 modifierFlags() const { return flags_; }
  qint64 keyCode() const { return keyCode_; }
  QString label() const { return label_; }

  void setKeyCode_andModifierFlags(qint64 keyCode, quint64 flags);
  void clear();
  void makeDefaultSelected();
  void disableControlls(bool flag) { isDisableControlls = flag; }

  void setDefaultLabel(const QString &text);
  void setWaitingForKeysLabel(const QString &text);
  void setSnapBackButtonTint(const QColor &c);
  void setClearButtonTint(const QColor &c);

  // Asked before a recorded combination is accepted: returns why it cannot
  // be used (e.g. another hotkey has it), or an empty text. A refused
  // combination is not committed; the previous one comes back.
  void setConflictChecker(std::function<QString(quint64 flags, qint64 keyCode)> checker) {
    conflictChecker_ = std::move(checker);
  }

  static QString stringFromKeyCode_andModifierFlags(qint64 keyCode, quint64 flags);
  static QString stringForRawKeyCode(qint64 keyCode);
  static QString keyLabel(qint64 keyCode);
  static qint64 keyCodeForEvent(const QKeyEvent *event);
  static quint64 flagsForModifiers(Qt::KeyboardModifiers mods);

  // Wide and high enough for its longest text (the prompt, or the
  // combination) in its font; narrower, a text is drawn smaller to fit.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  // Where the text goes, and the font a text is drawn in there: the
  // control's own font, made smaller when the text would not fit.
  QRectF textArea() const;
  QFont fontForText(const QString &text) const;

signals:
  // A combination was recorded or brought back.
  void shortcutRecorder_setFlags_andKeyCode(quint64 flags, qint64 keyCode);
  // The combination was cleared.
  void shortcutRecorder_didClearFlags_andKeyCode(quint64 flags, qint64 keyCode);
  // A recorded combination was refused by the conflict checker.
  void combinationRefused(const QString &reason);

protected:
  bool event(QEvent *e) override;
  void keyPressEvent(QKeyEvent *e) override;
  void keyReleaseEvent(QKeyEvent *e) override;
  void mousePressEvent(QMouseEvent *e) override;
  void mouseReleaseEvent(QMouseEvent *e) override;
  void focusOutEvent(QFocusEvent *e) override;
  void paintEvent(QPaintEvent *e) override;

private:
  bool handleKey(QKeyEvent *e); // true when the control took the key
  void startRecording();
  void cancel();
  void doClear();
  QRect clearButtonRect() const;
  QRect snapBackButtonRect() const;

  bool recording_ = false;
  bool mouseDownInClear_ = false;
  bool mouseDownInSnapBack_ = false;
  quint64 flags_ = 0;
  qint64 keyCode_ = -1;
  QString label_;
  quint64 previousFlags_ = 0;
  qint64 previousKeyCode_ = -1;
  QString previousLabel_;
  QString defaultLabel_ = "Press the key on your keyboard";
  QString waitingLabel_ = "Press the key on your keyboard";
  QColor snapBackTint_{232, 78, 19};
  QColor clearTint_{128, 128, 128};
  std::function<QString(quint64, qint64)> conflictChecker_;
};
