#pragma once

#include "appcore/EditorWindow.h"
#include "appcore/menu/MenuModel.h"
#include "appcore/menu/MenuRenderer.h"

#include <QPointer>

#include <QMenuBar>
#include <QWidget>

// The editor the menus act on when an item is chosen; null when none is
// open, and then the items do nothing.
using EditorTarget = std::function<EditorWindow *()>;

// The editor's File menu for its mode: image editor, movie editor, or the
// GIF/MP4 maker (tested first: it decides only the first item). Each item is
// bound to the editor's operation it runs.
MenuItemList buildFileMenu(bool isGif, bool isVideo, bool hasTags, const EditorTarget &target);

// The key of the image editor's File menu entry with this action (the Save
// menu's entries of the same action use it too); empty when it has none.
QKeySequence fileMenuShortcut(const QString &action);

// The Edit menu, addressed by position: 0 Select All, 1 Deselect All,
// 2 Undo, 3 Redo.
MenuItemList buildEditMenu(const EditorTarget &target);

// The File and Edit menus of the open editor, in a menu bar installed on
// the editor's window while it is open.
class EditorMenuBar {
public:
  explicit EditorMenuBar(EditorTarget target)
      : target_(std::move(target)), edit_(buildEditMenu(target_)) {}
  ~EditorMenuBar();

  void createFileMenu(bool isGif, bool isVideo, bool hasTags);
  // Installs the menu bar on window (a QMainWindow's menu bar, or the top of
  // a plain widget's layout). The editor subsystem may also call it itself.
  void addMenuItems(QWidget *window);
  void removeMenuItems();
  bool isAttached() const { return bar_ != nullptr; }

  void enableSaveMenuOptions(bool flag);
  void enableEditItem(int index, bool flag);
  bool editItemEnabled(int index) const;

  const MenuItemList &fileItems() const { return file_; }
  const MenuItemList &editItems() const { return edit_; }
  QMenuBar *menuBar() const { return bar_; }

private:
  void renderMenus();

  EditorTarget target_;
  MenuItemList file_;
  MenuItemList edit_;
  QPointer<QMenuBar> bar_;
  QPointer<QWidget> window_;
  MenuRenderer renderer_;
};
