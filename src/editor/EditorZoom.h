#pragma once

#include "editor/EditorViews.h"
#include "editor/hooks/EditorDocumentAccess.h"

#include <QObject>
#include <functional>

// The zoom controls (a slider from 20 % to 200 %, zoom-out and zoom-in
// buttons in 10 % steps, the percentage label) and the zoom of the mode's
// scroll view. The factor, the slider and the label are kept equal.
class EditorZoom : public QObject {
  Q_OBJECT
public:
  EditorZoom(EditorViews &views, std::function<EditorMode()> mode, QObject *parent = nullptr);

  double zoomFactor() const { return zoomFactor_; }
  QString label() const;

  void initializeZoomControls();
  void sliderZoomAction();
  void btnIncrementZoomAction();
  void btnDecrementZoomAction();
  void zoomCanvasScrollViewToDefault();
  void zoomCanvasScrollView();

private:
  void showLabel();
  void setSlider(double percent);

  EditorViews &v_;
  std::function<EditorMode()> mode_;
  double zoomFactor_ = 1.0;
};
