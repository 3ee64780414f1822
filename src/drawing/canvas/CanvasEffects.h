#pragma once

#include <QImage>
#include <QPainter>
#include <QRectF>

#include <list>
#include <memory>
#include <unordered_map>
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

// The block side, in bitmap pixels, for a pixellate factor. A block of one
// pixel would leave the content legible, so blocks are at least 2 pixels.
int blockSizeForFactor(float factor);

// The background pixellated over its whole extent with square blocks on a
// grid anchored at the image's upper-left pixel; each block is the average
// of the pixels it covers (edge blocks average only what lies inside).
QImage pixellate(const QImage &background, int block);

// The area r (points) of the background, pixellated with the given factor,
// as an image of r's point size; r is clipped to the background first. An
// empty image when nothing of r lies on the background.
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

// Clips r to the rectangle (0, 0, size): the visible part of an effect area.
QRectF clipToSize(const QRectF &r, const QSizeF &size);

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
  void clear() { entries_.clear(); }
  // Pictures computed since creation.
  int computeCount() const { return computeCount_; }

private:
  struct Entry {
    qint64 background = 0;
    QRectF area;
    double ratio = 0;
    QImage picture;
  };
  std::unordered_map<const void *, Entry> entries_;
  int computeCount_ = 0;
};

// Keeps pixellated backgrounds so that drawing a pixelate area, or dragging
// it, is mostly a copy of already computed pixels. The pixellated image is
// filled lazily, one square tile (a whole number of blocks) at a time, and
// only under the areas asked for: the first draw of a small area on a large
// capture costs no more than that area. With `precompute` on, the first use
// of a background and block size also starts computing the whole pixellated
// background on a worker thread; once it is there, the drawing pass only
// copies (a drag into parts not drawn yet computes nothing on the way).
class PixellateCache {
public:
  // tilePixels: the wished tile side; rounded up to whole blocks.
  explicit PixellateCache(int tilePixels = 256, bool precompute = false);

  // The area r (points) pixellated, as pixelateImageArea() gives it.
  QImage area(const QImage &background, const QRectF &r, float factor);
  // Draws the area r pixellated where it lies on the canvas, straight from
  // the cached pixels (nothing is assembled first).
  void drawArea(QPainter &painter, const QImage &background, const QRectF &r, float factor);
  void clear() { entries_.clear(); }
  // Tiles computed on the drawing pass since creation (all backgrounds and
  // block sizes).
  int computedTileCount() const { return computedTiles_; }
  // Background and block-size pairs seen (each starts an empty image).
  int computeCount() const { return computeCount_; }
  // Waits for the worker's whole backgrounds and takes them in (tests and
  // benchmarks; the drawing pass never waits).
  void waitForPrecompute();

private:
  struct Precompute;
  struct Entry {
    qint64 key = 0;
    int block = 0;
    int tile = 0; // tile side in pixels, a multiple of block
    int columns = 0;
    std::vector<QImage> tiles;              // null until computed
    QImage whole;                           // the whole background, once computed
    std::shared_ptr<Precompute> precompute; // the worker's job, while it runs
  };
  Entry &entryFor(const QImage &background, int block);
  void adoptPrecomputed(Entry &entry);
  const QImage &tile(Entry &entry, const QImage &background, int column, int row);
  // The parts of the cached pixels that make up pixel rectangle px:
  // each with the image it lies in and its rectangle there.
  template <class Visit>
  void visitParts(Entry &entry, const QImage &background, const QRect &px, Visit &&visit);

  std::list<Entry> entries_;
  int tilePixels_;
  bool precompute_;
  int computeCount_ = 0;
  int computedTiles_ = 0;
};

} // namespace CanvasEffects
