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

void AppDelegate::performEditorMenuAction(const QString &a) {
  EditorWindow *e = iCanvasWindowController;
  if (!e)
    return; // no editor open: the menus do nothing
  if (a == "saveLocally")
    e->saveLocally();
  else if (a == "quickSaveAndShare")
    e->QuickShareWithZelcor();
  else if (a == "quickSaveAsVideoAndShare")
    e->btnSaveAsVideoAction();
  else if (a == "quickSaveAsGIFAndShare")
    e->btnSaveAsGifAction();
  else if (a == "saveAndShare")
    e->ShareWithZelcor();
  else if (a == "editNameAndTags")
    e->EditNameAndTags();
  else if (a == "emailAsAttachment")
    e->emailAttachment();
  else if (a == "emailAsLink")
    e->sendLink();
  else if (a == "copyToClipboard")
    e->copyToClipboard();
  else if (a == "print")
    e->print();
  else if (a == "clearAnnotation")
    e->clearAllAnnotations();
  else if (a == "closeCanvas")
    e->closeThisWindow();
  else if (a == "undo")
    e->undo();
  else if (a == "redo")
    e->redo();
  else if (a == "selectAll")
    e->selectAll();
  else if (a == "deselectAll")
    e->deselectAll();
}
