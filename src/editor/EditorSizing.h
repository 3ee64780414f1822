#pragma once

#include "editor/ScreenInfo.h"

#include <QRectF>
#include <QSizeF>

// The editor window's sizing rules per mode, as pure functions of the
// content size and the screen. Everything is in layout coordinates (points,
// origin bottom-left, y up); the window controller converts once where it
// sets a geometry. A window frame includes a 22-point title bar.
namespace EditorSizing {

constexpr double kMinimumWidth = 1229; // the narrowest editor window
constexpr double kTitleBar = 22;
constexpr double kChrome = 125; // toolbar, footer and title bar together

// x in single precision, as the rules compute some values.
inline double f32(double x) {
  return double(float(x));
}

enum class Rule { A, B, C, D1, D2, E1, E2, E3, E4 };

// The layout size LW x LH derived from the content size W x H and the
// screen size SW x SH.
struct LayoutSize {
  double width = 0, height = 0;
  Rule rule = Rule::A;
};
LayoutSize layoutSize(const QSizeF &content, const QSizeF &screen);

// Image mode.
struct ImageLayout {
  LayoutSize layout;
  double frameWidth = 0;      // FW
  QRectF windowFrame;         // as the rules give it
  QRectF fittedWindowFrame;   // the same, kept inside the visible area
  bool frameDeferred = false; // rules a and c set the frame on the next turn
  QRectF scrollFrame;         // the zooming scroll view
  QRectF holderFrame;         // the view the canvas sits in
  QRectF canvasFrame;         // the canvas inside the holder
  QSizeF minimumContentSize;  // (1229, 0.8 SH)
};
ImageLayout imageLayout(const QSizeF &content, const ScreenGeometry &screen);

// The image canvas while the window is in full screen.
struct FullScreenLayout {
  QRectF scrollFrame, holderFrame, canvasFrame;
};
FullScreenLayout fullScreenLayout(const QSizeF &content, const ScreenGeometry &screen);

// Video mode: the whole visible area.
struct VideoLayout {
  LayoutSize layout;
  QRectF windowFrame; // the visible frame, not resizable
  QRectF holderFrame;
};
VideoLayout videoLayout(const QSizeF &content, const ScreenGeometry &screen);
// Where the player view lies in a container of the given size: centred at
// the track's own size when it fits, else the whole container.
QRectF playerFrame(const QSizeF &container, const QSizeF &track);
// The largest rectangle of the aspect of size inside bounds, centred.
QRectF aspectFit(const QSizeF &size, const QRectF &bounds);

// GIF mode: the whole visible area (whole points) and the canvas area.
struct GifLayout {
  QRectF windowFrame;
  QRectF gifGraphicFrame;
};
GifLayout gifLayout(const ScreenGeometry &screen, double toolbarHeight);

// A window frame moved and shrunk so that it lies inside the visible area.
QRectF fitInside(const QRectF &frame, const QRectF &visible);

} // namespace EditorSizing
