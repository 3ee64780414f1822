#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPen>

// A path with the stroke settings it is drawn with: what a graphic builds
// to fill and stroke, and what the canvas and the exporters read back.
struct SKTBezierPath {
  QPainterPath path;
  double lineWidth = 1.0;
  Qt::PenCapStyle capStyle = Qt::FlatCap;
  Qt::PenJoinStyle joinStyle = Qt::MiterJoin;

  bool isEmpty() const { return path.elementCount() == 0; }
  QPen pen(const QColor &color) const {
    QPen pen(color, lineWidth, Qt::SolidLine, capStyle, joinStyle);
    return pen;
  }
  // Whether p lies on the stroked outline of the path (a thin path is hit
  // within the line width).
  bool strokeContains(const QPointF &p) const;
};
