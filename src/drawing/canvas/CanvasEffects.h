#pragma once

#include <QImage>
#include <QRectF>

#include <list>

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
// stretched. Empty when the source misses the background altogether.
QImage magnifiedImageArea(const QImage &background, const QRectF &r, double m);

// The image cut to the ellipse inscribed in its rectangle.
QImage oval(const QImage &image);

// Clips r to the rectangle (0, 0, size): the visible part of an effect area.
QRectF clipToSize(const QRectF &r, const QSizeF &size);

// Keeps the fully pixellated backgrounds so that drawing a pixelate area,
// or dragging it, is a copy of already computed pixels.
class PixellateCache {
public:
  // The pixellated background for this block size (computed on first need).
  const QImage &pixellated(const QImage &background, int block);
  QImage area(const QImage &background, const QRectF &r, float factor);
  void clear() { entries_.clear(); }
  int computeCount() const { return computeCount_; }

private:
  struct Entry {
    qint64 key;
    int block;
    QImage image;
  };
  std::list<Entry> entries_;
  int computeCount_ = 0;
};

} // namespace CanvasEffects
