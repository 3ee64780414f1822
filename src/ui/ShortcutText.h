#pragma once

#include <QKeySequence>
#include <QString>

// How a key combination is written wherever the program shows one (the
// tray menu, the editor's menus, the hotkey preferences, the recorder
// tooltips, alerts): this desktop's modifier names Super, Ctrl, Alt and
// Shift, in that order, then the key, joined by "+" ("Super+Shift+R",
// "Ctrl+Alt+R"). Qt's Meta modifier is the Super key.
namespace ShortcutText {

// The modifiers and the key's name; with no key (modifiers held while a
// combination is being recorded) the text ends in "+".
QString text(Qt::KeyboardModifiers modifiers, const QString &keyName);

// The first combination of a sequence.
QString text(const QKeySequence &sequence);

// A key's name as this desktop writes it: "R", "1", "F5", "Return", "Esc",
// "Space", "PgUp", "Left".
QString keyName(Qt::Key key);

} // namespace ShortcutText
