#include "appcore/menu/MenuRenderer.h"

#include <QAction>
#include <QMenu>

QKeySequence MenuRenderer::shortcutFor(const MenuItem &item) {
  if (item.keyEquivalent.isEmpty())
    return {};
  // Command is the Super key here, Option is Alt.
  int mods = 0;
  if (item.keyModifierMask & 0x100000)
    mods |= Qt::MetaModifier;
  if (item.keyModifierMask & 0x20000)
    mods |= Qt::ShiftModifier;
  if (item.keyModifierMask & 0x80000)
    mods |= Qt::AltModifier;
  if (item.keyModifierMask & 0x40000)
    mods |= Qt::ControlModifier;
  const QKeySequence key(item.keyEquivalent.toUpper());
  if (key.isEmpty())
    return {};
  return QKeySequence(key[0].key() | Qt::KeyboardModifiers(mods));
}

void MenuRenderer::render(QMenu *menu, const MenuItemList &items, const Trigger &trigger,
                          const IconProvider &icons) {
  for (const MenuItemPtr &item : items) {
    keepAlive_.append(item);
    if (item->separator) {
      actions_.insert(item.get(), menu->addSeparator());
      continue;
    }
    QAction *action = nullptr;
    const QString text =
        item->subtitle.isEmpty() ? item->title : item->title + "\n " + item->subtitle;
    if (!item->submenu.isEmpty()) {
      QMenu *sub = menu->addMenu(text);
      render(sub, item->submenu, trigger, icons);
      action = sub->menuAction();
    } else {
      action = menu->addAction(text);
      MenuItem *raw = item.get();
      QObject::connect(action, &QAction::triggered, menu, [trigger, raw] {
        if (trigger)
          trigger(*raw);
      });
    }
    // Shown in the menu as a hint; the global hotkey itself does the work.
    const QKeySequence shortcut = shortcutFor(*item);
    if (!shortcut.isEmpty()) {
      action->setShortcut(shortcut);
      action->setShortcutContext(Qt::WidgetShortcut);
    }
    if (icons && !item->icon.isEmpty())
      action->setIcon(icons(item->icon));
    action->setEnabled(item->enabled);
    actions_.insert(item.get(), action);
  }
}

void MenuRenderer::refreshEnabled() {
  for (auto it = actions_.begin(); it != actions_.end(); ++it)
    if (it.value() && !it.key()->separator)
      it.value()->setEnabled(it.key()->enabled);
}
