#pragma once

#include "drawing/ToolTable.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include <array>

class QSlider;
class QStackedLayout;
class SKTGraphicView;
class SKTZoomingScrollView;

// A button that draws nothing in any state: it lies over the icon and the
// label of an output control and takes their clicks.
class ClearButton : public QPushButton {
public:
  using QPushButton::QPushButton;

protected:
  void paintEvent(QPaintEvent *) override {}
};

// A toolbar output control: an icon and a label under one flat button that
// covers both (save online, quick save, save locally, more, preview as).
struct OutputControl {
  QWidget *view = nullptr;
  QLabel *image = nullptr;
  QLabel *label = nullptr;
  QPushButton *button = nullptr;
};

// A colour setting: a button holding a swatch and a caption.
struct ColorControl {
  QToolButton *button = nullptr;
  QFrame *swatch = nullptr;
  QLabel *label = nullptr;
};

// The drag-out handle in the footer; presses and drags are reported to the
// editor (which starts the drag through the output hooks).
class DragDropImageView : public QLabel {
  Q_OBJECT
public:
  explicit DragDropImageView(QWidget *parent = nullptr);
  QImage draggingImage;

Q_SIGNALS:
  void dragStarted();

protected:
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;

private:
  QPoint pressedAt_;
  bool pressed_ = false;
};

// The editor window's views, built in code (the window's layout file): the
// toolbar, the three mode pages and the footer. Names follow the outlets
// the editor's operations refer to; each widget also carries its name as
// its object name, so tests and screenshots can find it.
struct EditorViews {
  QWidget *window = nullptr;
  QWidget *iToolBar = nullptr;
  QWidget *toolsGroup = nullptr;    // the drawing tools
  QWidget *settingsGroup = nullptr; // colours, font, thickness (vwCanvasPropertiesTool)
  QWidget *outputGroup = nullptr;   // save online ... more

  // Drawing tools: one button per tool with a button of its own, built
  // from the tool table in its toolbar order; tag = tool row.
  std::array<QToolButton *, kToolRowCount> toolButtonOfRow{};
  QToolButton *iUndo = nullptr, *iRedo = nullptr;

  // Settings.
  ColorControl fill, stroke, fontColor;
  QWidget *fontColorContainer = nullptr;
  QToolButton *fontPanelButton = nullptr;
  QToolButton *thicknessButton = nullptr;

  // Output.
  OutputControl saveOnline, quickSaveOnline, saveLocally, more, previewAs;
  QWidget *vwPreviewAs = nullptr; // the GIF mode's toolbar slot (maker properties)
  QFrame *sep1 = nullptr, *sep2 = nullptr, *sep3 = nullptr, *sep4 = nullptr;

  // Crop mode.
  QPushButton *btnApplyCrop = nullptr;
  QWidget *cancelCropView = nullptr;
  QPushButton *cancelCropButton = nullptr;
  QLabel *cancelCropLabel = nullptr;
  QWidget *buttonsDiableView = nullptr; // covers the tools while cropping

  // Pages.
  QStackedLayout *pages = nullptr;
  SKTZoomingScrollView *zoomingScrollView = nullptr;
  SKTGraphicView *graphicViewImage = nullptr;
  QWidget *videoParentView = nullptr;
  QWidget *videoContainer = nullptr; // the movie's area (the canvas lies over it)
  QWidget *videoSidePanel = nullptr;
  QWidget *playerControlView = nullptr;
  SKTGraphicView *graphicViewVideo = nullptr;
  QWidget *gifParentView = nullptr;
  QWidget *gifFramesPanel = nullptr;
  SKTZoomingScrollView *gifScrollView = nullptr;
  SKTGraphicView *graphicViewGif = nullptr;
  QWidget *vwGifPreview = nullptr;

  // Footer (image mode): drag-out and zoom.
  QWidget *vwFooter = nullptr;
  QWidget *dragOutsideView = nullptr;
  DragDropImageView *dragOutsideImageView = nullptr;
  QToolButton *btnZoomDecrease = nullptr, *btnZoomIncrease = nullptr;
  QSlider *sliderZoom = nullptr;
  QLabel *lblZoomFactor = nullptr;

  // Builds every view into window (which has no layout yet).
  static EditorViews build(QWidget *window);

  // The button that shows the tool (the caption text shows on the text
  // button).
  QToolButton *toolButton(SKTToolRow row) const;
  // The drawing tools' own buttons, in tool-row order.
  QList<QToolButton *> toolButtons() const;
};

constexpr int kToolbarHeight = 66;
constexpr int kFooterHeight = 37;
