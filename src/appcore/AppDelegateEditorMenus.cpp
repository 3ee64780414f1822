// The editor's File and Edit menus, on the editor window while one is open.
#include "appcore/AppDelegate.h"

#include "appcore/menu/EditorMenus.h"

void AppDelegate::createFileMenu() {
  // The menus of the open editor's mode and file record.
  static const EditorOpening none;
  const EditorOpening &opened = iCanvasWindowController ? iCanvasWindowController->opening() : none;
  editorMenus_->createFileMenu(opened.isGif(), opened.isVideo(), opened.hasTags());
}

void AppDelegate::addMenuItems() {
  if (iCanvasWindowController)
    editorMenus_->addMenuItems(iCanvasWindowController->window());
}

void AppDelegate::removeMenuItems() {
  editorMenus_->removeMenuItems();
}

void AppDelegate::enableSaveMenuOptions(bool flag) {
  editorMenus_->enableSaveMenuOptions(flag);
}

void AppDelegate::enableSelectAllButton(bool flag) {
  editorMenus_->enableEditItem(0, flag);
}

void AppDelegate::enableDeselectAllButton(bool flag) {
  if (editorMenus_->editItemEnabled(1) == flag)
    return; // nothing to change, the menu bar is left alone
  editorMenus_->enableEditItem(1, flag);
}

void AppDelegate::enableUndoButton(bool flag) {
  editorMenus_->enableEditItem(2, flag);
}

void AppDelegate::enableRedoButton(bool flag) {
  editorMenus_->enableEditItem(3, flag);
}
