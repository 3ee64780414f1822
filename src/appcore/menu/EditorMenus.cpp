/*
 * Describes the editor's File and Edit menus as lists of items bound to editor operations, then
 * draws them into a menu bar on the editor's window. The item lists hold the state: enabling or
 * disabling changes an item's flag and the renderer copies it to the drawn action. The File list
 * may be built before or after the bar is attached, because attaching draws whatever the list
 * holds and rebuilding redraws an attached bar.
 */
#include "appcore/menu/EditorMenus.h"

#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace {

using Operation = void (EditorWindow::*)();

// An item that runs op on the editor open when it is chosen.
MenuItemPtr entry(const QString &title, const char *name, Operation op, const EditorTarget &target,
                  const QString &key = {}, qint64 mask = 0) {
  auto m = std::make_shared<MenuItem>();
  m->title = title;
  m->action = QString::fromLatin1(name);
  // The target is asked at the moment of choosing, so the item follows whichever editor is open
  // then. The first test covers an empty function, such as the one fileMenuShortcut passes.
  m->run = [target, op](const MenuItem &) {
    if (EditorWindow *e = target ? target() : nullptr)
      (e->*op)();
  };
  m->keyEquivalent = key;
  m->keyModifierMask = mask;
  return m;
}

// An item that only holds its submenu.
MenuItemPtr holder(const QString &title, MenuItemList submenu) {
  // No run function is set, since choosing this entry just opens its submenu.
  auto m = std::make_shared<MenuItem>();
  m->title = title;
  m->submenu = std::move(submenu);
  return m;
}

constexpr qint64 kCommand = 0x100000;
constexpr qint64 kShift = 0x20000;

} // namespace

MenuItemList buildFileMenu(bool isGif, bool isVideo, bool hasTags, const EditorTarget &t) {
  using E = EditorWindow;
  MenuItemList items;
  if (isGif) {
    items.append(holder("Save Online (1-click)",
                        {entry("As Video", "quickSaveAsVideoAndShare", &E::btnSaveAsVideoAction, t),
                         entry("As GIF", "quickSaveAsGIFAndShare", &E::btnSaveAsGifAction, t)}));
  } else {
    items.append(entry("Save Online (1-click)", "quickSaveAndShare", &E::QuickShareWithZelcor, t));
  }
  items.append(entry("Save Online", "saveAndShare", &E::ShareWithZelcor, t));
  items.append(entry("Save Locally", "saveLocally", &E::saveLocally, t));
  if (hasTags)
    items.append(entry("Edit Name and Tags", "editNameAndTags", &E::EditNameAndTags, t));
  if (isVideo) {
    items.append(entry("Email as link", "emailAsLink", &E::sendLink, t));
    items.append(MenuItem::makeSeparator());
    items.append(entry("Discard", "closeCanvas", &E::closeThisWindow, t));
  } else {
    items.append(entry("Copy to clipboard", "copyToClipboard", &E::copyToClipboard, t, "C",
                       kCommand | kShift));
    items.append(
        holder("Email", {entry("As attachment", "emailAsAttachment", &E::emailAttachment, t),
                         entry("As link", "emailAsLink", &E::sendLink, t)}));
    items.append(entry("Print", "print", &E::print, t, "P", kCommand));
    items.append(MenuItem::makeSeparator());
    items.append(entry("Clear all annotations", "clearAnnotation", &E::clearAllAnnotations, t));
    items.append(entry("Discard", "closeCanvas", &E::closeThisWindow, t));
  }
  return items;
}

QKeySequence fileMenuShortcut(const QString &action) {
  // Builds a throwaway image editor menu with no target, because only the key data is read.
  // Submenus aren't searched: "print" finds P, while "emailAsAttachment" gives an empty sequence.
  for (const MenuItemPtr &item : buildFileMenu(false, false, false, {}))
    if (item->action == action)
      return MenuRenderer::shortcutFor(*item, MenuRenderer::Keys::WindowShortcut);
  return {};
}

MenuItemList buildEditMenu(const EditorTarget &t) {
  using E = EditorWindow;
  auto redo = entry("Redo", "redo", &E::redo, t, "Z", kCommand | kShift);
  redo->alternateShortcut = QStringLiteral("Ctrl+Y"); // the other redo key on this desktop
  // The order is relied on by enableEditItem and editItemEnabled, which index this list, so a new
  // entry in the middle would shift the later positions.
  return {entry("Select All", "selectAll", &E::selectAll, t, "A", kCommand),
          entry("Deselect All", "deselectAll", &E::deselectAll, t, "A", kCommand | kShift),
          entry("Undo", "undo", &E::undo, t, "Z", kCommand), redo};
}

EditorMenuBar::~EditorMenuBar() {
  // Actions left behind in a main window's bar could outlive the items they point to.
  removeMenuItems();
}

void EditorMenuBar::createFileMenu(bool isGif, bool isVideo, bool hasTags) {
  file_ = buildFileMenu(isGif, isVideo, hasTags, target_);
  if (bar_)
    renderMenus();
}

void EditorMenuBar::renderMenus() {
  // Both menus are drawn again even if only File changed, since clearing the bar removes Edit too.
  renderer_.clear();
  bar_->clear();
  QMenu *file = bar_->addMenu("File");
  renderer_.render(file, file_, {}, MenuRenderer::Keys::WindowShortcut);
  QMenu *edit = bar_->addMenu("Edit");
  renderer_.render(edit, edit_, {}, MenuRenderer::Keys::WindowShortcut);
}

void EditorMenuBar::addMenuItems(QWidget *window) {
  if (!window)
    return;
  // Detaching first keeps a second call from stacking another bar on a plain widget.
  removeMenuItems();
  window_ = window;
  if (auto *main = qobject_cast<QMainWindow *>(window)) {
    bar_ = main->menuBar();
  } else {
    bar_ = new QMenuBar(window);
    if (window->layout())
      window->layout()->setMenuBar(bar_);
  }
  renderMenus();
}

void EditorMenuBar::removeMenuItems() {
  renderer_.clear();
  if (!bar_)
    return;
  // The kind of window tells who made the bar: a main window supplied its own, while a plain
  // widget got one from addMenuItems, which is deleted here.
  if (qobject_cast<QMainWindow *>(window_.data())) {
    bar_->clear(); // the window keeps its (now empty) menu bar
  } else {
    // The layout lets go of the bar before it is deleted, but only if it still holds this one.
    if (window_ && window_->layout() && window_->layout()->menuBar() == bar_)
      window_->layout()->setMenuBar(nullptr);
    delete bar_.data();
  }
  bar_ = nullptr;
  window_ = nullptr;
}

void EditorMenuBar::enableSaveMenuOptions(bool flag) {
  // This reaches each top-level entry, Discard included. createFileMenu makes new items that start
  // enabled, so a disabled state doesn't survive a rebuild.
  for (const MenuItemPtr &m : file_)
    if (!m->separator)
      m->enabled = flag; // items inside submenus keep their state
  renderer_.refreshEnabled();
}

void EditorMenuBar::enableEditItem(int index, bool flag) {
  if (index < 0 || index >= edit_.size())
    return;
  // The Edit items are made once in the constructor, so this flag also holds when the menus are
  // drawn again.
  edit_.at(index)->enabled = flag;
  renderer_.refreshEnabled();
}

bool EditorMenuBar::editItemEnabled(int index) const {
  return index >= 0 && index < edit_.size() && edit_.at(index)->enabled;
}
