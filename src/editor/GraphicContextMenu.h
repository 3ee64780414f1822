#pragma once

#include "drawing/SKTGraphic.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <functional>

class QMenu;
class SKTGraphicView;
class QAction;

// The canvas's context menu for the graphic under a right click: select,
// copy, paste, delete and stacking commands.
class GraphicContextMenu : public QObject {
  Q_OBJECT
public:
  GraphicContextMenu(std::function<SKTGraphicView *()> canvas, std::function<void()> clearAll,
                     QObject *parent = nullptr);
  ~GraphicContextMenu() override;

  // Keeps the graphic, builds the menu and pops it up at the pointer (tests
  // set popUp to false and read contextMenu()).
  void rightMouseDownGraphic(const SKTGraphicPtr &graphic, bool popUp = true);
  QMenu *createContextMenu();
  QMenu *contextMenu() const { return contextMenu_; }
  SKTGraphicPtr rightClickedGraphic() const { return rightClickedGraphic_; }

  // Whether the pasteboard holds graphics that decode.
  static bool canPasteGraphics();

private:
  QAction *add(QMenu *menu, const QString &title, std::function<void()> action);

  std::function<SKTGraphicView *()> canvas_;
  std::function<void()> clearAll_;
  SKTGraphicPtr rightClickedGraphic_;
  QPointer<QMenu> contextMenu_;
};
