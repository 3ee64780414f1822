#pragma once

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRectF>

#include <list>
#include <unordered_map>
#include <utility>
#include <vector>

// Image operations behind the canvas's magnifier and pixelate graphics.
// Rectangles are in canvas points; the background image may have more
// pixels than points (its device pixel ratio), and every cut takes the
// pixels that the canvas shows under the rectangle.
namespace CanvasEffects {

// Pixels per point of the background: its device pixel ratio.
double pixelRatio(const QImage &background);
// The background's size in points.
QSizeF pointSize(const QImage &background);

// Points of block side per unit of pixellate factor. The editor's pixelate
// size s gives the factor s / 3, so the default size 10 makes blocks of 20
// points: text 60 points tall (three blocks or fewer to a letter) can no
// longer be read. Blocks of 3.3 pixels, as the factor taken for pixels
// would give, leave such text legible.
inline constexpr double kBlockPointsPerFactor = 6.0;

// The block side, in bitmap pixels, for a pixellate factor on a background
// of pixelRatio pixels per point: the same side in points on every screen.
// A block of one pixel would leave the content legible, so blocks are at
// least 2 pixels.
int blockSizeForFactor(float factor, double pixelRatio = 1.0);

// The area r (points) of the background, pixellated with the given factor,
// as an image of r's point size; r is clipped to the background first. An
// empty image when nothing of r lies on the background. The blocks lie on
// a grid anchored at the image's upper-left pixel; each is the average of
// the pixels it covers (edge blocks average only what lies inside).
QImage pixelateImageArea(const QImage &background, const QRectF &r, float factor);

// The magnified view of area r (points) at ratio m: the source square of
// side r / m centred on r's centre (signed, so an area partly above or left
// of the image looks at the right spot), enlarged to r's size. The parts of
// the source outside the background stay transparent rather than being
// stretched. Empty when the source misses the background altogether. With
// ovalCut, the result is already cut as oval() would cut it.
QImage magnifiedImageArea(const QImage &background, const QRectF &r, double m,
                          bool ovalCut = false);

// The image cut to the ellipse inscribed in its rectangle.
QImage oval(const QImage &image);

// A watermark picture as the canvas draws it: at 35 % opacity, fitted into
// the graphic's box and centred (the box keeps a floor of 150 on both sides,
// so a wide picture gets a taller box than it needs), never stretched out of
// its proportions, turned by `degrees` about the box's centre unless negative.
// Its edges are never antialiased, whatever the painter's hints.
void drawWatermark(QPainter &painter, const QImage &image, const QRectF &box, double degrees);

// Clips r to the rectangle (0, 0, size): the visible part of an effect area.
QRectF clipToSize(const QRectF &r, const QSizeF &size);

// The antialiased ellipse inscribed in a rectangle of `size`: the coverage
// of each pixel (0 to 255, row by row) and, per row, the run of pixels it
// covers fully.
struct OvalMask {
  explicit OvalMask(const QSize &size);
  QSize size;
  std::vector<uchar> cover;
  std::vector<std::pair<int, int>> inner; // [first, end) per row
};

// Keeps each magnifier's finished picture (the magnified area cut to its
// circle) until the background, the area or the ratio changes, so that a
// drawing pass that only passes over a magnifier draws it again without
// computing it again.
class MagnifierCache {
public:
  // The picture for `owner` (the magnifier), computed when it has none for
  // this background, area and ratio. Empty when the area misses the
  // background.
  QImage picture(const void *owner, const QImage &background, const QRectF &r, double ratio);
  void forget(const void *owner) { entries_.erase(owner); }
  void clear() {
    entries_.clear();
    masks_.clear();
  }
  // Pictures computed since creation.
  int computeCount() const { return computeCount_; }

private:
  struct Entry {
    qint64 background = 0;
    QRectF area;
    double ratio = 0;
    bool computed = false;
    QImage picture;
  };
  // The circle's coverage for a picture size: a moved magnifier keeps its
  // size, so only its pixels are computed again.
  const OvalMask &maskFor(const QSize &size);

  std::unordered_map<const void *, Entry> entries_;
  std::list<OvalMask> masks_;
  int computeCount_ = 0;
};

// Keeps a few stroked outlines as pictures, by shape and pen: a magnifier's
// ring that has moved by whole device pixels, or another magnifier of the
// same size and pen, is copied from its picture instead of being stroked
// again (stroking a large antialiased circle costs many times the copy).
class StrokeCache {
public:
  // painter.strokePath(path, pen), antialiased.
  void stroke(QPainter &painter, const QPainterPath &path, const QPen &pen);
  void clear() { entries_.clear(); }
  // Pictures made since creation.
  int renderCount() const { return renderCount_; }

private:
  struct Entry {
    QPainterPath shape; // in device pixels, moved next to the origin
    QPen pen;           // its width in device pixels
    QImage picture;
    int pad = 0; // the picture's origin lies at (-pad, -pad) of the shape's
  };
  std::list<Entry> entries_;
  int renderCount_ = 0;
};

// Keeps each background reduced by each block size: one pixel per block,
// the block's average. A pixellated area is that reduced image drawn back
// at block size without smoothing, so drawing or dragging a pixelate area
// costs a scaled copy of the area and nothing else. The reduced image is
// filled lazily, one tile of blocks at a time, and only under the areas
// asked for: the first draw of a small area on a large capture costs no
// more than that area.
class PixellateCache {
public:
  // tileBlocks: the side of a lazily filled tile, in blocks.
  explicit PixellateCache(int tileBlocks = 64);

  // The area r (points) pixellated, as pixelateImageArea() gives it.
  QImage area(const QImage &background, const QRectF &r, float factor);
  // Draws the area r pixellated where it lies on the canvas, straight from
  // the reduced image (nothing is assembled first).
  void drawArea(QPainter &painter, const QImage &background, const QRectF &r, float factor);
  void clear() { entries_.clear(); }
  // Tiles of reduced pixels computed since creation (all backgrounds and
  // block sizes).
  int computedTileCount() const { return computedTiles_; }
  // Background and block-size pairs seen (each starts an empty image).
  int computeCount() const { return computeCount_; }

private:
  struct Entry {
    qint64 key = 0;
    int block = 0;
    int columns = 0;        // tiles across
    QImage reduced;         // one pixel per block
    std::vector<bool> done; // per tile: computed
  };
  // Where area r lies: its pixels on the background and the blocks it meets.
  struct Placement {
    double k = 1;
    QRectF clipped; // points
    QRect pixels;   // background pixels
    QRect blocks;   // pixels of the reduced image
  };
  bool place(const QImage &background, const QRectF &r, int block, Placement &out) const;
  Entry &entryFor(const QImage &background, int block);
  // The reduced image with every tile under `blocks` computed.
  const QImage &reducedOver(Entry &entry, const QImage &background, const QRect &blocks);

  std::list<Entry> entries_;
  int tileBlocks_;
  int computeCount_ = 0;
  int computedTiles_ = 0;
};

} // namespace CanvasEffects
