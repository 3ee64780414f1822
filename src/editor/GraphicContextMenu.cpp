/*
 * Builds a fresh menu for each right click and ties its entries to canvas operations. The clicked
 * graphic is stored first, because building the menu reads it to decide which entries are enabled.
 * The canvas is looked up only when an entry is triggered, and an entry does nothing if there is
 * none by then.
 */
#include "editor/GraphicContextMenu.h"

#include "drawing/SKTGraphicProperties.h"
#include "drawing/canvas/SKTGraphicView.h"
#include "platform/Pasteboard.h"

#include <QCursor>
#include <QMenu>

GraphicContextMenu::GraphicContextMenu(std::function<SKTGraphicView *()> canvas,
                                       std::function<void()> clearAll, QObject *parent)
    : QObject(parent), canvas_(std::move(canvas)), clearAll_(std::move(clearAll)) {}

GraphicContextMenu::~GraphicContextMenu() {
  // The menu is created without a parent, so it has to be deleted here; a null pointer is
  // harmless.
  delete contextMenu_.data();
}

bool GraphicContextMenu::canPasteGraphics() {
  auto &pb = platform::Pasteboard::general();
  const QString graphicsType = QLatin1String(SKTGraphicProperties::PasteboardTypeName);
  const QString first =
      pb.availableTypeFromArray({graphicsType, platform::Pasteboard::FileNamesType});
  if (first != graphicsType)
    return false;
  // The right type is not enough: data that fails to decode, or decodes to an empty list, also
  // counts as nothing to paste.
  const auto graphics = SKTGraphic::graphicsWithPasteboardData_error(pb.dataForType(graphicsType));
  return graphics && !graphics->isEmpty();
}

QAction *GraphicContextMenu::add(QMenu *menu, const QString &title, std::function<void()> action) {
  QAction *a = menu->addAction(title);
  if (action)
    connect(a, &QAction::triggered, this, std::move(action));
  else
    a->setEnabled(false); // an entry without an action shows disabled
  return a;
}

QMenu *GraphicContextMenu::createContextMenu() {
  // Checked once per build, so Paste does not follow later pasteboard changes while this menu
  // exists.
  const bool canPaste = canPasteGraphics();
  delete contextMenu_.data();
  auto *menu = new QMenu;
  menu->setObjectName(QStringLiteral("contextMenu"));
  contextMenu_ = menu;
  const bool clicked = bool(rightClickedGraphic_);
  // The actions act on the graphic of this right click, kept by value.
  const SKTGraphicPtr g = rightClickedGraphic_;
  auto canvas = canvas_;
  auto onCanvas = [canvas](void (SKTGraphicView::*op)()) {
    return [canvas, op] {
      if (SKTGraphicView *c = canvas())
        (c->*op)();
    };
  };
  auto onGraphic = [canvas, g](void (SKTGraphicView::*op)(const SKTGraphicPtr &)) {
    return [canvas, g, op] {
      if (SKTGraphicView *c = canvas())
        (c->*op)(g);
    };
  };
  using Action = std::function<void()>;
  add(menu, tr("Select All"), onCanvas(&SKTGraphicView::selectAll));
  // The explicit Action gives both branches one type; the nullptr branch becomes an empty
  // function, which add shows as disabled.
  add(menu, tr("Unselect All"), clicked ? Action(onCanvas(&SKTGraphicView::deselectAll)) : nullptr);
  menu->addSeparator();
  add(menu, tr("Copy"), clicked ? Action(onCanvas(&SKTGraphicView::copy)) : nullptr);
  add(menu, tr("Paste"), canPaste ? Action(onCanvas(&SKTGraphicView::paste)) : nullptr);
  menu->addSeparator();
  add(menu, tr("Delete"), clicked ? Action(onGraphic(&SKTGraphicView::deleteGraphic)) : nullptr);
  add(menu, tr("Delete All"), [this] {
    if (clearAll_)
      clearAll_();
  });
  menu->addSeparator();
  add(menu, tr("Move to Front"),
      clicked ? Action(onGraphic(&SKTGraphicView::bringGraphicToFront)) : nullptr);
  add(menu, tr("Move to Back"),
      clicked ? Action(onGraphic(&SKTGraphicView::sendGraphicToBack)) : nullptr);
  return menu;
}

void GraphicContextMenu::rightMouseDownGraphic(const SKTGraphicPtr &graphic, bool popUp) {
  rightClickedGraphic_ = graphic;
  QMenu *menu = createContextMenu();
  if (menu && popUp)
    menu->popup(QCursor::pos());
}
