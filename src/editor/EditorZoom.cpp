/*
 * Keeps one zoom factor, 1.0 for 100 %, and passes it on to the slider, the label and the current
 * mode's scroll view. A slider move sets the factor from the slider, while the buttons change the
 * factor first and then move the slider with its signals blocked, so that one click does not
 * return as a second change. initializeZoomControls sets the slider's range and start value but
 * leaves the scroll view alone.
 */
#include "editor/EditorZoom.h"

#include "drawing/canvas/SKTGraphicView.h"
#include "drawing/canvas/SKTZoomingScrollView.h"

#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <algorithm>
#include <cmath>

EditorZoom::EditorZoom(EditorViews &views, std::function<EditorMode()> mode, QObject *parent)
    : QObject(parent), v_(views), mode_(std::move(mode)) {
  connect(v_.sliderZoom, &QSlider::valueChanged, this, [this] { sliderZoomAction(); });
  connect(v_.btnZoomIncrease, &QToolButton::clicked, this, [this] { btnIncrementZoomAction(); });
  connect(v_.btnZoomDecrease, &QToolButton::clicked, this, [this] { btnDecrementZoomAction(); });
}

QString EditorZoom::label() const {
  return QString::asprintf("%.0f%%", zoomFactor_ * 100);
}

void EditorZoom::showLabel() {
  v_.lblZoomFactor->setText(label());
}

void EditorZoom::setSlider(double percent) {
  const QSignalBlocker block(v_.sliderZoom);
  v_.sliderZoom->setValue(int(std::lround(double(float(percent)))));
}

void EditorZoom::initializeZoomControls() {
  zoomFactor_ = 1.0;
  const QSignalBlocker block(v_.sliderZoom);
  // The range comes first because setValue clamps to it: a new slider's 0 to 99 would turn 100
  // into 99.
  v_.sliderZoom->setRange(20, 200);
  v_.sliderZoom->setValue(100);
  showLabel();
}

void EditorZoom::zoomCanvasScrollView() {
  SKTZoomingScrollView *scroll =
      mode_() == EditorMode::Gif ? v_.gifScrollView : v_.zoomingScrollView;
  if (scroll)
    scroll->setFactor(zoomFactor_);
}

void EditorZoom::sliderZoomAction() {
  zoomFactor_ = double(float(v_.sliderZoom->value()) / 100.0f);
  showLabel();
  zoomCanvasScrollView();
}

void EditorZoom::btnIncrementZoomAction() {
  if (zoomFactor_ < 2.0) {
    zoomFactor_ = std::min(2.0, zoomFactor_ + 0.1);
    setSlider(zoomFactor_ * 100);
    zoomCanvasScrollView();
  }
  showLabel();
}

void EditorZoom::btnDecrementZoomAction() {
  // The slider's 20 gives 0.2f, which is a little above 0.2 as a double, so one more press still
  // passes this test and lands on 0.2 exactly.
  if (zoomFactor_ > 0.2) {
    zoomFactor_ = std::max(0.2, zoomFactor_ - 0.1);
    setSlider(zoomFactor_ * 100);
    zoomCanvasScrollView();
  }
  showLabel();
}

void EditorZoom::zoomCanvasScrollViewToDefault() {
  zoomFactor_ = 1.0;
  setSlider(100);
  showLabel();
  SKTZoomingScrollView *scroll =
      mode_() == EditorMode::Gif ? v_.gifScrollView : v_.zoomingScrollView;
  if (scroll)
    scroll->setFactor(1.0);
}
