#pragma once

#include "drawing/SKTGraphic.h"
#include "drawing/ToolTable.h"
#include "editor/EditorToolbar.h"
#include "editor/EditorViews.h"

#include <QHash>
#include <QObject>
#include <functional>

class EffectPopovers;
class QMouseEvent;
class SKTGraphicView;

// The drawing tools: every tool action of the tool table by name, the
// tool-change steps that keep the palette, the toolbar looks and the
// remembered name in step, the hover switch to the pointer over graphics,
// and the arrow caption's follow-up caption text.
class ToolActions : public QObject {
  Q_OBJECT
public:
  ToolActions(EditorViews &views, EditorToolbar &toolbar, EffectPopovers &popovers,
              std::function<SKTGraphicView *()> canvas, QObject *parent = nullptr);

  // Performs the action of that name ("DrawArrow:", "DrawMagnifierNextTime:"
  // ...) with the given sender (may be null). Unknown names do nothing and
  // answer false.
  bool perform(const QString &name, QObject *sender = nullptr);
  // Performs the tool's own action.
  void choose(SKTToolRow row, QObject *sender = nullptr);
  QStringList actionNames() const { return actions_.keys(); }

  QString lastSelectedGraphicString() const { return lastSelectedGraphicString_; }
  void clearLastSelectedGraphicString() { lastSelectedGraphicString_.clear(); }

  // The cursor and popover steps after every tool change.
  void selectedToolDidChange();
  // The hover switch.
  void mouseEnteredGraphic(const SKTGraphicPtr &graphic);
  void mouseExitedGraphic();
  // After an arrow with caption was drawn: a caption at its start point,
  // then the pointer.
  void addedArrowCaptionGraphic_withEvent(QMouseEvent *event);

private:
  void toolAction(SKTToolRow row, QObject *sender);
  void showSelected(SKTToolRow row);
  void nextTime(SKTToolRow row);
  QWidget *cursorHost() const;

  EditorViews &v_;
  EditorToolbar &toolbar_;
  EffectPopovers &popovers_;
  std::function<SKTGraphicView *()> canvas_;
  QHash<QString, std::function<void(QObject *)>> actions_;
  QString lastSelectedGraphicString_;
};
