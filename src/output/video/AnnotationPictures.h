#pragma once

#include "drawing/SKTGraphic.h"

#include <QImage>
#include <QRectF>

namespace output::video {

// The picture of one annotation as it is burnt into a movie and drawn on
// the list's thumbnails: the graphic drawn by its own drawing code on a
// clear background, with where it goes in canvas coordinates (the movie's
// pixels, y downward). Each class decides its area:
//   texts (plain and caption)   the graphic's bounds
//   step                        its drawing bounds, clipped to their oval
//   freehand pen and eraser     the path's bounds with a margin for the
//                               stroke (30 points before, 91 after)
//   watermark                   the bounds; the watermark picture as the
//                               canvas draws it (fitted, centred, turned
//                               by the rotation set, at 35 % opacity)
//   any other class             its drawing bounds
// Runs on the main thread (the graphics belong to the canvas).
struct AnnotationPicture {
  QImage image; // ARGB32 premultiplied, `rect`'s size rounded out
  QRectF rect;  // where the picture goes
  bool isNull() const { return image.isNull(); }
};

AnnotationPicture pictureForGraphic(SKTGraphic &graphic);

// The area a picture covers, by class (see above).
QRectF pictureAreaForGraphic(SKTGraphic &graphic);

} // namespace output::video
