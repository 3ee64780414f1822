#pragma once

#include "drawing/canvas/CropGrpahics.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

class SKTGraphic;
class SKTGraphicView;

// The canvas's crop: the crop rectangle taken from the crop frame while it
// is drawn, the cut itself, and the history of crops that undo and redo
// step through (showing the earlier image again and moving the graphics
// back over it). Entry 0 is the capture; the entry at cropIndex() is the
// image on the canvas.
class CanvasCropHistory {
public:
  explicit CanvasCropHistory(SKTGraphicView &view) : view_(view) {}
  CanvasCropHistory(const CanvasCropHistory &) = delete;
  CanvasCropHistory &operator=(const CanvasCropHistory &) = delete;

  // Starts the history over with the capture as entry 0.
  void reset(const QImage &capture);
  QList<CropGrpahics> &entries() { return entries_; }
  int cropIndex() const { return index_; }
  void setCropIndex(int index) { index_ = index; }
  QRectF cropRect() const { return cropRect_; }

  // The drawing pass shows the crop frame: its rectangle becomes the crop
  // rectangle (while a drawing tool is selected).
  void takeCropRectFrom(const SKTGraphic &cropFrame);

  // Cuts the crop rectangle out of the canvas's image, removes the crop
  // frames, moves the graphics with the cut and records the step in the
  // history and on the undo stack ("Crop-<n>-<rect>"). An empty image when
  // there is nothing to cut.
  QImage getCropImage();
  // Cancels the crop: removes the crop frames without an undo step.
  void removeCropView();

  // Undo and redo of a crop step: show the neighbouring entry's image and
  // move the graphics back. False when the history has nothing there.
  bool stepBack();
  bool stepForward();

  // The undo action name of a crop step.
  static bool isCropStepName(const QString &actionName);

private:
  void removeCropFrames();
  void moveGraphics(double dx, double dy, bool placeWatermarks = false);

  SKTGraphicView &view_;
  QList<CropGrpahics> entries_;
  int index_ = 0;
  QRectF cropRect_;
};
