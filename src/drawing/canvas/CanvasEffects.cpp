#include "drawing/canvas/CanvasEffects.h"

#include <QPainter>
#include <QPainterPath>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

namespace CanvasEffects {

double pixelRatio(const QImage &background) {
  const double dpr = background.devicePixelRatio();
  return dpr > 0 ? dpr : 1.0;
}

QSizeF pointSize(const QImage &background) {
  return QSizeF(background.size()) / pixelRatio(background);
}

int blockSizeForFactor(float factor) {
  const long rounded = std::lround(double(factor));
  return int(std::max<long>(2, std::min<long>(rounded, 100000)));
}

QRectF clipToSize(const QRectF &r, const QSizeF &size) {
  return r.normalized().intersected(QRectF(QPointF(0, 0), size));
}

// Pixellates `region` of src (a 32-bit image whose alpha is premultiplied
// or opaque) into dst at the same place shifted by -dstOrigin. The region's
// origin lies on the block grid of src, so its blocks are the whole image's
// blocks; blocks at its right and bottom edges are cut by the region.
//
// One pass over the pixels: each row adds its pixels into the running sums
// of the blocks it crosses, a block at a time (no division per pixel); the
// averages are then written a whole block row at once.
static void pixellateRegion(const QImage &src, const QRect &region, int block, QImage &dst,
                            const QPoint &dstOrigin) {
  const int w = region.width();
  const int blocks = (w + block - 1) / block;
  std::vector<quint64> sums(size_t(blocks) * 4, 0);
  std::vector<QRgb> averages(size_t(blocks), 0);
  for (int by = region.top(); by <= region.bottom(); by += block) {
    const int bh = std::min(block, region.bottom() + 1 - by);
    std::fill(sums.begin(), sums.end(), 0);
    for (int y = by; y < by + bh; ++y) {
      const QRgb *line = reinterpret_cast<const QRgb *>(src.constScanLine(y)) + region.left();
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
    const quint64 *sum = sums.data();
    for (int i = 0; i < blocks; ++i, sum += 4) {
      const quint64 n = quint64(std::min(block, w - i * block)) * quint64(bh);
      averages[size_t(i)] =
          qRgba(int(sum[0] / n), int(sum[1] / n), int(sum[2] / n), int(sum[3] / n));
    }
    for (int y = by; y < by + bh; ++y) {
      QRgb *line =
          reinterpret_cast<QRgb *>(dst.scanLine(y - dstOrigin.y())) + region.left() - dstOrigin.x();
      for (int i = 0; i < blocks; ++i) {
        const int bx = i * block;
        std::fill(line + bx, line + std::min(bx + block, w), averages[size_t(i)]);
      }
    }
  }
}

static bool isDirect32(const QImage &image) {
  return image.format() == QImage::Format_ARGB32_Premultiplied ||
         image.format() == QImage::Format_RGB32;
}

QImage pixellate(const QImage &background, int block) {
  if (background.isNull() || block < 1)
    return {};
  const QImage src = isDirect32(background)
                         ? background
                         : background.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QImage out(src.size(), QImage::Format_ARGB32_Premultiplied);
  pixellateRegion(src, src.rect(), block, out, QPoint(0, 0));
  out.setDevicePixelRatio(background.devicePixelRatio());
  return out;
}

static QRect pixelRectFor(const QRectF &points, double k) {
  // Outward rounding: every pixel the area touches is covered.
  const double x0 = std::floor(points.left() * k), y0 = std::floor(points.top() * k);
  const double x1 = std::ceil(points.right() * k), y1 = std::ceil(points.bottom() * k);
  return QRect(int(x0), int(y0), int(x1 - x0), int(y1 - y0));
}

QImage pixelateImageArea(const QImage &background, const QRectF &r, float factor) {
  const QRectF clipped = clipToSize(r, pointSize(background));
  if (background.isNull() || clipped.isEmpty())
    return {};
  // Only the blocks that meet the area are computed.
  const double k = pixelRatio(background);
  const int block = blockSizeForFactor(factor);
  const QRect px = pixelRectFor(clipped, k).intersected(background.rect());
  const int x0 = (px.left() / block) * block, y0 = (px.top() / block) * block;
  const int x1 = ((px.right() + block) / block) * block,
            y1 = ((px.bottom() + block) / block) * block;
  const QRect aligned = QRect(x0, y0, x1 - x0, y1 - y0).intersected(background.rect());
  QImage part = pixellate(background.copy(aligned), block);
  QImage cut = part.copy(px.translated(-aligned.topLeft()));
  cut.setDevicePixelRatio(k);
  return cut;
}

QImage magnifiedImageArea(const QImage &background, const QRectF &r, double m, bool ovalCut) {
  if (background.isNull() || r.width() <= 0 || r.height() <= 0 || !(m > 0))
    return {};
  const double k = pixelRatio(background);
  const QPointF centre = r.center() * k;
  const QSizeF z = r.size() / m * k;
  const QRectF source(centre - QPointF(z.width() / 2, z.height() / 2), z);
  const QRectF visible = source.intersected(QRectF(background.rect()));
  if (visible.width() <= 0 || visible.height() <= 0)
    return {};
  const QSize outSize(std::max(1, int(std::lround(r.width() * k))),
                      std::max(1, int(std::lround(r.height() * k))));
  QImage out(outSize, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  {
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (ovalCut) {
      // What oval() would cut afterwards, cut while drawing: one pass.
      p.setRenderHint(QPainter::Antialiasing);
      QPainterPath clip;
      clip.addEllipse(QRectF(out.rect()));
      p.setClipPath(clip);
    }
    const double sx = outSize.width() / source.width(), sy = outSize.height() / source.height();
    const QRectF target((visible.left() - source.left()) * sx, (visible.top() - source.top()) * sy,
                        visible.width() * sx, visible.height() * sy);
    QImage src = background;
    src.setDevicePixelRatio(1.0);
    p.drawImage(target, src, visible);
  }
  out.setDevicePixelRatio(k);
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
  QImage src = image;
  src.setDevicePixelRatio(1.0);
  p.drawImage(0, 0, src);
  p.end();
  out.setDevicePixelRatio(image.devicePixelRatio());
  return out;
}

QImage MagnifierCache::picture(const void *owner, const QImage &background, const QRectF &r,
                               double ratio) {
  auto it = entries_.find(owner);
  if (it != entries_.end() && it->second.background == background.cacheKey() &&
      it->second.area == r && it->second.ratio == ratio)
    return it->second.picture;
  ++computeCount_;
  Entry entry;
  entry.background = background.cacheKey();
  entry.area = r;
  entry.ratio = ratio;
  entry.picture = magnifiedImageArea(background, r, ratio, /*oval=*/true);
  QImage picture = entry.picture;
  entries_[owner] = std::move(entry);
  return picture;
}

// The worker's result: written by the worker, then `done` is set; read by
// the cache only after it sees `done`.
struct PixellateCache::Precompute {
  std::atomic<bool> done{false};
  QImage whole;
};

PixellateCache::PixellateCache(int tilePixels, bool precompute)
    : tilePixels_(std::max(1, tilePixels)), precompute_(precompute) {}

PixellateCache::Entry &PixellateCache::entryFor(const QImage &background, int block) {
  const qint64 key = background.cacheKey();
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->key == key && it->block == block) {
      entries_.splice(entries_.begin(), entries_, it);
      adoptPrecomputed(entries_.front());
      return entries_.front();
    }
  }
  ++computeCount_;
  Entry entry;
  entry.key = key;
  entry.block = block;
  entry.tile = ((tilePixels_ + block - 1) / block) * block;
  entry.columns = (background.width() + entry.tile - 1) / entry.tile;
  const int rows = (background.height() + entry.tile - 1) / entry.tile;
  entry.tiles.resize(size_t(entry.columns) * size_t(rows));
  if (precompute_) {
    auto job = std::make_shared<Precompute>();
    entry.precompute = job;
    // The worker holds its own reference to the (shared, unchanged) pixels.
    QThreadPool::globalInstance()->start([job, background, block] {
      job->whole = pixellate(background, block);
      job->whole.setDevicePixelRatio(1.0);
      job->done.store(true, std::memory_order_release);
    });
  }
  entries_.push_front(std::move(entry));
  while (entries_.size() > 2)
    entries_.pop_back();
  return entries_.front();
}

void PixellateCache::adoptPrecomputed(Entry &entry) {
  if (!entry.precompute || !entry.precompute->done.load(std::memory_order_acquire))
    return;
  entry.whole = std::move(entry.precompute->whole);
  entry.precompute.reset();
  entry.tiles.assign(entry.tiles.size(), QImage()); // the whole image replaces them
}

void PixellateCache::waitForPrecompute() {
  for (Entry &entry : entries_) {
    while (entry.precompute && !entry.precompute->done.load(std::memory_order_acquire))
      QThread::yieldCurrentThread();
    adoptPrecomputed(entry);
  }
}

const QImage &PixellateCache::tile(Entry &entry, const QImage &background, int column, int row) {
  QImage &image = entry.tiles[size_t(row) * size_t(entry.columns) + size_t(column)];
  if (!image.isNull())
    return image;
  // A tile starts on the block grid, so its blocks are the whole image's
  // blocks; edge blocks are cut by the image.
  const int t = entry.tile;
  const QRect tileRect = QRect(column * t, row * t, t, t).intersected(background.rect());
  image = QImage(tileRect.size(), QImage::Format_ARGB32_Premultiplied);
  if (isDirect32(background)) {
    pixellateRegion(background, tileRect, entry.block, image, tileRect.topLeft());
  } else {
    const QImage source =
        background.copy(tileRect).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    pixellateRegion(source, source.rect(), entry.block, image, QPoint(0, 0));
  }
  ++computedTiles_;
  return image;
}

template <class Visit>
void PixellateCache::visitParts(Entry &entry, const QImage &background, const QRect &px,
                                Visit &&visit) {
  if (!entry.whole.isNull()) {
    visit(entry.whole, px, px);
    return;
  }
  const int t = entry.tile;
  for (int row = px.top() / t; row <= px.bottom() / t; ++row) {
    for (int column = px.left() / t; column <= px.right() / t; ++column) {
      const QImage &pixels = tile(entry, background, column, row);
      const QRect tileRect(column * t, row * t, pixels.width(), pixels.height());
      const QRect part = tileRect.intersected(px);
      visit(pixels, part.translated(-tileRect.topLeft()), part);
    }
  }
}

QImage PixellateCache::area(const QImage &background, const QRectF &r, float factor) {
  if (background.isNull())
    return {};
  const QRectF clipped = clipToSize(r, pointSize(background));
  if (clipped.width() <= 0 || clipped.height() <= 0)
    return {};
  const double k = pixelRatio(background);
  const QRect px = pixelRectFor(clipped, k).intersected(background.rect());
  if (px.isEmpty())
    return {};
  Entry &entry = entryFor(background, blockSizeForFactor(factor));
  QImage cut(px.size(), QImage::Format_ARGB32_Premultiplied);
  visitParts(entry, background, px, [&](const QImage &pixels, const QRect &from, const QRect &at) {
    const qsizetype bytes = qsizetype(from.width()) * 4;
    for (int y = 0; y < from.height(); ++y)
      std::memcpy(cut.scanLine(at.top() - px.top() + y) + qsizetype(at.left() - px.left()) * 4,
                  pixels.constScanLine(from.top() + y) + qsizetype(from.left()) * 4, size_t(bytes));
  });
  cut.setDevicePixelRatio(k);
  return cut;
}

void PixellateCache::drawArea(QPainter &painter, const QImage &background, const QRectF &r,
                              float factor) {
  if (background.isNull())
    return;
  const QRectF clipped = clipToSize(r, pointSize(background));
  if (clipped.width() <= 0 || clipped.height() <= 0)
    return;
  const double k = pixelRatio(background);
  const QRect px = pixelRectFor(clipped, k).intersected(background.rect());
  if (px.isEmpty())
    return;
  Entry &entry = entryFor(background, blockSizeForFactor(factor));
  painter.save();
  painter.setClipRect(clipped, Qt::IntersectClip);
  visitParts(entry, background, px, [&](const QImage &pixels, const QRect &from, const QRect &at) {
    painter.drawImage(QRectF(QPointF(at.topLeft()) / k, QSizeF(at.size()) / k), pixels,
                      QRectF(from));
  });
  painter.restore();
}

} // namespace CanvasEffects
