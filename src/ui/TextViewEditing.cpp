/*
 * Maps Ctrl+X, C, V and A to slot names and invokes the slot on the focused widget by name, which
 * spares a cast for each editor class.
 */
#include "ui/TextViewEditing.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace NSTextView {

namespace {
bool isEditable(const QWidget *view) {
  if (auto *t = qobject_cast<const QTextEdit *>(view))
    return !t->isReadOnly();
  if (auto *p = qobject_cast<const QPlainTextEdit *>(view))
    return !p->isReadOnly();
  if (auto *l = qobject_cast<const QLineEdit *>(view))
    return !l->isReadOnly();
  return false;
}
} // namespace

bool performKeyEquivalent(QWidget *view, const QKeyEvent *event) {
  if (!view || !event || !isEditable(view) || !view->isEnabled())
    return false;
  // The keypad flag is masked out first, so it does not spoil the match; Ctrl+Shift+C still fails
  // it.
  if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier)
    return false;
  const char *action = nullptr;
  switch (event->key()) {
  case Qt::Key_X:
    action = "cut";
    break;
  case Qt::Key_C:
    action = "copy";
    break;
  case Qt::Key_V:
    action = "paste";
    break;
  case Qt::Key_A:
    action = "selectAll";
    break;
  default:
    return false;
  }
  QWidget *target = view->window() ? view->window()->focusWidget() : nullptr;
  if (!target)
    target = view;
  // invokeMethod answers false when the target has no slot of that name.
  return QMetaObject::invokeMethod(target, action);
}

} // namespace NSTextView
