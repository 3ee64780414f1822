/*
 * Connects the editor's popovers, crop toolbar and watermark picker to the graphic being edited
 * and to the app-wide tool values. The host is asked for the target graphic at each use and may
 * return null; a slider change then still updates the app-wide value. The three effect popovers
 * are kept and reused through one shared opening routine, and the canvas's scroll-wheel values
 * enter the same handlers as the sliders. Crop mode swaps toolbar parts by visibility, and a
 * chosen watermark either changes the one on the canvas or creates one there.
 */
#include "editor/EffectPopovers.h"

#include "appcore/AppDelegate.h"
#include "drawing/SKTShapes.h"
#include "drawing/canvas/SKTGraphicView.h"
#include "editor/hooks/EditorMakerHooks.h"
#include "platform/Settings.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMouseEvent>
#include <QSlider>

EffectPopovers::EffectPopovers(EditorViews &views, Host host, QObject *parent)
    : QObject(parent), v_(views), host_(std::move(host)) {}

// The gallery window may outlive this object, so its pointer back is cleared.
EffectPopovers::~EffectPopovers() {
  if (watermarkWindow_)
    watermarkWindow_->delegate = nullptr;
}

// Creates the controller and the popover when they are missing, and writes them back through the
// references; the callers copy them into their QPointer members. The start value has to be in
// currentValue before viewDidLoad reads it. On a later opening without showStartValue, the slider
// and label stay as they were.
template <class Controller>
void EffectPopovers::open(Controller *&controller, EditorPopover *&popover, QAbstractButton *button,
                          float startValue, bool showStartValue) {
  bool firstOpening = false;
  if (!controller) {
    controller = new Controller;
    controller->delegate = this;
    firstOpening = true;
  }
  controller->currentValue = startValue;
  if (showStartValue && !firstOpening) {
    // An already loaded view shows the remembered graphic's value.
    const QSignalBlocker block(controller->slider());
    controller->setSliderValue(startValue);
    controller->label()->setText(QString::asprintf("%0.0f%%", double(startValue)));
  }
  if (firstOpening)
    controller->viewDidLoad(); // copies the start value into its slider and label
  if (!popover)
    popover =
        new EditorPopover(controller, EditorPopover::Behaviour::ApplicationDefined, v_.window);
  if (popover->isShown()) {
    closeSliderPopups();
    return;
  }
  popover->showRelativeTo(button);
}

void EffectPopovers::openMagnifier() {
  const SKTGraphicPtr g = host_.target();
  auto *controller = magnifySliderView_.data();
  auto *popover = popOverMagnify_.data();
  // The slider works in percent: a graphic's ratio of 1.5 opens it at 150, and no target opens it
  // at 100.
  open(controller, popover, v_.toolButton(SKTToolRow::Magnifier),
       g ? float(g->magnificationRatio() * 100) : 100.0f, bool(g));
  magnifySliderView_ = controller;
  popOverMagnify_ = popover;
}

void EffectPopovers::openPixelate() {
  const SKTGraphicPtr g = host_.target();
  auto *controller = pixelateSliderView_.data();
  auto *popover = popOverPixelate_.data();
  open(controller, popover, v_.toolButton(SKTToolRow::Pixelate),
       g ? float(g->pixelateSize()) : AppDelegate::getAppDelegate()->pixelateSize, bool(g));
  pixelateSliderView_ = controller;
  popOverPixelate_ = popover;
}

void EffectPopovers::openEraser() {
  const SKTGraphicPtr g = host_.target();
  auto *controller = eraserSliderView_.data();
  auto *popover = popOverEraser_.data();
  open(controller, popover, v_.toolButton(SKTToolRow::Eraser), g ? float(g->eraserSize()) : 3.0f,
       false);
  eraserSliderView_ = controller;
  popOverEraser_ = popover;
}

void EffectPopovers::thicknessToolSelected(QAbstractButton *sender) {
  // A fresh popover per click; it closes itself on a click outside it.
  if (thickness_)
    thickness_->deleteLater();
  auto *controller = new ThicknessPopoverController;
  controller->delegate = this;
  const SKTGraphicPtr g = host_.target();
  controller->currentValue = g ? float(g->strokeWidth()) : 5.0f;
  controller->viewDidLoad();
  thickness_ = new EditorPopover(controller, EditorPopover::Behaviour::Transient, v_.window);
  connect(thickness_.data(), &EditorPopover::closed, thickness_.data(), &QObject::deleteLater);
  thickness_->showRelativeTo(sender ? sender : v_.thicknessButton);
}

void EffectPopovers::closeMagnifier() {
  if (popOverMagnify_)
    popOverMagnify_->performClose();
}
void EffectPopovers::closePixelate() {
  if (popOverPixelate_)
    popOverPixelate_->performClose();
}
void EffectPopovers::closeEraser() {
  if (popOverEraser_)
    popOverEraser_->performClose();
}

// Covers the three effect popovers only; the thickness popover is not closed here.
void EffectPopovers::closeSliderPopups() {
  closePixelate();
  closeMagnifier();
  closeEraser();
}

// ---- Slider handlers ----

void EffectPopovers::sliderValueChange(float width) {
  if (const SKTGraphicPtr g = host_.target())
    g->setScriptingStrokeWidth(double(width));
  AppDelegate::getAppDelegate()->strokeWidth = width;
}

// Takes a plain ratio, not the slider's percentage: 1.5 stands for 150 %.
void EffectPopovers::magnifySliderValueChange(float ratio) {
  AppDelegate::getAppDelegate()->magnifyRatio = ratio;
  if (const SKTGraphicPtr g = host_.target())
    g->setMagnificationRatio(double(ratio));
  if (SKTGraphicView *canvas = host_.canvas())
    canvas->update();
}

void EffectPopovers::pixelateSliderValueChange(float size) {
  AppDelegate::getAppDelegate()->pixelateSize = size;
  if (const SKTGraphicPtr g = host_.target())
    g->setPixelateSize(double(size));
  if (SKTGraphicView *canvas = host_.canvas())
    canvas->update();
  // The size is also written to the user defaults on each change, so it outlasts this editor.
  settings::pixelateValue.set(double(size));
  platform::UserDefaults::standard().synchronize();
}

void EffectPopovers::eraserSliderValueChange(float size) {
  AppDelegate::getAppDelegate()->eraserSize = size;
  if (const SKTGraphicPtr g = host_.target())
    g->setEraserSize(double(size));
  // Comes last, so that the host finds the new size already stored.
  host_.selectedToolDidChange();
}

// The slider moves with its signals blocked and the handler is then called once directly, with the
// unrounded ratio. For 1.5 the slider gets 150, the label reads "150%" and the handler gets 1.5.
void EffectPopovers::magnifyValue(double ratio) {
  if (!magnifySliderView_)
    return; // never opened in this editor: dropped
  {
    const QSignalBlocker block(magnifySliderView_->slider());
    magnifySliderView_->setSliderValue(100 * ratio);
  }
  magnifySliderView_->label()->setText(QString::asprintf("%0.0f%%", 100 * ratio));
  magnifySliderValueChange(float(ratio));
}

// Works like magnifyValue but without scaling: a size of 20 goes to the slider, the label and the
// handler as 20.
void EffectPopovers::pixelateValue(double size) {
  if (!pixelateSliderView_)
    return;
  {
    const QSignalBlocker block(pixelateSliderView_->slider());
    pixelateSliderView_->setSliderValue(size);
  }
  pixelateSliderView_->label()->setText(QString::asprintf("%0.0f%%", size));
  pixelateSliderValueChange(float(size));
}

// ---- Crop mode ----

void EffectPopovers::placeDisableView() {
  // The overlay covers the drawing tools and the settings.
  const QRect tools = v_.toolsGroup->geometry().united(v_.settingsGroup->geometry());
  // geometry() is relative to the parent widget, so this rectangle fits only while both groups and
  // the overlay share one parent.
  v_.buttonsDiableView->setGeometry(tools);
  v_.buttonsDiableView->raise();
}

// Visibility is set afresh on each call, so repeating a state is harmless; only the maker's notice
// depends on a real change. The mode is read anew each time and decides which parts return when
// cropping ends.
void EffectPopovers::setCroppingViewStart(bool on) {
  const bool changed = cropping_ != on;
  cropping_ = on;
  const bool gif = host_.mode() == EditorMode::Gif;
  v_.btnApplyCrop->setVisible(on);
  v_.cancelCropView->setVisible(on);
  if (on)
    placeDisableView();
  v_.buttonsDiableView->setVisible(on);
  for (QWidget *w : {v_.saveOnline.view, v_.quickSaveOnline.view, static_cast<QWidget *>(v_.sep1),
                     static_cast<QWidget *>(v_.sep3), v_.saveLocally.view, v_.more.view})
    w->setVisible(!on);
  // In GIF mode the group stays visible while cropping, with its listed controls hidden one by
  // one; in the other modes the whole group goes.
  v_.outputGroup->setVisible(!on || gif);
  v_.vwPreviewAs->setVisible(gif && !on);
  v_.sep4->setVisible(gif && !on);
  v_.sep2->setVisible(!gif && !on);
  if (gif) {
    v_.gifFramesPanel->setVisible(!on);
    if (EditorMakerContent *maker = host_.maker(); maker && changed)
      maker->setCropMode(on);
  }
}

// ---- Watermarks ----

void EffectPopovers::openWatermarkPicker() {
  // The window is built once and reused, but the delegate is set at each opening.
  if (!watermarkWindow_) {
    watermarkWindow_ = new WatermarkGalleryWindowController(v_.window);
    watermarkWindow_->setDelegateGuard(this);
  }
  watermarkWindow_->delegate = this;
  watermarkWindow_->present(v_.window);
}

void EffectPopovers::watermarkImagePath(const QString &reference) {
  SKTGraphicView *canvas = host_.canvas();
  if (canvas) {
    // The creation call below carries no reference, so the canvas has to hold it beforehand.
    canvas->setWatermarkUrl(reference);
    // A canvas holds one watermark: choosing again changes its image.
    SKTGraphicPtr existing;
    for (const SKTGraphicPtr &g : canvas->graphics())
      if (std::dynamic_pointer_cast<SKTWatermark>(g)) {
        existing = g;
        break;
      }
    if (existing) {
      existing->setWatermarkUrl(reference);
      canvas->update();
    } else {
      // Placed at the centre of what the user sees of the canvas.
      const QPointF at = host_.visibleCentre() * canvas->zoomFactor();
      QMouseEvent press(QEvent::MouseButtonPress, at, canvas->mapToGlobal(at), Qt::LeftButton,
                        Qt::LeftButton, Qt::NoModifier);
      canvas->createGraphicOfClass_withEvent(QStringLiteral("SKTWatermark"), &press);
    }
  }
  // Runs even without a canvas, so the watermark tool does not stay chosen.
  host_.chooseTool(SKTToolRow::Selection);
}

void EffectPopovers::closeWaterMarkSelection() {
  host_.chooseTool(SKTToolRow::Selection);
}
