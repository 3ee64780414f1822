// Mouse, keyboard and wheel input of the canvas. Drags are handed to the
// drag tracker: a press begins one, moves advance it, the release ends it.
#include "drawing/canvas/SKTGraphicView.h"

#include "drawing/DrawingStrings.h"
#include "platform/UndoManager.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>

QPointF SKTGraphicView::eventPoint(const QMouseEvent *event) const {
  return canvasPointFromWidget(event->position());
}

// Looks the key up in the UndoStrings table, so callers pass a fixed key such as "Nudge" and the
// menu shows the localized text.
void SKTGraphicView::setUndoActionName(const QString &key) {
  setUndoActionNameText(drawing::localizedString(QStringLiteral("UndoStrings"), key));
}

// The action keeps its present name while the crop tool is selected, and nothing happens when the
// view has no undo manager.
void SKTGraphicView::setUndoActionNameText(const QString &text) {
  if (cropToolSelected())
    return;
  if (auto *um = undoManager())
    um->setActionName(text);
}

// ---------------------------------------------------------------------------
// Mouse-down

void SKTGraphicView::mousePressEvent(QMouseEvent *event) {
  if (event->button() == Qt::RightButton) {
    rightMouseDown(event);
    return;
  }
  if (event->button() != Qt::LeftButton)
    return;
  if (tracker_.isTracking())
    tracker_.end(tracker_.lastPoint()); // a press without its release: close the old drag
  if (delegate)
    delegate->mouseClickedGraphic();
  // An open editor must be closed before the press is interpreted: startEditingGraphic refuses to
  // start while there is an editing view, and the step branch below relies on it.
  stopEditing();
  const QPointF p = eventPoint(event);
  // A class name means that the selected tool draws; an empty one sends the press on to selection.
  const QString cls = SKTToolPaletteController::graphicClassNameForRow(selectedToolRow());
  if (!cls.isEmpty()) {
    const SKTGraphicPtr hit = graphicUnderPoint_index_isSelected_handle(p);
    if (hit && hit->isStep()) {
      startEditingGraphic(hit); // clicking a step with a drawing tool edits it
      return;
    }
    // If the creation leaves no drag running, the delegate has to be told here, because
    // mouseReleaseEvent returns early when nothing is tracked.
    createGraphicOfClass_withEvent(cls, event);
    // doubleClickSelected(no) follows when the creation drag ends.
    if (!tracker_.isTracking() && delegate)
      delegate->doubleClickSelected(false);
    return;
  }
  if (delegate)
    delegate->mouseExitedGraphic(nullptr);
  selectAndTrackMouseWithEvent(event);
  if (!tracker_.isTracking() && delegate)
    delegate->doubleClickSelected(isDoubleClickGraphic_);
}

// Qt sends this event in place of the second press, so it has to do the work of a press itself,
// including the start of a drag.
void SKTGraphicView::mouseDoubleClickEvent(QMouseEvent *event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mouseDoubleClickEvent(event);
    return;
  }
  if (delegate)
    delegate->mouseClickedGraphic();
  stopEditing();
  const QPointF p = eventPoint(event);
  // With any other tool the second click counts as one more press, so quick clicks can each create
  // or edit a graphic.
  if (selectedToolRow() != SKTToolRow::Selection) {
    mousePressEvent(event);
    return;
  }
  if (const SKTGraphicPtr g = graphicUnderPoint_index_isSelected_handle(p)) {
    // The flag marks text-like graphics only; doubleClickSelected passes it on, here or when a
    // drag ends.
    if (g->isTextLike())
      isDoubleClickGraphic_ = true;
    startEditingGraphic(g);
  } else {
    selectAndTrackMouseWithEvent(event);
  }
  if (!tracker_.isTracking() && delegate)
    delegate->doubleClickSelected(isDoubleClickGraphic_);
}

void SKTGraphicView::mouseMoveEvent(QMouseEvent *event) {
  const QPointF p = eventPoint(event);
  if (!tracker_.isTracking()) {
    // Hovering is reported only with the left button up. A held button without a tracked drag does
    // nothing.
    if (!(event->buttons() & Qt::LeftButton))
      hover(p);
    return;
  }
  tracker_.trackTo(p);
}

void SKTGraphicView::mouseReleaseEvent(QMouseEvent *event) {
  if (event->button() != Qt::LeftButton || !tracker_.isTracking())
    return;
  // end() closes the drag and returns its mode, which is needed afterwards: a creation drag
  // reports false whatever the double-click flag says.
  const CanvasDragTracker::Mode mode = tracker_.end(eventPoint(event));
  if (delegate)
    delegate->doubleClickSelected(mode == CanvasDragTracker::Mode::Create ? false
                                                                          : isDoubleClickGraphic_);
}

// ---------------------------------------------------------------------------
// Creation, selection and drags

void SKTGraphicView::createGraphicOfClass_withEvent(const QString &className, QMouseEvent *event) {
  tracker_.createGraphic(className, event);
}

// A drag started from a release would have no later release to end it, so such events are ignored.
// The resize and marquee starters keep the same rule.
void SKTGraphicView::moveSelectedGraphicsWithEvent(QMouseEvent *event) {
  if (event->type() != QEvent::MouseButtonRelease)
    tracker_.beginMove(eventPoint(event));
}

void SKTGraphicView::resizeGraphic_usingHandle_withEvent(const SKTGraphicPtr &graphic, int handle,
                                                         QMouseEvent *event) {
  if (graphic && event->type() != QEvent::MouseButtonRelease)
    tracker_.beginResize(graphic, handle, eventPoint(event));
}

void SKTGraphicView::marqueeSelectWithEvent(QMouseEvent *event) {
  if (event->type() != QEvent::MouseButtonRelease)
    tracker_.beginMarquee(eventPoint(event));
}

// One hit test decides everything, in this order: a handle resizes, shift toggles the graphic, a
// plain press selects it and starts a move, and empty canvas starts a marquee.
void SKTGraphicView::selectAndTrackMouseWithEvent(QMouseEvent *event) {
  const QPointF p = eventPoint(event);
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  int index = -1;
  bool isSelected = false;
  int handle = 0;
  const SKTGraphicPtr g =
      graphicUnderPoint_index_isSelected_handle(p, &index, &isSelected, &handle);
  if (g) {
    if (delegate)
      delegate->toolDidSelect(g);
    // Handle 0 means the body of the graphic. Any other handle starts a resize and leaves the
    // selection as it is.
    if (handle != 0) {
      resizeGraphic_usingHandle_withEvent(g, handle, event);
      return;
    }
    QList<int> sel = selectionIndexes();
    // Shift on a selected graphic takes it out: with {1, 3} selected, pressing 3 leaves {1}. The
    // rest of the gesture is swallowed so that it cannot drag the graphics that remain.
    if (shift && isSelected) {
      sel.removeAll(index);
      changeSelectionIndexes(sel);
      if (event->type() != QEvent::MouseButtonRelease)
        tracker_.swallowUntilUp();
      return;
    }
    // Shift on an unselected graphic adds it, so {1} becomes {1, 3} and the move below carries
    // both.
    if (shift) {
      sel << index;
      changeSelectionIndexes(sel);
    } else if (!isSelected) {
      // Reached only for an unselected graphic. A plain press on a selected one keeps the whole
      // selection, which lets several graphics be dragged together.
      changeSelectionIndexes({index});
      if (g->isWatermark() && btnRotate_)
        btnRotate_->show();
    }
    moveSelectedGraphicsWithEvent(event);
    return;
  }
  // Shift keeps the current selection when the press lands on empty canvas; the marquee starts
  // either way.
  if (!shift)
    changeSelectionIndexes({});
  marqueeSelectWithEvent(event);
}

// Applies the selection rules of selectAndTrackMouseWithEvent without starting a move, resize or
// marquee, as a right click needs. A plain click on a selected graphic again keeps the others
// selected.
void SKTGraphicView::selectGraphic(QMouseEvent *event) {
  const QPointF p = eventPoint(event);
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  int index = -1;
  bool isSelected = false;
  const SKTGraphicPtr g = graphicUnderPoint_index_isSelected_handle(p, &index, &isSelected);
  if (!g) {
    if (!shift)
      changeSelectionIndexes({});
    return;
  }
  if (delegate)
    delegate->toolDidSelect(g);
  QList<int> sel = selectionIndexes();
  if (shift && isSelected) {
    sel.removeAll(index);
    changeSelectionIndexes(sel);
    if (event->type() == QEvent::MouseButtonPress)
      tracker_.swallowUntilUp();
  } else if (shift) {
    sel << index;
    changeSelectionIndexes(sel);
  } else if (!isSelected) {
    changeSelectionIndexes({index});
    if (g->isWatermark() && btnRotate_)
      btnRotate_->show();
  }
}

// ---------------------------------------------------------------------------
// Hover and right click

void SKTGraphicView::hover(const QPointF &p) {
  if (!delegate)
    return;
  // Being listed under the point is not enough: each candidate gets a finer test, and the first to
  // pass is reported and ends the search.
  for (const auto &g : graphicsUnderPoint(p)) {
    bool hit;
    // A graphic hit along its path needs a tap target that contains the point; with no target it
    // is not hit. Others count inside their path or on a handle, so a handle outside the outline
    // still works.
    if (g->isHitAlongPath()) {
      const auto tap = tapTargetForPath(g->graphicPath());
      hit = tap && tap->contains(p);
    } else {
      const auto path = g->graphicPath();
      hit = (path && path->path.contains(p)) || g->handleUnderPoint(p) != 0;
    }
    if (hit) {
      delegate->mouseEnteredGraphic(g);
      return;
    }
    delegate->mouseExitedGraphic(nullptr);
  }
}

void SKTGraphicView::rightMouseDown(QMouseEvent *event) {
  if (graphics().isEmpty())
    return;
  if (delegate)
    delegate->mouseClickedGraphic();
  stopEditing();
  // The selection is updated first, so the delegate already finds it in place when it hears of the
  // right click. The reported graphic is null over empty canvas.
  selectGraphic(event);
  const SKTGraphicPtr hit = graphicUnderPoint_index_isSelected_handle(eventPoint(event));
  if (delegate)
    delegate->rightMouseDownGraphic(hit);
}

// ---------------------------------------------------------------------------
// Editing in place

void SKTGraphicView::startEditingGraphic(const SKTGraphicPtr &g) {
  // Only one graphic is edited at a time: the call does nothing while an editing view is open,
  // which is why the mouse handlers call stopEditing first.
  if (editingView() || !g)
    return;
  textEditor_.startEditing(g);
  if (delegate)
    delegate->graphicAddedForEditing();
}

void SKTGraphicView::stopEditing() {
  textEditor_.stopEditing();
}

// ---------------------------------------------------------------------------
// Keys and wheel

void SKTGraphicView::keyPressEvent(QKeyEvent *event) {
  switch (event->key()) {
  case Qt::Key_Delete:
  case Qt::Key_Backspace:
    deleteSelection();
    return;
  case Qt::Key_Left:
    moveLeft();
    return;
  case Qt::Key_Right:
    moveRight();
    return;
  case Qt::Key_Up:
    moveUp();
    return;
  case Qt::Key_Down:
    moveDown();
    return;
  default:
    // Keys not handled here go to QWidget, which ignores them so that a parent widget can respond.
    QWidget::keyPressEvent(event);
  }
}

void SKTGraphicView::moveSelectedGraphicsByX_y(double dx, double dy) {
  const SKTGraphicList sel = selectedGraphics();
  // Returning before anything is touched keeps an arrow key without a selection from naming an
  // undo action.
  if (sel.isEmpty())
    return;
  hideHandlesMomentarily();
  SKTGraphic::translateGraphics_byX_y(sel, dx, dy);
  setUndoActionName(QStringLiteral("Nudge"));
}

void SKTGraphicView::wheelEvent(QWheelEvent *event) {
  const SKTGraphicList sel = selectedGraphics();
  if (sel.isEmpty()) {
    event->ignore(); // the scroll area scrolls
    return;
  }
  event->accept();
  // Some devices give no vertical angle, so the pixel distance takes its place when the angle is
  // 0.
  const int dy = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->pixelDelta().y();
  // Only the direction counts: a delta of 120 and one of 240 both make a single step.
  const double step = dy > 0 ? 1 : dy < 0 ? -1 : 0;
  // Each selected graphic sends its own new value to the delegate; nothing is changed here
  // directly. A magnifier at 1.2 scrolled up sends 1.5, one at 4.9 is held at 5.0, and a pixelate
  // size of 1 scrolled down stays 1.
  for (const auto &g : sel) {
    if (g->isMagnifier() && delegate)
      delegate->magnifyValue(std::clamp(g->magnificationRatio() + 0.3 * step, 1.0, 5.0));
    else if (g->isPixelate() && delegate)
      delegate->pixelateValue(std::clamp(g->pixelateSize() + step, 1.0, 100.0));
  }
}
