#pragma once

#include "drawing/SKTGraphic.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>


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

// Flattens a picture with annotations the way the editor's canvas exports
// them (SKTGraphicView::imageRepresentation: back to front, each clipped to
// its drawing bounds, effects included), without a canvas: no widget is
// involved, so it runs on any thread. The graphics must belong to the
// calling thread (see adoptGraphics) and be used by no other thread
// meanwhile.
namespace FrameFlattener {

// The picture itself when there are no graphics.
QImage flatten(const QImage &picture, const SKTGraphicList &graphics);

// Copies of `graphics` that belong to no thread yet, for a worker to adopt.
SKTGraphicList detachedCopies(const SKTGraphicList &graphics);
// Makes graphics that belong to no thread (or to this one) the calling
// thread's, so they can be drawn and freed there.
void adoptGraphics(const SKTGraphicList &graphics);

} // namespace FrameFlattener
