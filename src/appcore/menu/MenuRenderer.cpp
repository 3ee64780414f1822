/*
 * Turns lists of menu items into Qt menus and actions, going down into submenus by recursion. It
 * remembers which action belongs to which item, so a later change of an item's enabled flag can be
 * carried over without drawing the menu again.
 */
#include "appcore/menu/MenuRenderer.h"

#include "appcore/hotkeys/HotKeyObject.h"
#include "ui/ShortcutText.h"

#include <QAction>
#include <QMenu>

QKeySequence MenuRenderer::shortcutFor(const MenuItem &item, Keys keys) {
  if (item.keyEquivalent.isEmpty())
    return {};
  const QKeySequence key(item.keyEquivalent.toUpper());
  if (key.isEmpty())
    return {};
  qint64 mask = item.keyModifierMask;
  // Window shortcuts use Control in place of Command. For C with Command and Shift, 0x120000 loses
  // 0x100000 and gains 0x40000, giving 0x60000, Control and Shift. Other modes keep the mask as it
  // is.
  if (keys == Keys::WindowShortcut && (mask & HotKeyModifierMask::Command))
    mask = (mask & ~HotKeyModifierMask::Command) | HotKeyModifierMask::Control;
  return QKeySequence(QKeyCombination(qtModifiersFromCocoaModifiers(mask), key[0].key()));
}

void MenuRenderer::render(QMenu *menu, const MenuItemList &items, const IconProvider &icons,
                          Keys keys) {
  for (const MenuItemPtr &item : items) {
    // The action map and the triggered handler below hold raw item pointers, which this reference
    // keeps valid.
    keepAlive_.append(item);
    if (item->separator) {
      actions_.insert(item.get(), menu->addSeparator());
      continue;
    }
    QAction *action = nullptr;
    const QString text =
        item->subtitle.isEmpty() ? item->title : item->title + "\n " + item->subtitle;
    // An item with an empty submenu list becomes an ordinary action.
    if (!item->submenu.isEmpty()) {
      QMenu *sub = menu->addMenu(text);
      render(sub, item->submenu, icons, keys);
      action = sub->menuAction();
    } else {
      action = menu->addAction(text);
      MenuItem *raw = item.get();
      QObject::connect(action, &QAction::triggered, menu, [raw] {
        if (raw->run)
          raw->run(*raw);
      });
    }
    // Shown in the menu's shortcut column, written as the rest of the
    // program writes combinations. As a hint, the global hotkey does the
    // work; as the window's shortcut, the action does.
    if (const QKeySequence shortcut = shortcutFor(*item, keys); !shortcut.isEmpty()) {
      action->setText(action->text() + QLatin1Char('\t') + ShortcutText::text(shortcut));
      if (keys == Keys::WindowShortcut) {
        QList<QKeySequence> shortcuts{shortcut};
        if (!item->alternateShortcut.isEmpty())
          shortcuts.append(QKeySequence(item->alternateShortcut, QKeySequence::PortableText));
        action->setShortcuts(shortcuts);
        action->setShortcutContext(Qt::WindowShortcut);
      }
    }
    // The provider may be empty, as it is for the editor's menus, and calling an empty
    // std::function would throw.
    if (icons && !item->icon.isEmpty())
      action->setIcon(icons(item->icon));
    action->setEnabled(item->enabled);
    actions_.insert(item.get(), action);
  }
}

void MenuRenderer::refreshEnabled() {
  // A submenu holder is mapped to its menu's own action, so disabling it closes the way to the
  // entries inside without touching their flags.
  for (auto it = actions_.begin(); it != actions_.end(); ++it)
    if (it.value() && !it.key()->separator)
      it.value()->setEnabled(it.key()->enabled);
}
