#pragma once

#include "drawing/SKTGraphic.h"

#include <QImage>
#include <QRectF>

namespace output::video {

// One timed annotation: a graphic of the video canvas shown from beginTime
// to endTime (whole seconds, both included).
//
// There is no visibility flag: a hidden graphic has the zero rectangle as
// its bounds and its real bounds wait in originalBound; a shown graphic has
// originalBound as its bounds. Whoever needs the real place of a graphic
// reads originalBound.
struct VideoGraphicsModel {
  qint64 beginTime = 0;
  qint64 endTime = 0;
  SKTGraphicPtr graphic;
  QImage imageVideo;   // list thumbnail: the frame at beginTime with the graphic over it
  QImage imageGraphic; // kept with the record; nothing sets it
  QRectF originalBound{0, 0, 0, 0};
};

// The zero rectangle that hides a graphic.
inline bool isZeroRect(const QRectF &r) {
  return r.x() == 0 && r.y() == 0 && r.width() == 0 && r.height() == 0;
}

} // namespace output::video
