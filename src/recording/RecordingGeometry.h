#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

// The recorders' layout rules as plain functions. Coordinates here have
// their origin at the bottom left of the window or screen they belong to,
// y growing upward; toQt/fromQt convert to and from Qt's top-left origin.
namespace recording::geometry {

// A point or rectangle inside an area of the given height, flipped between
// a bottom-left and a top-left origin (the flip is its own inverse).
QPointF flip(const QPointF &p, double areaHeight);
QRectF flip(const QRectF &r, double areaHeight);

// ---- region selection view ----
QRectF instructionFrame(const QPointF &cursor); // below and left of the cursor
QRectF coordinateFrame(const QPointF &cursor);  // right of the cursor
QString coordinateText(const QPointF &cursor);  // "400,300"
QPointF clampToArea(const QPointF &p, const QSizeF &area);
QRectF spanned(const QPointF &a, const QPointF &b); // normalised rectangle

struct SizeLabel {
  QRectF frame;
  float fontSize = 10;
  QString text; // "51X51", empty for a selection of 50 or less either way
};
SizeLabel sizeLabel(const QRectF &selection);

// ---- screen recorder ----
// The frame around a chosen region: 20 on the left and right, 3 above and below.
QRectF frameAroundRegion(const QRectF &region);
struct FrameStrips {
  QRectF left, right, bottom, top;
};
FrameStrips frameStrips(const QRectF &frame);
// The control bar's origin beside the frame, on a shade of width screenWidth.
QPointF barOrigin(const QRectF &frame, double screenWidth);
inline constexpr double kBarWidth = 415, kBarHeight = 60;
// The film strip's squares for a strip of this height: (4, 2 + 20 i, 12, 12).
QList<QRectF> filmSquares(double stripHeight);

// ---- webcam window ----
// The picture's shown size on a visible screen of that size: at most
// (height - 200) high, at least 480 wide unless that would make the window
// taller or wider than the screen.
QSizeF cameraPictureSize(const QSizeF &picture, const QSizeF &visibleScreen);
// The window around that picture: 40 wider, 12 higher.
QSizeF cameraWindowSize(const QSizeF &pictureShown);

// ---- level meter ----
// 20 * 10^(0.05 * mean dB); 0 without any channel.
float meterValue(int channels, float meanDb);

} // namespace recording::geometry
