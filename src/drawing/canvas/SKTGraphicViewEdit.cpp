// Edit actions, the pasteboard, undo and redo (with the crop history's
// steps) and drops.
#include "drawing/canvas/SKTGraphicView.h"

#include "drawing/DrawingStrings.h"
#include "drawing/SKTDocument.h"
#include "drawing/SKTRenderingView.h"
#include "platform/Pasteboard.h"
#include "platform/UndoManager.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

#include <algorithm>

namespace {
// The key for the private flavour: writeToPasteboard() stores the serialized graphics under it and
// paste() looks the same string up, so changing it would stop paste from finding what was copied
// under the old name.
const QString kSketchType = QStringLiteral("Apple Sketch 2 pasteboard type");
} // namespace

// ---------------------------------------------------------------------------
// Pasteboard

// The three flavours, always all declared: the private form, PDF and TIFF.
// A list without graphics (a watermark copied alone) still declares them,
// with an empty list and no picture.
void SKTGraphicView::writeToPasteboard(const SKTGraphicList &graphics) {
  SKTGraphicList list;
  // Null pointers are dropped here too, so copyGraphic() may pass its argument on without a test.
  for (const auto &g : graphics)
    if (g && !g->isWatermark()) // watermarks are never copied
      list << g;
  QList<QPair<QString, QByteArray>> items;
  items << qMakePair(kSketchType, SKTGraphic::pasteboardDataWithGraphics(list));
  items << qMakePair(platform::Pasteboard::PDFType, SKTRenderingView::pdfDataWithGraphics(list));
  items << qMakePair(platform::Pasteboard::TIFFType,
                     SKTRenderingView::tiffDataWithGraphics_error(list));
  // Remembering the change count lets paste() tell this view's own copy from content that was put
  // on the pasteboard by someone else.
  pasteboardChangeCount_ = platform::Pasteboard::general().writeItems(items);
  // Starting at 1 makes the first paste of an own copy land 10 points right and down of the
  // original instead of hiding it; the second lands 20 points away.
  pasteCascadeNumber_ = 1;
  pasteCascadeDelta_ = QPointF(10, 10);
}

void SKTGraphicView::copy() {
  writeToPasteboard(selectedGraphics());
}

void SKTGraphicView::copyGraphic(const SKTGraphicPtr &graphic) {
  writeToPasteboard({graphic});
}

// The copy has to come first, since deletion takes the graphics out of the selection. Naming the
// step last replaces the "Delete" name that the removal has just set.
void SKTGraphicView::cut() {
  copy();
  deleteSelection();
  setUndoActionName(QStringLiteral("Cut"));
}

void SKTGraphicView::paste() {
  auto &pb = platform::Pasteboard::general();
  const QString type =
      pb.availableTypeFromArray({kSketchType, platform::Pasteboard::FileNamesType});
  if (type == kSketchType) {
    drawing::DrawingError error;
    const auto pasted = SKTGraphic::graphicsWithPasteboardData_error(pb.dataForType(type), &error);
    // Data that can't be read back leaves the canvas, the selection and the cascade untouched; the
    // error is shown only if a presenter is installed.
    if (!pasted) {
      if (presentError)
        presentError(error);
      return;
    }
    // A different count means the content isn't this view's last copy. The cascade restarts at 0,
    // so that content first pastes at its own position, then 10 points off, then 20. Storing the
    // new count keeps later pastes of the same content from restarting the cascade again.
    if (pb.changeCount() != pasteboardChangeCount_) {
      pasteboardChangeCount_ = pb.changeCount();
      pasteCascadeNumber_ = 0;
      pasteCascadeDelta_ = QPointF(10, 10);
    }
    // An empty list, as left by copying a watermark alone, returns before the cascade advances and
    // before an undo name is set.
    if (pasted->isEmpty())
      return;
    const qint64 n = pasteCascadeNumber_;
    if (n > 0)
      SKTGraphic::translateGraphics_byX_y(*pasted, double(n) * pasteCascadeDelta_.x(),
                                          double(n) * pasteCascadeDelta_.y());
    pasteCascadeNumber_ = n + 1;
    // Indexes 0 to n-1 put the pasted graphics in front of everything already there, in their own
    // order, and the same indexes then select them.
    QList<int> indexes;
    for (int i = 0; i < pasted->size(); ++i)
      indexes << i;
    insertGraphics(*pasted, indexes);
    changeSelectionIndexes(indexes);
    setUndoActionName(QStringLiteral("Paste"));
  } else if (type == platform::Pasteboard::FileNamesType) {
    (void)pb.fileNames(); // read, nothing to place on the canvas
  }
}

// ---------------------------------------------------------------------------
// Delete and selection

void SKTGraphicView::removeGraphicsForDelete(const SKTGraphicList &list,
                                             const QList<int> &indexes) {
  // The delegate is told while the graphics are still in the array; the removal follows.
  if (delegate)
    delegate->deleteGraphicsForVideo(list);
  for (const auto &g : list)
    if (g->isWatermark() && btnRotate_)
      btnRotate_->hide();
  removeGraphicsAtIndexes(indexes);
  setUndoActionName(QStringLiteral("Delete"));
}

void SKTGraphicView::deleteSelection() {
  const QList<int> sel = selectionIndexes();
  const SKTGraphicList all = graphics();
  // Indexes are checked against the current array before anything is removed, so one index out of
  // range abandons the whole deletion rather than deleting a part of it.
  if (sel.size() > all.size() || sel.isEmpty())
    return;
  for (int i : sel)
    if (i >= all.size())
      return; // stale selection
  removeGraphicsForDelete(selectedGraphics(), sel);
}

// Works on the given graphic whether or not it is selected. A graphic that isn't in the array
// gives a negative index and nothing happens.
void SKTGraphicView::deleteGraphic(const SKTGraphicPtr &graphic) {
  if (selectionIndexes().size() > graphics().size())
    return;
  const int i = indexOfGraphic(graphic.get());
  if (i < 0)
    return;
  removeGraphicsForDelete({graphic}, {i});
}

// Goes through the selection, so clearing takes the same path as Delete: the delegate is told and
// the undo step is named "Delete".
void SKTGraphicView::clearAll() {
  selectAll();
  deleteSelection();
}

void SKTGraphicView::selectAll() {
  QList<int> all;
  for (int i = 0; i < graphics().size(); ++i)
    all << i;
  changeSelectionIndexes(all);
}

void SKTGraphicView::deselectAll() {
  changeSelectionIndexes({});
}

// ---------------------------------------------------------------------------
// Alignment, size and order

void SKTGraphicView::alignWith(const QString &undoKey,
                               const std::function<QRectF(const QRectF &, const QRectF &)> &rule) {
  // The first selected graphic is the fixed reference and never changes; the rule gets its bounds
  // and those of each other graphic and returns the new bounds. Fewer than two graphics leave
  // nothing to align.
  const SKTGraphicList sel = selectedGraphics();
  if (sel.size() < 2)
    return;
  const QRectF reference = sel.first()->bounds();
  for (int i = 1; i < sel.size(); ++i) {
    const QRectF b = sel[i]->bounds();
    const QRectF n = rule(reference, b);
    // Graphics that already fit the rule are not set again, which avoids needless change
    // notifications and undo records.
    if (n != b)
      sel[i]->setBounds(n);
  }
  setUndoActionName(undoKey);
}

void SKTGraphicView::alignLeftEdges() {
  alignWith("Align Left Edges", [](QRectF r, QRectF b) {
    b.moveLeft(r.x());
    return b;
  });
}
void SKTGraphicView::alignRightEdges() {
  alignWith("Align Right Edges", [](QRectF r, QRectF b) {
    // moveLeft() shifts the rectangle and keeps its width, so the right edge is reached through
    // the left one: a reference at x 10 with width 100 and a graphic of width 30 give 10 + 100 -
    // 30 = 80.
    b.moveLeft(r.x() + r.width() - b.width());
    return b;
  });
}
void SKTGraphicView::alignTopEdges() {
  alignWith("Align Top Edges", [](QRectF r, QRectF b) {
    b.moveTop(r.y());
    return b;
  });
}
void SKTGraphicView::alignBottomEdges() {
  alignWith("Align Bottom Edges", [](QRectF r, QRectF b) {
    b.moveTop(r.y() + r.height() - b.height());
    return b;
  });
}
void SKTGraphicView::alignHorizontalCenters() {
  alignWith("Align Horizontal Centers", [](QRectF r, QRectF b) {
    // Lines up the centres' x values: a reference at x 10 with width 100 has its centre at 60, so
    // a graphic of width 30 moves to x 45.
    b.moveLeft(r.x() + r.width() / 2 - b.width() / 2);
    return b;
  });
}
void SKTGraphicView::alignVerticalCenters() {
  alignWith("Align Vertical Centers", [](QRectF r, QRectF b) {
    b.moveTop(r.y() + r.height() / 2 - b.height() / 2);
    return b;
  });
}
void SKTGraphicView::makeSameWidth() {
  alignWith("Make Same Width", [](QRectF r, QRectF b) {
    // setWidth() keeps the left edge and moves the right one, so the graphic grows or shrinks in
    // place.
    b.setWidth(r.width());
    return b;
  });
}
void SKTGraphicView::makeSameHeight() {
  alignWith("Make Same Height", [](QRectF r, QRectF b) {
    b.setHeight(r.height());
    return b;
  });
}

void SKTGraphicView::makeNaturalSize() {
  const SKTGraphicList sel = selectedGraphics();
  if (sel.isEmpty())
    return;
  for (const auto &g : sel)
    g->makeNaturalSize();
  setUndoActionName(QStringLiteral("Make Natural Size"));
}

void SKTGraphicView::bringToFront() {
  const QList<int> sel = selectionIndexes();
  // The graphics are fetched before the removal, because afterwards the old indexes no longer
  // point at them.
  const SKTGraphicList moving = selectedGraphics();
  if (moving.isEmpty())
    return;
  removeGraphicsAtIndexes(sel);
  // The moved graphics keep their order among themselves: a selection of 2 and 4 becomes 0 and 1.
  QList<int> indexes;
  for (int i = 0; i < moving.size(); ++i)
    indexes << i;
  insertGraphics(moving, indexes);
  changeSelectionIndexes(indexes);
  setUndoActionName(QStringLiteral("Bring To Front"));
}

void SKTGraphicView::sendToBack() {
  const QList<int> sel = selectionIndexes();
  const SKTGraphicList moving = selectedGraphics();
  if (moving.isEmpty())
    return;
  removeGraphicsAtIndexes(sel);
  // Counted after the removal, so the new indexes end exactly at the back: with five graphics and
  // two moving, three remain and the two go to 3 and 4.
  const int start = int(graphics().size());
  QList<int> indexes;
  for (int i = 0; i < moving.size(); ++i)
    indexes << start + i;
  insertGraphics(moving, indexes);
  changeSelectionIndexes(indexes);
  setUndoActionName(QStringLiteral("Send To Back"));
}

// Moves the graphic one place forward, so index 3 becomes 2. Index 0 is already front-most and -1
// is not in the array; both return without an undo step.
void SKTGraphicView::bringGraphicToFront(const SKTGraphicPtr &g) {
  const int i = indexOfGraphic(g.get());
  if (i <= 0)
    return;
  removeGraphicsAtIndexes({i});
  insertGraphics({g}, {i - 1});
  changeSelectionIndexes({i - 1});
  setUndoActionName(QStringLiteral("Bring Graphic To Front"));
}

void SKTGraphicView::sendGraphicToBack(const SKTGraphicPtr &g) {
  const int i = indexOfGraphic(g.get());
  // The last index is already the back. Otherwise the graphic goes one place back, so index 1
  // becomes 2, which is still a valid insertion position after the removal.
  if (i < 0 || i >= graphics().size() - 1)
    return;
  removeGraphicsAtIndexes({i});
  insertGraphics({g}, {i + 1});
  changeSelectionIndexes({i + 1});
  setUndoActionName(QStringLiteral("Send Graphic To Back"));
}

bool SKTGraphicView::validateAction(Action action) const {
  const SKTGraphicList sel = selectedGraphics();
  switch (action) {
  case Action::MakeNaturalSize:
    // One graphic that can take its natural size is enough; an empty selection gives false.
    return std::any_of(sel.begin(), sel.end(),
                       [](const auto &g) { return g->canMakeNaturalSize(); });
  case Action::Delete:
  case Action::BringToFront:
  case Action::SendToBack:
  case Action::Cut:
  case Action::Copy:
    return !sel.isEmpty();
  case Action::AlignLeft:
  case Action::AlignRight:
  case Action::AlignTop:
  case Action::AlignBottom:
  case Action::AlignHorizontalCenters:
  case Action::AlignVerticalCenters:
  case Action::MakeSameWidth:
  case Action::MakeSameHeight:
    return sel.size() > 1;
  case Action::Undo:
    return canUndo();
  case Action::Redo:
    return canRedo();
  // Paste, Select All and Deselect All are enabled whatever the selection or pasteboard holds.
  default:
    return true;
  }
}

// ---------------------------------------------------------------------------
// Undo and redo

bool SKTGraphicView::canUndo() const {
  // Without an undo manager, as when none is bound, the answer is false.
  return undoManager() && undoManager()->canUndo();
}
bool SKTGraphicView::canRedo() const {
  return undoManager() && undoManager()->canRedo();
}

void SKTGraphicView::undo() {
  auto *um = undoManager();
  // Set to an empty list before the step runs, so that reading it afterwards is valid and a list
  // still empty means there is no selection to restore.
  undoSelectionIndexes_ = QList<int>{};
  // The name must be read before um->undo(), which takes this step off the undo stack and so
  // changes the name.
  if (um && CanvasCropHistory::isCropStepName(um->undoActionName()))
    crop_.stepBack();
  // While a grouping is started the manager is not asked to undo and the index list stays set; the
  // crop step, the rotate button and the delegate are still handled.
  if (!isUndoGroupingStarted_) {
    if (um)
      um->undo();
    if (!undoSelectionIndexes_->isEmpty())
      changeSelectionIndexes(*undoSelectionIndexes_);
    undoSelectionIndexes_.reset();
  }
  hideRotateButtonWithoutWatermarks();
  if (delegate)
    delegate->didClickUndo();
}

void SKTGraphicView::redo() {
  auto *um = undoManager();
  undoSelectionIndexes_ = QList<int>{};
  // Mirrors undo(): the crop step is recognised by the redo name, before redo() consumes it.
  if (um && CanvasCropHistory::isCropStepName(um->redoActionName()))
    crop_.stepForward();
  if (um)
    um->redo();
  if (!undoSelectionIndexes_->isEmpty())
    changeSelectionIndexes(*undoSelectionIndexes_);
  undoSelectionIndexes_.reset();
  hideRotateButtonWithoutWatermarks();
}

// ---------------------------------------------------------------------------
// Drops: a colour dropped on a graphic colours it; anything else is refused
// so that the window under the canvas may take it.

Qt::DropAction SKTGraphicView::dragOperationFor(const QMimeData *data, const QPointF &p) const {
  // Both a colour and a graphic under the pointer are needed, so the answer can change as the drag
  // moves and is worked out again for each event.
  if (data && data->hasColor() && graphicUnderPoint_index_isSelected_handle(p))
    return Qt::CopyAction;
  return Qt::IgnoreAction;
}

void SKTGraphicView::dragEnterEvent(QDragEnterEvent *event) {
  // Event positions are in widget pixels and hit testing is in canvas points: at zoom 2, (200,
  // 100) becomes (100, 50).
  const QPointF p = canvasPointFromWidget(event->position());
  if (dragOperationFor(event->mimeData(), p) != Qt::IgnoreAction)
    event->acceptProposedAction();
  else
    event->ignore();
}

void SKTGraphicView::dragMoveEvent(QDragMoveEvent *event) {
  const QPointF p = canvasPointFromWidget(event->position());
  if (dragOperationFor(event->mimeData(), p) != Qt::IgnoreAction)
    event->acceptProposedAction();
  else
    event->ignore();
}

void SKTGraphicView::dropEvent(QDropEvent *event) {
  const QPointF p = canvasPointFromWidget(event->position());
  if (dragOperationFor(event->mimeData(), p) == Qt::IgnoreAction) {
    event->ignore();
    return;
  }
  applyDroppedColor(qvariant_cast<QColor>(event->mimeData()->colorData()), p);
  event->acceptProposedAction();
}

void SKTGraphicView::applyDroppedColor(const QColor &color, const QPointF &p) {
  const SKTGraphicPtr g = graphicUnderPoint_index_isSelected_handle(p);
  // A payload that doesn't convert to a colour arrives here as an invalid QColor and is dropped.
  if (!g || !color.isValid())
    return;
  // Transparency in the dropped colour is discarded, so a half-transparent red colours the graphic
  // solid red.
  QColor opaque = color;
  opaque.setAlphaF(1.0);
  g->setColor(opaque);
}
