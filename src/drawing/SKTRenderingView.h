#pragma once

#include "drawing/DrawingError.h"
#include "drawing/SKTGraphic.h"

#include <QImage>
#include <QMimeData>

// Draws a list of graphics off screen, back to front (the last index
// first), each clipped to its drawing bounds: the PDF and image forms that a
// copy puts on the clipboard beside the graphics data.
namespace SKTRenderingView {

// Draws `graphics` back to front into `painter` within `dirtyRect`.
void drawGraphics(QPainter &painter, const SKTGraphicList &graphics, const QRectF &dirtyRect);

// PDF of the union of the drawing bounds, on white.
QByteArray pdfDataWithGraphics(const SKTGraphicList &graphics);
// An image of the union of the drawing bounds, transparent where nothing is
// drawn; a null image and error 3 when the union is empty.
QImage imageWithGraphics_error(const SKTGraphicList &graphics,
                               drawing::DrawingError *error = nullptr);
QByteArray tiffDataWithGraphics_error(const SKTGraphicList &graphics,
                                      drawing::DrawingError *error = nullptr);
QByteArray pngDataWithGraphics_error(const SKTGraphicList &graphics,
                                     drawing::DrawingError *error = nullptr);

// The clipboard form of a copy: the graphics data under the private type,
// the PDF and, when anything can be drawn, TIFF and PNG images.
QMimeData *mimeDataWithGraphics(const SKTGraphicList &graphics);

} // namespace SKTRenderingView
