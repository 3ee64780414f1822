#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>

// A menu as plain data: what the status menu and the editor's menus hold
// before they are rendered into Qt menus, and what tests compare.
struct MenuItem {
  bool separator = false;
  QString title;
  QString subtitle;           // second, greyed line (the fixed regions' position)
  QString action;             // the command's name, as logs and tests call it
  QString keyEquivalent;      // "R"; empty for none
  qint64 keyModifierMask = 0; // Command 0x100000, Shift 0x20000, Option 0x80000, Control 0x40000
  QString alternateShortcut;  // a second window shortcut in Qt's portable form ("Ctrl+Y")
  QString icon;               // icon-font glyph name (FontName), empty for none
  int tag = 0;
  bool enabled = true;
  QList<std::shared_ptr<MenuItem>> submenu;
  // What choosing the item does, bound by the menu's builder to the
  // command's operation; empty only for separators and submenu holders.
  std::function<void(const MenuItem &item)> run;

  static std::shared_ptr<MenuItem> makeSeparator() {
    auto s = std::make_shared<MenuItem>();
    s->separator = true;
    return s;
  }
};
using MenuItemPtr = std::shared_ptr<MenuItem>;
using MenuItemList = QList<MenuItemPtr>;
