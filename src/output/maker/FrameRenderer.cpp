/*
 * Pictures are turned into output pixels in two separate steps that share no state. FrameFlattener
 * burns a picture's annotations into it, working in the canvas's points and scaling up to pixels.
 * FramePlacement then centres a picture on a solid canvas of the output size: rectFor() works out
 * the place and render() draws there. To flatten on a worker, detachedCopies() runs first on the
 * thread that owns the graphics, then adoptGraphics() and flatten() run on the worker.
 */
#include "output/maker/FrameRenderer.h"

#include "drawing/WatermarkManager.h"
#include "drawing/canvas/CanvasEffects.h"

#include <QPainter>
#include <QThread>

#include <algorithm>

namespace FramePlacement {

QRect rectFor(QSize picture, QSize target, bool keepAspect) {
  if (picture.isEmpty() || target.isEmpty())
    return {};
  const double w = picture.width(), h = picture.height();
  const double W = target.width(), H = target.height();
  // A 400 x 300 picture in a 1000 x 1000 target gives min(2.5, 3.33) = 2.5, so 1000 x 750 at (0,
  // 125). With keepAspect the scale is capped at 1, so it stays 400 x 300 at (300, 350).
  double s = std::min(W / w, H / h);
  if (keepAspect)
    s = std::min(1.0, s);
  // At least one pixel survives each way: 5000 x 2 in 500 x 500 scales by 0.1, and the height
  // int(0.2) = 0 becomes 1.
  const int dw = std::max(1, int(w * s)), dh = std::max(1, int(h * s));
  return QRect(target.width() / 2 - dw / 2, target.height() / 2 - dh / 2, dw, dh);
}

QImage render(const QImage &picture, QSize target, const QColor &background, bool keepAspect) {
  if (target.isEmpty())
    return {};
  // The format has no alpha, so transparent parts of the picture show the background; an invalid
  // colour gives light grey.
  QImage out(target, QImage::Format_RGB32);
  out.fill(background.isValid() ? background.rgb() : qRgb(211, 211, 211));
  const QRect rect = rectFor(picture.size(), target, keepAspect);
  if (!rect.isEmpty()) {
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QImage source = picture;
    // The rectangle is in pixels. With a ratio of 2 left on the image, drawing it at a point would
    // give half the size. The change stays on this local copy.
    source.setDevicePixelRatio(1.0);
    if (rect.size() == source.size())
      painter.drawImage(rect.topLeft(), source);
    else
      painter.drawImage(rect, source);
  }
  return out;
}

} // namespace FramePlacement

namespace FrameFlattener {

namespace {

// The canvas draws an effect only on a graphic that has an area and does
// not span the whole picture in either direction.
bool isEffectEligible(const SKTGraphic &g, const QImage &picture) {
  // The sizes are compared in points. On an 800 x 600 canvas a graphic drawn 800 x 50 gets no
  // effect, because its width equals the canvas's.
  const QRectF d = g.drawingBounds();
  const QSizeF s = CanvasEffects::pointSize(picture);
  return d.width() != 0 && d.width() != s.width() && d.height() != 0 && d.height() != s.height();
}

void drawMagnifier(QPainter &painter, SKTGraphic &g, const QImage &picture,
                   CanvasEffects::MagnifierCache &cache, CanvasEffects::StrokeCache &rings) {
  if (!g.isMagnifier() || !isEffectEligible(g, picture))
    return;
  const QRectF b = g.bounds();
  const QImage round = cache.picture(&g, picture, b, g.magnificationRatio());
  if (round.isNull() || round.width() == 0 || round.height() == 0)
    return;
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(b, round);
  painter.restore();
  // The ring is stroked after the enlarged picture so that it lies over the picture's edge.
  if (auto path = g.bezierPathForDrawing())
    rings.stroke(painter, path->path, path->pen(g.strokeColor()));
}

void drawPixelate(QPainter &painter, SKTGraphic &g, const QImage &picture, const QSizeF &canvas,
                  CanvasEffects::PixellateCache &cache) {
  if (!g.isPixelate() || picture.isNull())
    return;
  // Unlike the magnifier and the watermark, this effect skips isEffectEligible(), so an area as
  // large as the canvas is pixelated too.
  const QRectF r = CanvasEffects::clipToSize(g.bounds(), canvas);
  if (!r.isEmpty())
    cache.drawArea(painter, picture, r, float(g.pixelateSize() / 3.0));
}

void drawWatermark(QPainter &painter, SKTGraphic &g) {
  CanvasEffects::drawWatermark(
      painter, WatermarkManager::shared().getWaterMarkImageWithPath(g.getWatermarkUrl()),
      g.bounds(), g.getRotationDegree());
}

} // namespace

QImage flatten(const QImage &picture, const SKTGraphicList &graphics) {
  if (picture.isNull() || graphics.isEmpty())
    return picture;
  const double k = CanvasEffects::pixelRatio(picture);
  const QSizeF canvas = CanvasEffects::pointSize(picture);
  const QRectF all(QPointF(0, 0), canvas);
  QImage out((canvas * k).toSize(), QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  QPainter painter(&out);
  // Graphics draw in points; the scale maps them to pixels. A canvas of 400 x 300 points with k =
  // 2 fills 800 x 600 pixels.
  painter.scale(k, k);
  if (picture.width() > 0 && picture.height() > 0) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform, k != 1.0);
    painter.drawImage(all, picture, QRectF(QPointF(0, 0), canvas * k));
  }
  // One picture's effects: nothing is kept from one call to the next.
  CanvasEffects::MagnifierCache magnifiers;
  CanvasEffects::PixellateCache pixellated;
  CanvasEffects::StrokeCache rings;
  // Index 0 is the frontmost graphic, so the walk starts at the end of the list.
  for (qsizetype i = graphics.size() - 1; i >= 0; --i) {
    SKTGraphic &g = *graphics[i];
    const QRectF db = g.drawingBounds();
    if (!db.intersects(all))
      continue;
    painter.save();
    painter.setClipRect(db, Qt::IntersectClip);
    g.drawContentsInView_isBeingCreateOrEdited(painter, false);
    drawMagnifier(painter, g, picture, magnifiers, rings);
    drawPixelate(painter, g, picture, canvas, pixellated);
    if (g.isWatermark() && isEffectEligible(g, picture))
      drawWatermark(painter, g);
    painter.restore();
  }
  painter.end();
  // The ratio is set only after painting. Set before, QPainter would apply it on top of scale(k,
  // k) and enlarge everything twice.
  out.setDevicePixelRatio(k);
  return out;
}

SKTGraphicList detachedCopies(const SKTGraphicList &graphics) {
  SKTGraphicList copies;
  copies.reserve(graphics.size());
  for (const SKTGraphicPtr &g : graphics)
    if (SKTGraphicPtr copy = g->copy()) {
      // Qt lets a thread pull in an object only when that object has no thread, so the copies are
      // released here, on the thread that made them.
      copy->moveToThread(nullptr);
      copies.append(std::move(copy));
    }
  return copies;
}

void adoptGraphics(const SKTGraphicList &graphics) {
  for (const SKTGraphicPtr &g : graphics)
    if (g->thread() != QThread::currentThread())
      g->moveToThread(QThread::currentThread());
}

} // namespace FrameFlattener
