#pragma once

#include "drawing/SKTGraphic.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>

#include <memory>

class SKTDocument;
class SKTGraphicView;
class GraphicsSelection;

// Putting a frame's picture on an output picture of the chosen size.
namespace FramePlacement {

// Where a picture of `picture` pixels is drawn in `target`: scaled by
// s = min(1, W/w, H/h) when keeping its aspect (never enlarged), or by
// s = min(W/w, H/h) when filling (enlarged or reduced to fit), at
// (W/2 - trunc(w*s)/2, H/2 - trunc(h*s)/2) with integer halves. Nothing is
// cropped. An empty picture or target gives an empty rectangle.
QRect rectFor(QSize picture, QSize target, bool keepAspect);

// The output picture: exactly `target`, filled with `background`, the
// picture drawn at rectFor(). Safe on any thread.
QImage render(const QImage &picture, QSize target, const QColor &background, bool keepAspect);

} // namespace FramePlacement

// Flattens a picture with annotations the way the editor's canvas shows
// them (effects included), on a canvas of its own that is never shown, so
// the editor's canvas is not disturbed. Main thread only.
class FrameFlattener {
public:
  FrameFlattener();
  ~FrameFlattener();
  FrameFlattener(const FrameFlattener &) = delete;
  FrameFlattener &operator=(const FrameFlattener &) = delete;

  // The picture itself when there are no graphics. The graphics must not
  // be on another canvas at the same time.
  QImage flatten(const QImage &picture, const SKTGraphicList &graphics);

private:
  std::unique_ptr<SKTDocument> document_;
  std::unique_ptr<GraphicsSelection> selection_;
  std::unique_ptr<SKTGraphicView> view_;
};
