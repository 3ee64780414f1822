#pragma once

#include "drawing/SKTGraphic.h"
#include "editor/EditorToolbar.h"
#include "editor/EditorViews.h"

#include <QHash>
#include <QObject>
#include <functional>

class EffectPopovers;
class QMouseEvent;
class SKTGraphicView;

// One row of the tool table: the palette row, its toolbar button, its
// action's name and the name remembered to restore the tool.
struct ToolTableRow {
  int row;
  const char *button;       // object name of the toolbar button
  const char *action;       // "DrawRectangle:"
  const char *remembered;   // "DrawRectangle:", or the next-time action
  const char *graphicClass; // empty for the pointer
};

// The drawing tools: every tool action by name, the tool-change steps that
// keep the palette, the toolbar looks and the remembered name in step, the
// hover switch to the pointer over graphics, and the arrow caption's
// follow-up caption text.
class ToolActions : public QObject {
  Q_OBJECT
public:
  static const QList<ToolTableRow> &table();

  ToolActions(EditorViews &views, EditorToolbar &toolbar, EffectPopovers &popovers,
              std::function<SKTGraphicView *()> canvas, QObject *parent = nullptr);

  // Performs the action of that name ("DrawArrow:", "DrawMagnifierNextTime:"
  // ...) with the given sender (may be null). Unknown names do nothing and
  // answer false.
  bool perform(const QString &name, QObject *sender = nullptr);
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
  void toolAction(int row, QToolButton *own, const QString &remembered);
  void nextTime(int row, const QString &name);
  QWidget *cursorHost() const;

  EditorViews &v_;
  EditorToolbar &toolbar_;
  EffectPopovers &popovers_;
  std::function<SKTGraphicView *()> canvas_;
  QHash<QString, std::function<void(QObject *)>> actions_;
  QString lastSelectedGraphicString_;
};
