/*
 * Works out where the recorders' parts go and how large they are, and what the level meter reads.
 * The functions keep no state, so a result depends on the arguments alone. With the origin at the
 * bottom left, QRectF's top() is the lower edge here.
 */
#include "recording/RecordingGeometry.h"

#include <algorithm>
#include <cmath>

namespace recording::geometry {

QPointF flip(const QPointF &p, double areaHeight) {
  return {p.x(), areaHeight - p.y()};
}

QRectF flip(const QRectF &r, double areaHeight) {
  // The origin moves to the rectangle's other edge, so the height comes off too: y 10 and height
  // 20 in an area 100 high give 70, and 70 gives 10 again.
  return {r.x(), areaHeight - r.y() - r.height(), r.width(), r.height()};
}

QRectF instructionFrame(const QPointF &p) {
  return {p.x() - 175, p.y() - 55, 172, 53};
}

QRectF coordinateFrame(const QPointF &p) {
  return {p.x() + 3, p.y(), 100, 20};
}

QString coordinateText(const QPointF &p) {
  return QString::asprintf("%0.0f,%0.0f", p.x(), p.y());
}

QPointF clampToArea(const QPointF &p, const QSizeF &area) {
  return {std::clamp(p.x(), 0.0, area.width()), std::clamp(p.y(), 0.0, area.height())};
}

QRectF spanned(const QPointF &a, const QPointF &b) {
  const QPointF lo(std::min(a.x(), b.x()), std::min(a.y(), b.y()));
  const QPointF hi(std::max(a.x(), b.x()), std::max(a.y(), b.y()));
  return {lo, QSizeF(hi.x() - lo.x(), hi.y() - lo.y())};
}

SizeLabel sizeLabel(const QRectF &s) {
  SizeLabel label;
  const float h = float(s.height());
  float y = float(s.y()), band = h;
  // A tall selection gets a band 60 high across its middle: height 200 puts it 70 above the lower
  // edge, with font size 30.
  if (h > 60) {
    y = float(s.y() + h / 2 - 30);
    band = 60;
  }
  label.fontSize = std::clamp(0.15f * h, 10.f, 48.f);
  label.frame = QRectF(s.x(), y, s.width(), band);
  if (s.width() > 50 && s.height() > 50)
    label.text = QString::asprintf("%.0fX%.0f", s.width(), s.height());
  return label;
}

QRectF frameAroundRegion(const QRectF &r) {
  return {r.x() - 20, r.y() - 3, r.width() + 40, r.height() + 6};
}

FrameStrips frameStrips(const QRectF &f) {
  return {QRectF(f.left(), f.top(), 20, f.height()),
          QRectF(f.right() - 20, f.top(), 20, f.height()), QRectF(f.left(), f.top(), f.width(), 3),
          QRectF(f.left(), f.top() + f.height() - 3, f.width(), 3)};
}

QPointF barOrigin(const QRectF &f, double screenWidth) {
  // Single precision, as the bar's frame is kept.
  const float minX = float(f.x()), minY = float(f.y());
  const float maxX = float(f.x() + f.width()), maxY = float(f.y() + f.height());
  const float w = float(screenWidth);
  float x, y;
  // The bar goes left of the frame if 430 fit there, else right, else inside. A frame from x 100
  // to 900 on a width of 1920 has no room at the left, but 900 + 435 is below 1920, so x is 905.
  if (minX - 430 >= 0) {
    x = minX - 430;
    y = maxY - 90;
  } else {
    x = w > maxX + 435 ? maxX + 5 : minX + 20;
    y = minY - 90 >= 100 ? minY - 90 : maxY + 5;
  }
  return {x, y};
}

QList<QRectF> filmSquares(double stripHeight) {
  QList<QRectF> squares;
  // Rounded up, so the last square may pass the strip's end: height 50 gives three, at 2, 22 and
  // 42.
  const long n = long(std::ceil(stripHeight / 20));
  for (long i = 0; i < n; ++i)
    squares << QRectF(4, 2 + 20 * i, 12, 12);
  return squares;
}

QSizeF cameraPictureSize(const QSizeF &picture, const QSizeF &visibleScreen) {
  const float w = float(picture.width()), h = float(picture.height());
  const float maxH = float(visibleScreen.height()) - 200;
  const float maxW = float(visibleScreen.width()) - 40; // the window is 40 wider
  // The order of the limits matters. On a 1920 by 1080 screen a 600 by 1200 picture shrinks to 440
  // by 880, grows to 480 by 960 for the minimum width, and is then brought back to 440 by 880.
  float W = w, H = h;
  if (h > maxH) {
    H = maxH;
    W = w * H / h;
  }
  if (W < 480) {
    W = 480;
    H = h * 480 / w;
  }
  // The minimum width gives way to the screen: a portrait or very wide
  // picture keeps its shape and the window stays on the visible screen.
  if (maxH > 0 && H > maxH) {
    H = maxH;
    W = w * H / h;
  }
  if (maxW > 0 && W > maxW) {
    W = maxW;
    H = h * W / w;
  }
  return {W, H};
}

QSizeF cameraWindowSize(const QSizeF &shown) {
  return {shown.width() + 40, shown.height() + 12};
}

float meterValue(int channels, float meanDb) {
  if (channels <= 0)
    return 0;
  // 0 dB reads 20, and -20 dB reads 2.
  return 20.f * std::pow(10.f, 0.05f * meanDb);
}

} // namespace recording::geometry
