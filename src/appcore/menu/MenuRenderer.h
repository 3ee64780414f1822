#pragma once

#include "appcore/menu/MenuModel.h"

#include <QHash>
#include <QIcon>
#include <QKeySequence>

#include <functional>

class QAction;
class QMenu;

// Renders menu items into a QMenu and keeps each item's action, so that an
// item's enabled state can be pushed to the screen later.
class MenuRenderer {
public:
  using Trigger = std::function<void(const MenuItem &item)>;
  using IconProvider = std::function<QIcon(const QString &glyphName)>;

  void render(QMenu *menu, const MenuItemList &items, const Trigger &trigger,
              const IconProvider &icons = {});
  void refreshEnabled(); // copy every item's enabled state to its action
  QAction *actionFor(const MenuItem *item) const { return actions_.value(item); }
  void clear() { actions_.clear(); }

  // Key equivalent of an item: the modifiers of its mask and its key.
  static QKeySequence shortcutFor(const MenuItem &item);

private:
  QHash<const MenuItem *, QAction *> actions_;
  QList<MenuItemPtr> keepAlive_;
};
