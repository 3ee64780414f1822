#include "drawing/CallerThreadPainting.h"

#include <cmath>

namespace drawing {

namespace {

// Calls draw() once per band of the logical rectangle r, clipped to the
// band; once without bands when the painter rotates or shears (rows are
// not bands then) or when r is short enough anyway.
template <typename Draw> void inBands(QPainter &painter, const QRectF &r, Draw draw) {
  const QTransform t = painter.combinedTransform();
  const double scale = std::abs(t.m22());
  if (t.type() > QTransform::TxScale || !(scale > 0) || r.height() * scale < 2 * kCallerBandRows) {
    draw();
    return;
  }
  const double band = kCallerBandRows / scale;
  for (double y = r.top(); y < r.bottom(); y += band) {
    painter.save();
    painter.setClipRect(QRectF(r.left(), y, r.width(), std::min(band, r.bottom() - y)),
                        Qt::IntersectClip);
    draw();
    painter.restore();
  }
}

} // namespace

void fillRectOnCaller(QPainter &painter, const QRectF &r, const QColor &color) {
  inBands(painter, r, [&] { painter.fillRect(r, color); });
}

void drawImageOnCaller(QPainter &painter, const QRectF &target, const QImage &image,
                       const QRectF &source) {
  inBands(painter, target, [&] { painter.drawImage(target, image, source); });
}

} // namespace drawing
