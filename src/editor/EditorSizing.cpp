/*
 * Computes window, scroll, holder and canvas rectangles for the editor's modes from a content size
 * and a screen, without touching any widget. layoutSize picks a base size by rule, and the image,
 * full-screen and video layouts build their frames on it. The functions keep no state, so the same
 * input gives the same layout.
 */
#include "editor/EditorSizing.h"

#include <algorithm>
#include <cmath>

namespace EditorSizing {

// The tests run in order and the first match wins, so later rules rely on earlier ones having
// failed. Rules divide by the content's width or height; the callers here return early when either
// is zero.
LayoutSize layoutSize(const QSizeF &content, const QSizeF &screen) {
  const double W = content.width(), H = content.height();
  const double SW = screen.width(), SH = screen.height();
  if (W < kMinimumWidth) {
    if (0.8 * SH > H + 88)
      return {kMinimumWidth, 0.8 * SH, Rule::A};
    if (H + 88 > SH - 150)
      return {kMinimumWidth - 150 * W / H, H - 150, Rule::B};
    return {kMinimumWidth, H + 88, Rule::C};
  }
  if (0.8 * SH - 20 > H) {
    // On a 1920 by 1080 screen, content of 1800 by 600 exceeds 1770 and gives 1650 wide and 864 -
    // 50 = 814 high.
    if (W > SW - 150)
      return {W - 150, 0.8 * SH - 150 * H / W, Rule::D1};
    return {W, 0.8 * SH, Rule::D2};
  }
  // Too large both ways: the height loses 150 and the width follows in proportion. On a 1920 by
  // 1080 screen, 1900 by 1000 becomes 1615 by 850.
  if (W > SW - 150 && H > SH - 150)
    return {W - 150 * W / H, H - 150, Rule::E1};
  if (W > SW - 150)
    return {W - 150, H - 150 * H / W, Rule::E2};
  if (H + 88 > SH - 150)
    return {W - 150 * W / H, H - 150, Rule::E3};
  return {W, H + 88, Rule::E4};
}

ImageLayout imageLayout(const QSizeF &content, const ScreenGeometry &screen) {
  ImageLayout out;
  const double W = content.width(), H = content.height();
  const double SW = screen.size().width(), SH = screen.size().height();
  out.minimumContentSize = QSizeF(kMinimumWidth, 0.8 * SH);
  // Empty content still gets its minimum window size; the other fields keep their defaults.
  if (W == 0 || H == 0)
    return out;
  out.layout = layoutSize(content, screen.size());
  const double LW = out.layout.width, LH = out.layout.height;
  const double FW = std::max(kMinimumWidth, std::min(SW - 20, W));
  out.frameWidth = FW;
  const double Y = f32((SH + 75) / 2 - LH / 2);
  const double height = std::trunc(LH + kTitleBar);
  if (W >= FW) {
    out.windowFrame = QRectF(5, Y, FW, height);
  } else {
    // Content here is narrower than the minimum width, so FW equals kMinimumWidth. Rules A and C
    // give LW that same width and defer the frame; rule B gives a smaller LW and does not.
    double X = f32(SW / 2 - (LW + 30) / 2);
    if (X < 0)
      X = 5;
    out.windowFrame = QRectF(X, Y, FW, height);
    out.frameDeferred = !(FW > LW);
  }
  out.fittedWindowFrame = fitInside(out.windowFrame, screen.visibleFrame());
  out.scrollFrame = QRectF(0, 0, FW, LH + kTitleBar - kChrome);
  // The canvas keeps the content's full size, so the holder grows to at least that where the
  // layout is smaller.
  out.holderFrame = QRectF(0, 0, f32(std::max(LW, W)), f32(std::max(LH - kChrome, H)));
  const double x = FW > LW ? f32(FW / 2 - W / 2 + 2) : std::max(0.0, f32(LW / 2 - W / 2));
  double y = f32((LH - kChrome) / 2 - H / 2);
  if (y < 0)
    y = 5;
  out.canvasFrame = QRectF(x, y, W, H);
  return out;
}

FullScreenLayout fullScreenLayout(const QSizeF &content, const ScreenGeometry &screen) {
  FullScreenLayout out;
  const double W = content.width(), H = content.height();
  if (W == 0 || H == 0)
    return out;
  const double SW = screen.size().width();
  const LayoutSize layout = layoutSize(content, screen.size());
  const double FW = std::max(kMinimumWidth, std::min(SW - 20, W));
  out.scrollFrame = QRectF(0, 0, FW, layout.height + kTitleBar - kChrome);
  const QRectF visible = screen.visibleFrame();
  const double VW = visible.width(), VH = visible.height();
  const double x = f32(VW / 2 - W / 2);
  const double y = f32(f32(VH - kChrome) / 2 - H / 2);
  const double hb = f32(VH - kChrome);
  const double hc = f32(std::max(layout.height - kChrome, H));
  out.holderFrame = QRectF(0, 0, std::max(W, VW), std::max(hb, hc));
  // Content larger than the visible area would get a negative offset, so it starts at 0: 2400 wide
  // on 1920 gives -240, then 0, in a holder 2400 wide.
  out.canvasFrame = QRectF(std::max(0.0, x), std::max(0.0, y), W, H);
  return out;
}

VideoLayout videoLayout(const QSizeF &content, const ScreenGeometry &screen) {
  VideoLayout out;
  const double W = content.width(), H = content.height();
  const QRectF visible = screen.visibleFrame();
  out.windowFrame = QRectF(0, visible.y(), visible.width(), visible.height());
  if (W == 0 || H == 0)
    return out;
  const double SW = screen.size().width(), SH = screen.size().height();
  out.layout = layoutSize(content, screen.size());
  const double LW = out.layout.width, LH = out.layout.height;
  const double t = LH + kTitleBar;
  // Keeps the height between 80% of the screen and the screen less 200. With SH 1080, t of 900
  // gives 880, 500 gives 864, and 870 stays.
  double hh = t > SH - 200 ? SH - 200 : (0.8 * SH > t ? 0.8 * SH : t);
  double ww = (hh - 22 - 71) * LW / LH;
  if (ww > SW - 100) {
    ww = SW - 100;
    hh = LH * (SW - 100) / LW;
  } else if (ww < kMinimumWidth) {
    ww = kMinimumWidth;
    hh = LH * kMinimumWidth / LW;
  }
  if (hh > SH - 200) {
    hh = SH - 200;
    ww = LW * (SH - 200) / LH;
  } else if (0.8 * SH > hh) {
    hh = 0.8 * SH;
    ww = ww * LH / LW;
  }
  if (ww > LW) {
    double h2, w2;
    // Keeps the proportions when the height is cut: hh 864 with a layout of 1200 by 800 gives 692
    // high and 1038 wide.
    if (LH > hh - 122) {
      h2 = f32(hh - 172);
      w2 = f32(LW * h2 / LH);
    } else {
      h2 = f32(LH);
      w2 = f32(LW);
    }
    const double x = std::max(0.0, f32(ww / 2 - w2 / 2 + 10));
    out.holderFrame = QRectF(0, 50, x + ww, h2);
  } else {
    const double k = W > f32(ww) ? f32(ww) : f32(std::max(LW, W));
    const double x = std::max(0.0, f32(ww / 2 - k / 2 + 30));
    out.holderFrame = QRectF(0, 10, x + ww, hh - 92);
  }
  return out;
}

QRectF playerFrame(const QSizeF &container, const QSizeF &track) {
  // A track smaller both ways is centred at its own size: 640 by 480 in 1000 by 700 lands at (180,
  // 110). Otherwise the player takes the whole container.
  if (container.width() > track.width() && container.height() > track.height())
    return QRectF(container.width() / 2 - track.width() / 2,
                  container.height() / 2 - track.height() / 2, track.width(), track.height());
  return QRectF(QPointF(0, 0), container);
}

QRectF aspectFit(const QSizeF &size, const QRectF &bounds) {
  if (size.isEmpty() || bounds.isEmpty())
    return QRectF(bounds.center(), QSizeF(0, 0));
  // Scales up as well as down: 1920 by 1080 in 800 by 600 becomes 800 by 450, with 75 left above
  // and below.
  const QSizeF fitted = size.scaled(bounds.size(), Qt::KeepAspectRatio);
  return QRectF(bounds.x() + (bounds.width() - fitted.width()) / 2,
                bounds.y() + (bounds.height() - fitted.height()) / 2, fitted.width(),
                fitted.height());
}

GifLayout gifLayout(const ScreenGeometry &screen, double toolbarHeight) {
  const QRectF visible = screen.visibleFrame();
  const double vw = std::trunc(visible.width()), vh = std::trunc(visible.height());
  GifLayout out;
  out.windowFrame = QRectF(0, 0, vw, vh);
  out.gifGraphicFrame = QRectF(0, 0, vw - 200, vh - toolbarHeight - 40 - 15 - kTitleBar);
  return out;
}

QRectF fitInside(const QRectF &frame, const QRectF &visible) {
  if (visible.isEmpty())
    return frame;
  // Shrinking comes first, so the clamps below have an upper bound no lower than their lower one.
  // A 900 high frame at y 145.5 in a 1040 high area starting at 0 moves to 140.
  const double w = std::min(frame.width(), visible.width());
  const double h = std::min(frame.height(), visible.height());
  const double x = std::clamp(frame.x(), visible.x(), visible.x() + visible.width() - w);
  const double y = std::clamp(frame.y(), visible.y(), visible.y() + visible.height() - h);
  return QRectF(x, y, w, h);
}

} // namespace EditorSizing
