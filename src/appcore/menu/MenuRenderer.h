#pragma once

#include "appcore/menu/MenuModel.h"

#include <QHash>
#include <QIcon>
#include <QKeySequence>

#include <functional>

class QAction;
class QMenu;

// Renders menu items into a QMenu and keeps each item's action, so that an
// item's enabled state can be pushed to the screen later. Choosing an item
// runs the command it was built with.
class MenuRenderer {
public:
  using IconProvider = std::function<QIcon(const QString &glyphName)>;

  // How an item's key equivalent works: as a hint beside a global hotkey
  // that does the work (the tray menu), or as the window's own shortcut
  // (a window's menu bar), where Command is Ctrl as in every program here.
  enum class Keys { Hint, WindowShortcut };

  void render(QMenu *menu, const MenuItemList &items, const IconProvider &icons = {},
              Keys keys = Keys::Hint);
  void refreshEnabled(); // copy every item's enabled state to its action
  QAction *actionFor(const MenuItem *item) const { return actions_.value(item); }
  void clear() { actions_.clear(); }

  // Key equivalent of an item: the modifiers of its mask and its key, with
  // Command as Super (global hotkeys) or as Ctrl (a window's own commands).
  static QKeySequence shortcutFor(const MenuItem &item, Keys keys = Keys::Hint);

private:
  QHash<const MenuItem *, QAction *> actions_;
  QList<MenuItemPtr> keepAlive_;
};
