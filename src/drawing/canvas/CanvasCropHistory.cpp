/*
 * Cuts the canvas image down to a rectangle and lets undo and redo walk the list of resulting
 * images. An entry holds its image and its summed offset from the capture, so a step moves the
 * graphics by the difference between two neighbouring offsets. The moves stay off the undo stack;
 * a cut puts one named step there instead, by which a crop is recognised.
 */
#include "drawing/canvas/CanvasCropHistory.h"

#include "drawing/SKTGraphic.h"
#include "drawing/canvas/CanvasEffects.h"
#include "drawing/canvas/SKTGraphicView.h"
#include "platform/UndoManager.h"

namespace {
QString rectText(const QRectF &r) {
  return QStringLiteral("{{%1, %2}, {%3, %4}}")
      .arg(r.x())
      .arg(r.y())
      .arg(r.width())
      .arg(r.height());
}
} // namespace

void CanvasCropHistory::reset(const QImage &capture) {
  entries_.clear();
  entries_ << CropGrpahics(capture, 0, 0, QRectF(QPointF(0, 0), CanvasEffects::pointSize(capture)));
  index_ = 0;
  cropRect_ = QRectF();
}

void CanvasCropHistory::takeCropRectFrom(const SKTGraphic &cropFrame) {
  // An empty frame, or one seen while the pointer is selected, leaves the earlier rectangle in
  // place.
  if (view_.selectedToolRow() != SKTToolRow::Selection && !cropFrame.bounds().isEmpty())
    cropRect_ = cropFrame.bounds();
}

bool CanvasCropHistory::isCropStepName(const QString &actionName) {
  // The names built in getCropImage must keep this word, with this capital, or their steps are no
  // longer recognised.
  return actionName.contains(QLatin1String("Crop"));
}

void CanvasCropHistory::removeCropFrames() {
  // Indexes are gathered first and removed in one call, because removing frames singly would shift
  // the later indexes.
  const SKTGraphicList all = view_.graphics();
  QList<int> frames;
  for (int i = 0; i < all.size(); ++i)
    if (all[i]->isCrop())
      frames << i;
  if (!frames.isEmpty())
    view_.removeGraphicsAtIndexes(frames);
}

QImage CanvasCropHistory::getCropImage() {
  const QImage image = view_.image();
  // The cut is exactly the crop frame, clipped to the image.
  const QRectF r = cropRect_.intersected(QRectF(QPointF(0, 0), CanvasEffects::pointSize(image)));
  // These checks come before any change, so an empty result leaves the graphics, the history and
  // the undo stack as they were.
  if (r.width() <= 0 || r.height() <= 0 || index_ < 0 || index_ >= entries_.size() ||
      image.isNull())
    return {};
  const double k = CanvasEffects::pixelRatio(image);
  auto *um = view_.undoManager();

  // Only crop frames go; other graphics stay where they are, moved with
  // the cut.
  if (um && um->isUndoRegistrationEnabled())
    um->disableUndoRegistration();
  removeCropFrames();
  const CropGrpahics prev = entries_[index_];
  ++index_;
  moveGraphics(-r.x(), -r.y(), true);
  // Offsets add up: a cut at (10, 5) followed by one at (20, 0) stores (10, 5) and then (30, 5).
  // Stepping back from the second moves the graphics by (20, 0).
  const double dX = prev.dX() + r.x(), dY = prev.dY() + r.y();

  // The crop step: a named step the canvas's undo and redo recognise.
  if (um) {
    // A drag with the crop tool that leaves a frame ends with registration still off, and the
    // named step below needs it on.
    while (!um->isUndoRegistrationEnabled())
      um->enableUndoRegistration();
    const bool grouping = um->groupsByEvent();
    um->setGroupsByEvent(false);
    um->beginUndoGrouping();
    // The number is the index before the cut, so the first crop after a reset is "Crop-0-...".
    um->setActionName(QStringLiteral("Crop-%1-%2").arg(index_ - 1).arg(rectText(r)));
    um->endUndoGrouping();
    um->setGroupsByEvent(grouping);
  }
  // Rounding goes outward to whole pixels. At ratio 2, a left edge at 10.25 and a width of 20 span
  // pixels 20.5 to 60.5, which become 20 to 61.
  const QRect px = QRectF(r.topLeft() * k, r.size() * k).toAlignedRect().intersected(image.rect());
  QImage cut = image.copy(px);
  cut.setDevicePixelRatio(k);

  // A new crop after an undo replaces the steps that could have been redone.
  while (entries_.size() > index_)
    entries_.removeLast();
  entries_ << CropGrpahics(cut, dX, dY, r);
  view_.changeSelectionIndexes({});
  return cut;
}

void CanvasCropHistory::removeCropView() {
  auto *um = view_.undoManager();
  if (um && um->isUndoRegistrationEnabled())
    um->disableUndoRegistration();
  removeCropFrames();
  // Also ends the switched-off state that the crop tool's drag left behind.
  if (um)
    while (!um->isUndoRegistrationEnabled())
      um->enableUndoRegistration();
  view_.changeSelectionIndexes({});
}

void CanvasCropHistory::moveGraphics(double dx, double dy, bool placeWatermarks) {
  // The move belongs to the crop history, not to the undo stack: nothing is
  // recorded.
  auto *um = view_.undoManager();
  // Remembered so that a caller who had already switched registration off, as getCropImage does,
  // finds it still off afterwards.
  const bool on = um && um->isUndoRegistrationEnabled();
  if (on)
    um->disableUndoRegistration();
  const SKTGraphicList all = view_.graphics();
  SKTGraphic::translateGraphicsForCrop_byX_y(all, dx, dy);
  // After a cut a watermark goes to the new image's origin and keeps its size; stepBack and
  // stepForward leave this flag off.
  if (placeWatermarks)
    for (const auto &g : all)
      if (g->isWatermark())
        g->setBounds(QRectF(QPointF(0, 0), g->bounds().size()));
  if (on)
    um->enableUndoRegistration();
}

bool CanvasCropHistory::stepBack() {
  const int k = index_ - 1;
  if (k < 0 || k + 1 >= entries_.size())
    return false; // nothing to step back to
  // The index changes before the delegate is called, so cropIndex() already names the entry being
  // shown.
  index_ = k;
  const CropGrpahics next = entries_[k + 1], cur = entries_[k];
  if (view_.delegate)
    view_.delegate->setImageInCanvas(cur.image());
  moveGraphics(next.dX() - cur.dX(), next.dY() - cur.dY());
  return true;
}

bool CanvasCropHistory::stepForward() {
  const int k = index_ + 1;
  if (k < 1 || k >= entries_.size())
    return false;
  index_ = k;
  const CropGrpahics prev = entries_[k - 1], cur = entries_[k];
  if (view_.delegate)
    view_.delegate->setImageInCanvas(cur.image());
  // The difference is taken the other way round from stepBack, so the graphics move by the negated
  // cut offset again.
  moveGraphics(prev.dX() - cur.dX(), prev.dY() - cur.dY());
  return true;
}
