#include "drawing/canvas/CanvasEffects.h"

#include "drawing/CallerThreadPainting.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace CanvasEffects {

double pixelRatio(const QImage &background) {
  const double dpr = background.devicePixelRatio();
  return dpr > 0 ? dpr : 1.0;
}

QSizeF pointSize(const QImage &background) {
  return QSizeF(background.size()) / pixelRatio(background);
}

int blockSizeForFactor(float factor, double pixelRatio) {
  const double k = pixelRatio > 0 ? pixelRatio : 1.0;
  const double side = double(factor) * kBlockPointsPerFactor * k;
  if (!(side > 2)) // NaN and small factors alike
    return 2;
  return int(std::min<double>(std::lround(side), 100000));
}

void drawWatermark(QPainter &painter, const QImage &image, const QRectF &box, double degrees) {
  if (image.isNull() || image.width() == 0 || image.height() == 0)
    return;
  const double scale = std::min(box.width() / image.width(), box.height() / image.height());
  QRectF fitted(QPointF(), QSizeF(image.size()) * scale);
  fitted.moveCenter(box.center());
  painter.save();
  painter.setOpacity(0.35);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // The same edges whatever the caller's painter does: the canvas, the
  // maker's frames and the movie's overlays show one picture.
  painter.setRenderHint(QPainter::Antialiasing, false);
  if (degrees >= 0) {
    painter.translate(box.center());
    painter.rotate(-double(float(degrees)));
    painter.translate(-box.center());
  }
  painter.drawImage(fitted, image);
  painter.restore();
}

QRectF clipToSize(const QRectF &r, const QSizeF &size) {
  return r.normalized().intersected(QRectF(QPointF(0, 0), size));
}

static bool isDirect32(const QImage &image) {
  return image.format() == QImage::Format_ARGB32_Premultiplied ||
         image.format() == QImage::Format_RGB32;
}

// Reduces the blocks `blocks` (pixels of the reduced image) of src, a
// 32-bit image whose alpha is premultiplied or opaque, into the same
// pixels of dst: each is the average of the block of src it stands for;
// blocks at src's right and bottom edges average only what lies inside.
//
// One pass over the pixels: each row adds its pixels into the running sums
// of the blocks it crosses, a block at a time (no division per pixel).
static void reduceBlocks(const QImage &src, int block, const QRect &blocks, QImage &dst) {
  const int left = blocks.left() * block;
  const int w = std::min(src.width(), (blocks.right() + 1) * block) - left;
  std::vector<quint64> sums(size_t(blocks.width()) * 4, 0);
  for (int row = blocks.top(); row <= blocks.bottom(); ++row) {
    const int top = row * block;
    const int bh = std::min(block, src.height() - top);
    std::fill(sums.begin(), sums.end(), 0);
    for (int y = top; y < top + bh; ++y) {
      const QRgb *line = reinterpret_cast<const QRgb *>(src.constScanLine(y)) + left;
      quint64 *sum = sums.data();
      for (int bx = 0; bx < w; bx += block, sum += 4) {
        const int end = std::min(bx + block, w);
        // A row of one block sums to less than 2^32 for blocks up to 2^24.
        quint32 r = 0, g = 0, b = 0, a = 0;
        for (int x = bx; x < end; ++x) {
          const QRgb p = line[x];
          r += (p >> 16) & 0xff;
          g += (p >> 8) & 0xff;
          b += p & 0xff;
          a += p >> 24;
        }
        sum[0] += r;
        sum[1] += g;
        sum[2] += b;
        sum[3] += a;
      }
    }
    QRgb *out = reinterpret_cast<QRgb *>(dst.scanLine(row)) + blocks.left();
    const quint64 *sum = sums.data();
    for (int i = 0; i < blocks.width(); ++i, sum += 4) {
      const quint64 n = quint64(std::min(block, w - i * block)) * quint64(bh);
      out[i] = qRgba(int(sum[0] / n), int(sum[1] / n), int(sum[2] / n), int(sum[3] / n));
    }
  }
}

QImage pixelateImageArea(const QImage &background, const QRectF &r, float factor) {
  PixellateCache once;
  return once.area(background, r, factor);
}

// Qt's BYTE_MUL: each component of the premultiplied pixel times a / 255.
static inline QRgb byteMul(QRgb x, uint a) {
  quint32 t = (x & 0xff00ff) * a;
  t = ((t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
  x = ((x >> 8) & 0xff00ff) * a;
  x = (x + ((x >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
  return x | t;
}

// Cuts `image` (premultiplied) to the mask's coverage: what drawing the
// image through the mask's shape as a clip gives, without a clip path.
// Each row's fully covered run is left as it is.
static void applyMask(QImage &image, const OvalMask &mask) {
  const int w = image.width(), h = image.height();
  auto cut = [](QRgb *line, const uchar *cover, int from, int to) {
    for (int x = from; x < to; ++x)
      line[x] = cover[x] ? byteMul(line[x], cover[x]) : 0;
  };
  for (int y = 0; y < h; ++y) {
    QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
    const uchar *cover = mask.cover.data() + size_t(y) * size_t(w);
    const auto [first, end] = mask.inner[size_t(y)];
    cut(line, cover, 0, first);
    cut(line, cover, end, w);
  }
}

OvalMask::OvalMask(const QSize &s) : size(s) {
  QImage shape(s, QImage::Format_ARGB32_Premultiplied);
  shape.fill(Qt::transparent);
  {
    QPainter p(&shape);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawEllipse(QRectF(shape.rect()));
  }
  const int w = s.width();
  cover.resize(size_t(w) * size_t(s.height()));
  inner.resize(size_t(s.height()));
  for (int y = 0; y < s.height(); ++y) {
    const QRgb *line = reinterpret_cast<const QRgb *>(shape.constScanLine(y));
    uchar *row = cover.data() + size_t(y) * size_t(w);
    int first = w, end = w;
    for (int x = 0; x < w; ++x) {
      row[x] = uchar(qAlpha(line[x]));
      if (row[x] == 255) {
        first = std::min(first, x);
        end = x + 1;
      }
    }
    // An ellipse covers each row in one run: no partly covered pixel lies
    // between first and end.
    inner[size_t(y)] = {first, first < w ? end : w};
  }
}

// Draws the magnified area into `out` (already of the area's pixel size,
// its old contents are replaced), reusing its memory; with a mask, cut to
// it. False when the source misses the background.
static bool drawMagnified(QImage &out, const QImage &background, const QRectF &r, double m,
                          const OvalMask *mask) {
  const double k = pixelRatio(background);
  const QPointF centre = r.center() * k;
  const QSizeF z = r.size() / m * k;
  const QRectF source(centre - QPointF(z.width() / 2, z.height() / 2), z);
  const QRectF visible = source.intersected(QRectF(background.rect()));
  if (visible.width() <= 0 || visible.height() <= 0)
    return false;
  out.setDevicePixelRatio(1.0); // unshared here: no copy
  const double sx = out.width() / source.width(), sy = out.height() / source.height();
  const QRectF target((visible.left() - source.left()) * sx, (visible.top() - source.top()) * sy,
                      visible.width() * sx, visible.height() * sy);
  // Pixels the source does not reach stay clear; a source wholly on the
  // background writes every pixel, so nothing needs clearing first.
  if (visible != source)
    out.fill(Qt::transparent);
  {
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The source rectangle is in the background's pixels whatever its pixel
    // ratio: the capture is drawn from, never copied.
    drawing::drawImageOnCaller(p, target, background, visible);
  }
  if (mask)
    applyMask(out, *mask);
  out.setDevicePixelRatio(k);
  return true;
}

static QSize magnifiedSize(const QImage &background, const QRectF &r) {
  const double k = pixelRatio(background);
  return QSize(std::max(1, int(std::lround(r.width() * k))),
               std::max(1, int(std::lround(r.height() * k))));
}

static bool canMagnify(const QImage &background, const QRectF &r, double m) {
  return !background.isNull() && r.width() > 0 && r.height() > 0 && m > 0;
}

QImage magnifiedImageArea(const QImage &background, const QRectF &r, double m, bool ovalCut) {
  if (!canMagnify(background, r, m))
    return {};
  QImage out(magnifiedSize(background, r), QImage::Format_ARGB32_Premultiplied);
  const std::optional<OvalMask> mask = ovalCut ? std::optional<OvalMask>(out.size()) : std::nullopt;
  if (!drawMagnified(out, background, r, m, mask ? &*mask : nullptr))
    return {};
  return out;
}

QImage oval(const QImage &image) {
  if (image.isNull())
    return {};
  QImage out(image.size(), QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  QPainter p(&out);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath clip;
  clip.addEllipse(QRectF(out.rect()));
  p.setClipPath(clip);
  p.drawImage(QRectF(out.rect()), image);
  p.end();
  out.setDevicePixelRatio(image.devicePixelRatio());
  return out;
}

QImage MagnifierCache::picture(const void *owner, const QImage &background, const QRectF &r,
                               double ratio) {
  Entry &entry = entries_[owner];
  if (entry.background == background.cacheKey() && entry.area == r && entry.ratio == ratio &&
      entry.computed)
    return entry.picture;
  ++computeCount_;
  entry.background = background.cacheKey();
  entry.area = r;
  entry.ratio = ratio;
  entry.computed = true;
  if (!canMagnify(background, r, ratio)) {
    entry.picture = QImage();
    return {};
  }
  // A magnifier being dragged is drawn again at every step: its picture is
  // drawn into the memory of the last one when the size is the same and no
  // one else holds it, so the drag allocates (and faults in) nothing.
  const QSize size = magnifiedSize(background, r);
  if (entry.picture.size() != size || !entry.picture.isDetached())
    entry.picture = QImage(size, QImage::Format_ARGB32_Premultiplied);
  if (!drawMagnified(entry.picture, background, r, ratio, &maskFor(size)))
    entry.picture = QImage();
  return entry.picture;
}

const OvalMask &MagnifierCache::maskFor(const QSize &size) {
  for (auto it = masks_.begin(); it != masks_.end(); ++it)
    if (it->size == size) {
      masks_.splice(masks_.begin(), masks_, it);
      return masks_.front();
    }
  masks_.emplace_front(size);
  // Magnifiers come in a few sizes; a resize passes through many.
  while (masks_.size() > 4)
    masks_.pop_back();
  return masks_.front();
}

void StrokeCache::stroke(QPainter &painter, const QPainterPath &path, const QPen &pen) {
  const QTransform t = painter.combinedTransform();
  // Only a uniform scale (or none) keeps a stroke the same shape when it
  // moves; a rotated or stretched painter strokes as usual.
  if (t.type() > QTransform::TxScale || t.m11() != t.m22() || !(t.m11() > 0) || pen.isCosmetic() ||
      pen.style() != Qt::SolidLine || path.isEmpty()) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.strokePath(path, pen);
    painter.restore();
    return;
  }
  const QPainterPath device = t.map(path);
  const QRectF bounds = device.controlPointRect();
  const QPoint whole(int(std::floor(bounds.left())), int(std::floor(bounds.top())));
  const QPainterPath shape = device.translated(-QPointF(whole));
  QPen devicePen = pen;
  devicePen.setWidthF(pen.widthF() * t.m11());
  auto it = std::find_if(entries_.begin(), entries_.end(),
                         [&](const Entry &e) { return e.pen == devicePen && e.shape == shape; });
  if (it != entries_.end()) {
    entries_.splice(entries_.begin(), entries_, it);
  } else {
    ++renderCount_;
    Entry e;
    e.shape = shape;
    e.pen = devicePen;
    // Room for the stroke's half width, and for miter corners.
    const double reach = devicePen.widthF() / 2 * std::max(1.0, devicePen.miterLimit());
    e.pad = int(std::ceil(reach)) + 2;
    const QRectF r = shape.controlPointRect();
    e.picture =
        QImage(int(std::ceil(r.right())) + 2 * e.pad + 1,
               int(std::ceil(r.bottom())) + 2 * e.pad + 1, QImage::Format_ARGB32_Premultiplied);
    e.picture.fill(Qt::transparent);
    QPainter p(&e.picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(e.pad, e.pad);
    p.strokePath(shape, devicePen);
    p.end();
    entries_.push_front(std::move(e));
    // A few: the rings of the sizes and pens on the canvas now.
    while (entries_.size() > 4)
      entries_.pop_back();
  }
  const Entry &e = entries_.front();
  painter.save();
  painter.setWorldTransform(QTransform());
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(whole - QPoint(e.pad, e.pad), e.picture);
  painter.restore();
}

PixellateCache::PixellateCache(int tileBlocks) : tileBlocks_(std::max(1, tileBlocks)) {}

static QRect pixelRectFor(const QRectF &points, double k) {
  // Outward rounding: every pixel the area touches is covered.
  const double x0 = std::floor(points.left() * k), y0 = std::floor(points.top() * k);
  const double x1 = std::ceil(points.right() * k), y1 = std::ceil(points.bottom() * k);
  return QRect(int(x0), int(y0), int(x1 - x0), int(y1 - y0));
}

bool PixellateCache::place(const QImage &background, const QRectF &r, int block,
                           Placement &out) const {
  if (background.isNull())
    return false;
  out.clipped = clipToSize(r, pointSize(background));
  if (out.clipped.width() <= 0 || out.clipped.height() <= 0)
    return false;
  out.k = pixelRatio(background);
  out.pixels = pixelRectFor(out.clipped, out.k).intersected(background.rect());
  if (out.pixels.isEmpty())
    return false;
  out.blocks = QRect(QPoint(out.pixels.left() / block, out.pixels.top() / block),
                     QPoint(out.pixels.right() / block, out.pixels.bottom() / block));
  return true;
}

PixellateCache::Entry &PixellateCache::entryFor(const QImage &background, int block) {
  const qint64 key = background.cacheKey();
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->key == key && it->block == block) {
      entries_.splice(entries_.begin(), entries_, it);
      return entries_.front();
    }
  }
  ++computeCount_;
  Entry entry;
  entry.key = key;
  entry.block = block;
  const QSize reduced((background.width() + block - 1) / block,
                      (background.height() + block - 1) / block);
  // An opaque capture reduces to opaque pixels, which draw as a plain copy.
  entry.reduced = QImage(reduced, background.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                               : QImage::Format_RGB32);
  entry.columns = (reduced.width() + tileBlocks_ - 1) / tileBlocks_;
  const int rows = (reduced.height() + tileBlocks_ - 1) / tileBlocks_;
  entry.done.assign(size_t(entry.columns) * size_t(rows), false);
  entries_.push_front(std::move(entry));
  // A few block sizes: the one being set with the popover and the ones
  // before it. The largest reduced image is a quarter of the capture.
  while (entries_.size() > 4)
    entries_.pop_back();
  return entries_.front();
}

const QImage &PixellateCache::reducedOver(Entry &entry, const QImage &background,
                                          const QRect &blocks) {
  const int t = tileBlocks_;
  for (int row = blocks.top() / t; row <= blocks.bottom() / t; ++row) {
    for (int column = blocks.left() / t; column <= blocks.right() / t; ++column) {
      const size_t index = size_t(row) * size_t(entry.columns) + size_t(column);
      if (entry.done[index])
        continue;
      const QRect tile = QRect(column * t, row * t, t, t).intersected(entry.reduced.rect());
      if (isDirect32(background)) {
        reduceBlocks(background, entry.block, tile, entry.reduced);
      } else {
        // Only the tile's pixels are converted, never the whole capture.
        const int b = entry.block;
        const QRect source =
            QRect(tile.left() * b, tile.top() * b, tile.width() * b, tile.height() * b)
                .intersected(background.rect());
        const QImage part =
            background.copy(source).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QImage reducedPart(tile.size(), entry.reduced.format());
        reduceBlocks(part, b, QRect(QPoint(0, 0), tile.size()), reducedPart);
        QPainter p(&entry.reduced);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(tile.topLeft(), reducedPart);
      }
      entry.done[index] = true;
      ++computedTiles_;
    }
  }
  return entry.reduced;
}

QImage PixellateCache::area(const QImage &background, const QRectF &r, float factor) {
  const int block = blockSizeForFactor(factor, pixelRatio(background));
  Placement at;
  if (!place(background, r, block, at))
    return {};
  const QImage &reduced = reducedOver(entryFor(background, block), background, at.blocks);
  QImage cut(at.pixels.size(), QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < cut.height(); ++y) {
    const QRgb *from =
        reinterpret_cast<const QRgb *>(reduced.constScanLine((at.pixels.top() + y) / block));
    QRgb *line = reinterpret_cast<QRgb *>(cut.scanLine(y));
    for (int x = 0; x < cut.width(); ++x)
      line[x] = from[(at.pixels.left() + x) / block];
  }
  cut.setDevicePixelRatio(at.k);
  return cut;
}

void PixellateCache::drawArea(QPainter &painter, const QImage &background, const QRectF &r,
                              float factor) {
  const int block = blockSizeForFactor(factor, pixelRatio(background));
  Placement at;
  if (!place(background, r, block, at))
    return;
  const QImage &reduced = reducedOver(entryFor(background, block), background, at.blocks);
  // Whole blocks, enlarged without smoothing; the clip cuts them to the area.
  const QRectF target(QPointF(at.blocks.topLeft()) * block / at.k,
                      QSizeF(at.blocks.size()) * block / at.k);
  painter.save();
  painter.setClipRect(at.clipped, Qt::IntersectClip);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(target, reduced, QRectF(at.blocks));
  painter.restore();
}

} // namespace CanvasEffects
