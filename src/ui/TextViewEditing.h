#pragma once

class QKeyEvent;
class QWidget;

// Makes Ctrl+X, C, V and A cut, copy, paste and select all in an editable
// text view even where no menu offers them.
namespace NSTextView {

// When view is editable and the modifiers are exactly Ctrl, the key sends
// cut / copy / paste / selectAll to the window's focus widget (or the view)
// and answers whether that widget took it. Anything else answers false, for
// the base behaviour.
bool performKeyEquivalent(QWidget *view, const QKeyEvent *event);

} // namespace NSTextView
