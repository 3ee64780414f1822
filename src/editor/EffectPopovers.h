#pragma once

#include "drawing/SKTGraphic.h"
#include "drawing/canvas/ToolPopovers.h"
#include "drawing/watermark/WatermarkGalleryWindowController.h"
#include "editor/EditorPopover.h"
#include "editor/EditorViews.h"
#include "editor/hooks/EditorDocumentAccess.h"

#include <QPointer>
#include <functional>

class EditorMakerContent;
class SKTGraphicView;

// The four setting popovers (thickness, magnifier, pixelate, eraser size)
// with their slider handlers, crop mode's toolbar, and the watermark
// picker with the watermark's placement.
class EffectPopovers : public QObject,
                       public SliderDelegate,
                       public EraseSliderDelegate,
                       public MagnifySliderDelegate,
                       public PixelateSliderDelegate,
                       public WatermarkManagerProtocol {
  Q_OBJECT
public:
  // What the popovers need of the editor.
  struct Host {
    std::function<SKTGraphicView *()> canvas;
    // The graphic the sliders act on: the remembered graphic while it is
    // still selected on the canvas, else none.
    std::function<SKTGraphicPtr()> target;
    std::function<void()> selectedToolDidChange;
    std::function<void(SKTToolRow)> chooseTool;
    std::function<EditorMode()> mode;
    std::function<EditorMakerContent *()> maker;
    // The centre of the canvas's visible part, in canvas coordinates.
    std::function<QPointF()> visibleCentre;
  };

  EffectPopovers(EditorViews &views, Host host, QObject *parent = nullptr);
  ~EffectPopovers() override;

  // Opening (a second call while shown closes every effect popover).
  void openMagnifier();
  void openPixelate();
  void openEraser();
  void thicknessToolSelected(QAbstractButton *sender);
  void closeSliderPopups();
  void closeMagnifier();
  void closePixelate();
  void closeEraser();

  // Slider handlers.
  void sliderValueChange(float width) override;
  void magnifySliderValueChange(float ratio) override;
  void pixelateSliderValueChange(float size) override;
  void eraserSliderValueChange(float size) override;
  // Scroll-wheel feedback from the canvas.
  void magnifyValue(double ratio);
  void pixelateValue(double size);

  // Crop mode's toolbar.
  void setCroppingViewStart(bool on);
  bool inCropMode() const { return cropping_; }

  // Watermarks.
  void openWatermarkPicker();
  void watermarkImagePath(const QString &reference) override;
  void closeWaterMarkSelection() override;

  // For tests.
  MagnifyPopoverController *magnifySliderView() const { return magnifySliderView_; }
  PixelatePopoverController *pixelateSliderView() const { return pixelateSliderView_; }
  EraserPopoverController *eraserSliderView() const { return eraserSliderView_; }
  EditorPopover *popOverMagnify() const { return popOverMagnify_; }
  EditorPopover *popOverPixelate() const { return popOverPixelate_; }
  EditorPopover *popOverEraser() const { return popOverEraser_; }
  EditorPopover *thicknessPopover() const { return thickness_; }
  WatermarkGalleryWindowController *watermarkWindow() const { return watermarkWindow_; }

private:
  template <class Controller>
  void open(Controller *&controller, EditorPopover *&popover, QAbstractButton *button,
            float startValue, bool showStartValue);
  void placeDisableView();

  EditorViews &v_;
  Host host_;
  QPointer<MagnifyPopoverController> magnifySliderView_;
  QPointer<PixelatePopoverController> pixelateSliderView_;
  QPointer<EraserPopoverController> eraserSliderView_;
  QPointer<EditorPopover> popOverMagnify_, popOverPixelate_, popOverEraser_, thickness_;
  QPointer<WatermarkGalleryWindowController> watermarkWindow_;
  bool cropping_ = false;
};
