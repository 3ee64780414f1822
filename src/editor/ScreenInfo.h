#pragma once

#include <QRectF>
#include <QSizeF>

// The screen an editor window is fitted to, in two coordinate systems: Qt's
// global coordinates (origin top-left, y down) and the layout coordinates
// the editor's sizing rules are written in (origin at the bottom-left of
// the screen, y up). The sizing computes in layout coordinates and converts
// once, where a geometry is set. Tests install a fake screen.
struct ScreenGeometry {
  QRectF frame;   // the whole screen (Qt global coordinates)
  QRectF visible; // without panels and docks (Qt global coordinates)

  QSizeF size() const { return frame.size(); }
  // The visible area in layout coordinates.
  QRectF visibleFrame() const;
  // A rectangle in layout coordinates, in Qt global coordinates.
  QRectF toQt(const QRectF &layoutRect) const;
};

class ScreenInfo {
public:
  virtual ~ScreenInfo() = default;
  // The screen the editor opens on: the one under the pointer, else the
  // primary one; all zeros without a screen.
  virtual ScreenGeometry mainScreen() const;

  static const ScreenInfo &get();
  // nullptr restores the real screens.
  static void install(const ScreenInfo *info);
};

// A fixed screen (tests, benches).
class FixedScreenInfo : public ScreenInfo {
public:
  FixedScreenInfo(const QSizeF &size, const QRectF &visible)
      : geometry_{QRectF(QPointF(0, 0), size), visible} {}
  ScreenGeometry mainScreen() const override { return geometry_; }

private:
  ScreenGeometry geometry_;
};
