/*
 * Turns a press, its drags and its release into creating, moving, resizing or marquee selection.
 * createGraphic or a begin method fills state_, trackTo applies each new point, and end takes the
 * last point, runs the matching finish step and clears state_. A creation with a tool other than
 * crop opens an undo group at the press, so its ways out have to close that group and restore the
 * grouping mode. The crop tool works with undo registration off instead.
 */
#include "drawing/canvas/CanvasDragTracker.h"

#include "drawing/DrawingStrings.h"
#include "drawing/canvas/SKTGraphicView.h"
#include "platform/UndoManager.h"

#include <QMouseEvent>

#include <algorithm>
#include <cmath>

void CanvasDragTracker::createGraphic(const QString &className, QMouseEvent *event) {
  SKTGraphicView &v = view_;
  for (const auto &g : v.selectedGraphics())
    if (g->isCrop())
      return; // no new graphic while a crop frame waits to be applied
  auto *um = v.undoManager();
  state_ = State{};
  // Read once at the press, so that finishing takes the same branch even if the selected tool
  // changes during the drag.
  state_.cropTool = v.cropToolSelected();
  if (um) {
    state_.registrationWasEnabled = um->isUndoRegistrationEnabled();
    state_.groupsByEventBefore = um->groupsByEvent();
    if (state_.cropTool) {
      if (um->isUndoRegistrationEnabled())
        um->disableUndoRegistration();
    } else {
      // Grouping by event is off so that one group can span the separate press, drag and release
      // events.
      um->setGroupsByEvent(false);
      um->beginUndoGrouping();
      while (!um->isUndoRegistrationEnabled())
        um->enableUndoRegistration();
    }
  }
  v.changeSelectionIndexes({});
  const QPointF p = v.eventPoint(event);
  SKTGraphicPtr g =
      SKTGraphic::createWithStyle(className, v.fillColor, v.strokeColor, v.fontColor, v.font);
  if (!g) {
    // No graphic was made, so the group opened above is closed here; end will not do it, because
    // the mode is still None.
    if (um && !state_.cropTool) {
      um->endUndoGrouping();
      um->setGroupsByEvent(state_.groupsByEventBefore);
    }
    state_ = State{};
    return;
  }
  creating_ = g;
  if (g->isWatermark() && !v.watermarkUrl().isEmpty())
    g->setWatermarkUrl(v.watermarkUrl());
  g->setBounds(QRectF(p, QSizeF(0, 0)));
  v.isDoubleClickGraphic_ = false;
  // The graphic goes in at index 0, and finishCreation relies on this when it selects index 0.
  v.insertGraphics({g}, {0});
  state_.graphic = g;
  state_.start = state_.last = p;
  // The event belongs to the caller and may be gone by the release, when the caption callback
  // needs it, so a copy is kept.
  state_.pressEvent.reset(static_cast<QMouseEvent *>(event->clone()));
  if (g->isWatermark()) {
    finishCreation(); // a watermark is placed, not dragged
    state_ = State{};
    return;
  }
  const SKTGraphicClass *cls = SKTGraphic::graphicClass(className);
  state_.handle = cls ? cls->creationSizingHandle : 8;
  state_.mode = Mode::Create;
  // When the caller passes a release, no later event will finish the drag, so the creation ends at
  // once as a plain click.
  if (event->type() == QEvent::MouseButtonRelease)
    end(p);
}

void CanvasDragTracker::beginMove(const QPointF &p) {
  state_ = State{};
  state_.mode = Mode::Move;
  // The list is taken at the press, so a selection change during the drag does not alter what
  // moves.
  state_.moving = view_.selectedGraphics();
  state_.start = state_.last = p;
  view_.setCursor(Qt::ClosedHandCursor);
}

void CanvasDragTracker::beginResize(const SKTGraphicPtr &g, int handle, const QPointF &p) {
  state_ = State{};
  state_.mode = Mode::Resize;
  state_.graphic = g;
  state_.handle = handle;
  state_.start = state_.last = p;
}

void CanvasDragTracker::beginMarquee(const QPointF &p) {
  state_ = State{};
  state_.mode = Mode::Marquee;
  state_.start = state_.last = p;
  state_.marqueeStart = view_.selectionIndexes();
}

void CanvasDragTracker::swallowUntilUp() {
  state_ = State{};
  // Drags are ignored in this mode, and end returns it so the caller can tell a swallowed release
  // from a finished drag.
  state_.mode = Mode::SwallowUntilUp;
}

void CanvasDragTracker::trackTo(const QPointF &q) {
  SKTGraphicView &v = view_;
  switch (state_.mode) {
  case Mode::None:
  case Mode::SwallowUntilUp:
    return;
  case Mode::Create:
  case Mode::Resize:
    // The returned handle replaces the old one, so a graphic that switches handles during the drag
    // continues with the new one.
    state_.handle = state_.graphic->resizeByMovingHandle_toPoint(state_.handle, q);
    state_.last = q;
    return;
  case Mode::Move: {
    if (!state_.started) {
      // Motion below 2 in both directions counts as a click: from (100, 100), (101, 101) does
      // nothing and (102, 100) starts the move. Because last is still the start point, the first
      // step covers the whole distance and the graphics do not lag behind the pointer.
      if (std::abs(q.x() - state_.start.x()) < 2 && std::abs(q.y() - state_.start.y()) < 2)
        return;
      state_.started = true;
      v.isHidingHandles_ = true;
      v.invalidateHandlesOfGraphics(state_.moving);
    }
    if (q == state_.last)
      return;
    const QPointF d = q - state_.last;
    SKTGraphic::translateGraphics_byX_y(state_.moving, d.x(), d.y());
    v.pasteCascadeDelta_ += d;
    state_.moved = true;
    state_.last = q;
    return;
  }
  case Mode::Marquee: {
    const QPointF a = state_.start;
    // The minimum and the absolute differences allow a drag in any direction: from (50, 40) to
    // (20, 60) the band is at (20, 40), 30 wide and 20 high.
    const QRectF band(std::min(a.x(), q.x()), std::min(a.y(), q.y()), std::abs(q.x() - a.x()),
                      std::abs(q.y() - a.y()));
    state_.last = q;
    if (band == marquee_)
      return;
    // The old band's area is repainted before marquee_ is replaced, or its outline would stay on
    // the canvas.
    v.redisplay(marquee_.adjusted(-1, -1, 1, 1));
    marquee_ = band;
    v.redisplay(band.adjusted(-1, -1, 1, 1));
    // Each step starts from the selection at the press, so a graphic the band leaves again gets
    // its earlier state back. With 1 and 2 selected and the band over 2 and 3, the result is 1 and
    // 3.
    QList<int> sel = state_.marqueeStart;
    for (int i : v.indexesOfGraphicsIntersectingRect(band)) {
      if (sel.contains(i))
        sel.removeAll(i);
      else
        sel << i;
    }
    v.changeSelectionIndexes(sel);
    return;
  }
  }
}

CanvasDragTracker::Mode CanvasDragTracker::end(const QPointF &p) {
  const Mode mode = state_.mode;
  // The release can lie beyond the last drag point, so that remaining distance is applied first.
  if (mode != Mode::None && mode != Mode::SwallowUntilUp && p != state_.last)
    trackTo(p);
  switch (mode) {
  case Mode::None:
  case Mode::SwallowUntilUp:
    break;
  case Mode::Create:
    // A text is started by a plain click too (a hand's jitter of a point or
    // two is still a click): it gets a box at the click.
    if (!state_.graphic->sizeForClick().isEmpty() && state_.graphic->bounds().width() < 4 &&
        state_.graphic->bounds().height() < 4)
      state_.graphic->setBounds(QRectF(state_.start, state_.graphic->sizeForClick()));
    // A graphic left without a size is discarded: its drag reports nothing.
    if (state_.graphic->bounds().width() != 0 || state_.graphic->bounds().height() != 0)
      finishResize();
    // Called for a graphic without a size too, since this is where it is discarded and its undo
    // group closed.
    finishCreation();
    break;
  case Mode::Resize:
    finishResize();
    break;
  case Mode::Move:
    finishMove();
    break;
  case Mode::Marquee:
    view_.redisplay(marquee_.adjusted(-1, -1, 1, 1));
    marquee_ = QRectF();
    break;
  }
  // Cleared last, because the finish steps read the mode, the graphic and the saved undo settings.
  state_ = State{};
  return mode;
}

void CanvasDragTracker::finishCreation() {
  SKTGraphicView &v = view_;
  SKTGraphicPtr g = state_.graphic;
  auto *um = v.undoManager();
  const bool crop = state_.cropTool;
  const QRectF b = g->bounds();
  // One side is enough: a level line from (10, 10) to (60, 10) is 50 wide and 0 high, and is kept.
  if (b.width() != 0 || b.height() != 0) {
    if (v.delegate)
      v.delegate->toolDidSelect(g);
    v.changeSelectionIndexes({0});
    v.startEditingGraphic(g);
    if (!crop) {
      const QString name =
          drawing::localizedString(QStringLiteral("GraphicClassNames"), g->className());
      v.setUndoActionNameText(
          drawing::localizedString(QStringLiteral("UndoStrings"), QStringLiteral("Create %@"))
              .replace(QStringLiteral("%@"), name));
      if (um)
        um->endUndoGrouping();
    }
    if (v.delegate) {
      v.delegate->addGraphicsForVideo(g);
      if (g->startsCaption())
        v.delegate->addedArrowCaptionGraphic_withEvent(g, state_.pressEvent.get());
    }
  } else {
    discardCreatedGraphic();
  }
  if (g->isStep())
    v.stopEditing();
  // Restored after the group has been closed, either above or in discardCreatedGraphic.
  if (um && !crop)
    um->setGroupsByEvent(state_.groupsByEventBefore);
  creating_ = nullptr;
  v.redisplay(g->drawingBounds());
}

void CanvasDragTracker::discardCreatedGraphic() {
  SKTGraphicView &v = view_;
  auto *um = v.undoManager();
  if (!state_.cropTool) {
    // Undo the creation's own group: the graphic goes without a redo step.
    if (um) {
      // The group has to be closed before it can be undone, and registration is off meanwhile so
      // that the reversal is not recorded.
      um->endUndoGrouping();
      um->disableUndoRegistration();
      um->undoNestedGroup();
      um->enableUndoRegistration();
    }
    return;
  }
  // A crop click without a drag leaves no empty frame behind.
  const int i = v.indexOfGraphic(state_.graphic.get());
  if (i >= 0)
    v.removeGraphicsAtIndexes({i});
  // Registration comes back only if it was on at the press. A frame that is kept leaves it off
  // until getCropImage or removeCropView turns it on.
  if (um && state_.registrationWasEnabled && !um->isUndoRegistrationEnabled())
    um->enableUndoRegistration();
}

// Serves both a resize and a creation that ended with a size, so state_ must not be cleared before
// it runs.
void CanvasDragTracker::finishResize() {
  SKTGraphicView &v = view_;
  if (v.delegate)
    v.delegate->mouseExitedGraphic(nullptr);
  if (state_.mode == Mode::Resize)
    v.setUndoActionName(QStringLiteral("Resize")); // a creation is named when it closes
  if (v.delegate)
    v.delegate->refreshGraphicsForVideo({state_.graphic});
}

void CanvasDragTracker::finishMove() {
  SKTGraphicView &v = view_;
  // Comes before the early return because beginMove sets the closed hand even for a press that
  // never becomes a drag.
  v.unsetCursor();
  if (!state_.started)
    return; // a click without motion changes nothing
  // trackTo hid the handles when the move started; they are shown again and repainted at the new
  // positions.
  v.isHidingHandles_ = false;
  v.invalidateHandlesOfGraphics(state_.moving);
  if (state_.moved) {
    v.setUndoActionName(QStringLiteral("Move"));
    if (v.delegate)
      v.delegate->refreshGraphicsForVideo(state_.moving);
  }
}
