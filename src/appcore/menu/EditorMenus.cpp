#include "appcore/menu/EditorMenus.h"

#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace {

MenuItemPtr entry(const QString &title, const QString &action, const QString &key = {},
                  qint64 mask = 0) {
  auto m = std::make_shared<MenuItem>();
  m->title = title;
  m->action = action;
  m->keyEquivalent = key;
  m->keyModifierMask = mask;
  return m;
}

constexpr qint64 kCommand = 0x100000;
constexpr qint64 kShift = 0x20000;

} // namespace

MenuItemList buildFileMenu(bool isGif, bool isVideo, bool hasTags) {
  MenuItemList items;
  if (isGif) {
    auto first = entry("Save Online (1-click)", "");
    first->submenu = {entry("As Video", "quickSaveAsVideoAndShare"),
                      entry("As GIF", "quickSaveAsGIFAndShare")};
    items.append(first);
  } else {
    items.append(entry("Save Online (1-click)", "quickSaveAndShare"));
  }
  items.append(entry("Save Online", "saveAndShare"));
  items.append(entry("Save Locally", "saveLocally"));
  if (hasTags)
    items.append(entry("Edit Name and Tags", "editNameAndTags"));
  if (isVideo) {
    items.append(entry("Email as link", "emailAsLink"));
    items.append(MenuItem::makeSeparator());
    items.append(entry("Discard", "closeCanvas"));
  } else {
    items.append(entry("Copy to clipboard", "copyToClipboard", "C", kCommand | kShift));
    auto email = entry("Email", "");
    email->submenu = {entry("As attachment", "emailAsAttachment"), entry("As link", "emailAsLink")};
    items.append(email);
    items.append(entry("Print", "print", "P", kCommand));
    items.append(MenuItem::makeSeparator());
    items.append(entry("Clear all annotations", "clearAnnotation"));
    items.append(entry("Discard", "closeCanvas"));
  }
  return items;
}

QKeySequence fileMenuShortcut(const QString &action) {
  for (const MenuItemPtr &item : buildFileMenu(false, false, false))
    if (item->action == action)
      return MenuRenderer::shortcutFor(*item, MenuRenderer::Keys::WindowShortcut);
  return {};
}

MenuItemList buildEditMenu() {
  auto redo = entry("Redo", "redo", "Z", kCommand | kShift);
  redo->alternateShortcut = QStringLiteral("Ctrl+Y"); // the other redo key on this desktop
  return {entry("Select All", "selectAll", "A", kCommand),
          entry("Deselect All", "deselectAll", "A", kCommand | kShift),
          entry("Undo", "undo", "Z", kCommand), redo};
}

EditorMenuBar::~EditorMenuBar() {
  removeMenuItems();
}

void EditorMenuBar::createFileMenu(bool isGif, bool isVideo, bool hasTags) {
  file_ = buildFileMenu(isGif, isVideo, hasTags);
  if (bar_)
    renderMenus();
}

void EditorMenuBar::renderMenus() {
  renderer_.clear();
  bar_->clear();
  QMenu *file = bar_->addMenu("File");
  renderer_.render(file, file_, trigger_, {}, MenuRenderer::Keys::WindowShortcut);
  QMenu *edit = bar_->addMenu("Edit");
  renderer_.render(edit, edit_, trigger_, {}, MenuRenderer::Keys::WindowShortcut);
}

void EditorMenuBar::addMenuItems(QWidget *window) {
  if (!window)
    return;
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
  if (qobject_cast<QMainWindow *>(window_.data())) {
    bar_->clear(); // the window keeps its (now empty) menu bar
  } else {
    if (window_ && window_->layout() && window_->layout()->menuBar() == bar_)
      window_->layout()->setMenuBar(nullptr);
    delete bar_.data();
  }
  bar_ = nullptr;
  window_ = nullptr;
}

void EditorMenuBar::enableSaveMenuOptions(bool flag) {
  for (const MenuItemPtr &m : file_)
    if (!m->separator)
      m->enabled = flag; // items inside submenus keep their state
  renderer_.refreshEnabled();
}

void EditorMenuBar::enableEditItem(int index, bool flag) {
  if (index < 0 || index >= edit_.size())
    return;
  edit_.at(index)->enabled = flag;
  renderer_.refreshEnabled();
}

bool EditorMenuBar::editItemEnabled(int index) const {
  return index >= 0 && index < edit_.size() && edit_.at(index)->enabled;
}
