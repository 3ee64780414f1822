/*
 * Renders one graphic into an image of its own. The graphic's kind first decides the area, which
 * is rounded out to whole pixels; the drawing is then shifted so that the area's corner falls on
 * the image's origin. The returned rectangle is the rounded one, so image and place match pixel
 * for pixel.
 */
#include "output/video/AnnotationPictures.h"

#include "drawing/ImageUtilities.h"
#include "drawing/WatermarkManager.h"
#include "drawing/canvas/CanvasEffects.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace output::video {

namespace {

QRectF pathBounds(SKTGraphic &graphic) {
  // Without a drawing path the plain bounds stand in.
  if (auto path = graphic.bezierPathForDrawing())
    return path->path.boundingRect();
  return graphic.bounds();
}

// The watermark as the canvas shows it: fitted into its box, turned only
// when a rotation is set.
void drawWatermark(QPainter &painter, SKTGraphic &g) {
  CanvasEffects::drawWatermark(
      painter, WatermarkManager::shared().getWaterMarkImageWithPath(g.getWatermarkUrl()),
      g.bounds(), g.getRotationDegree());
}

} // namespace

QRectF pictureAreaForGraphic(SKTGraphic &g) {
  // Steps count as text-like too, so they are excluded here and reach drawingBounds() below.
  if (g.isTextLike() && !g.isStep())
    return g.bounds();
  if (g.isFreehand()) {
    const QRectF p = pathBounds(g);
    // A path at (200, 80) of size 100 x 50 gives (170, 50) and 221 x 171.
    return QRectF(p.x() - 30, p.y() - 30, p.width() + 121, p.height() + 121);
  }
  if (g.isWatermark())
    return g.bounds();
  return g.drawingBounds();
}

AnnotationPicture pictureForGraphic(SKTGraphic &g) {
  AnnotationPicture out;
  const QRectF area = pictureAreaForGraphic(g);
  const QRect px = area.toAlignedRect();
  if (px.width() <= 0 || px.height() <= 0)
    return out;
  QImage image(px.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    // The inner scope ends the painter before the image is read again for the oval.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(-px.topLeft());
    if (g.isWatermark()) {
      drawWatermark(painter, g);
    } else {
      painter.setClipRect(area);
      g.drawContentsInView_isBeingCreateOrEdited(painter, false);
    }
  }
  if (g.isStep())
    image = NSImage::oval(image).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  out.image = image;
  out.rect = QRectF(px);
  return out;
}

} // namespace output::video
