#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRectF>

// Qt's raster painter hands a fill of a hundred rows or more to its GUI
// thread pool in pieces and waits for every piece. On a busy machine
// waking those threads and waiting for them costs more than the fill
// itself, and it is that wait a user feels while dragging over a large
// canvas. These fills are cut into bands of rows small enough for the
// painter to keep on the calling thread; the pixels are the same.
namespace drawing {

// Device rows per band: the painter splits from 96 rows up.
inline constexpr int kCallerBandRows = 64;

// painter.fillRect(r, color), band by band.
void fillRectOnCaller(QPainter &painter, const QRectF &r, const QColor &color);

// painter.drawImage(target, image, source), band by band.
void drawImageOnCaller(QPainter &painter, const QRectF &target, const QImage &image,
                       const QRectF &source);

} // namespace drawing
