/*
 * Turns overlay pictures into Y, U, V and alpha planes once, then mixes those planes into video
 * frames by time. prepare() must run before blend() or activeAt(), which only read the layers it
 * stored. Layers start on even coordinates and have even sides, so halving them for the chroma
 * planes is exact. They keep the order of the list, so a later overlay is drawn over an earlier
 * one.
 */
#include "platform/media/ffmpeg/Overlays.h"

#include <QPainter>

#include <algorithm>
#include <cstring>

namespace platform::media::ff {
namespace {

// Rounds towards minus infinity, also below zero where plain division would round towards zero: 5
// gives 4, -3 gives -4.
int floorEven(int v) {
  return v >= 0 ? v & ~1 : -((-v + 1) & ~1);
}

// Straight-alpha mix, rounded to nearest by the 127: under 100, over 200, alpha 128 gives 38427 /
// 255 = 150. The sum stays within 255 * 255 + 127, so the result fits a byte.
inline uint8_t mix(uint8_t under, uint8_t over, unsigned alpha) {
  return uint8_t((under * (255u - alpha) + over * alpha + 127u) / 255u);
}

// Blends one plane: `src`/`alpha` of w×h at (x, y) into `dst` (limited to
// the plane's width and height).
void blendPlane(uint8_t *dst, int stride, int planeW, int planeH, const uint8_t *src,
                const uint8_t *alpha, int x, int y, int w, int h) {
  // Clipping happens here, so x and y may be negative and the source may reach past the plane;
  // source offsets below are taken from the unclipped x and y.
  const int x0 = std::max(0, x), y0 = std::max(0, y);
  const int x1 = std::min(planeW, x + w), y1 = std::min(planeH, y + h);
  for (int row = y0; row < y1; ++row) {
    uint8_t *d = dst + ptrdiff_t(row) * stride;
    const uint8_t *s = src + ptrdiff_t(row - y) * w;
    const uint8_t *a = alpha + ptrdiff_t(row - y) * w;
    for (int col = x0; col < x1; ++col) {
      const unsigned al = a[col - x];
      if (al == 255)
        d[col] = s[col - x];
      else if (al != 0)
        d[col] = mix(d[col], s[col - x], al);
    }
  }
}

} // namespace

std::optional<MediaError> OverlayBlender::prepare(const QList<Overlay> &overlays, QSize frameSize) {
  layers_.clear();
  SwsContext *scaler = nullptr;
  for (const Overlay &overlay : overlays) {
    const QRect area(overlay.position, overlay.picture.size());
    // Skipped pictures leave no layer, so activeAt() ignores them even during their time range.
    if (!area.intersects(QRect(QPoint(0, 0), frameSize)))
      continue; // entirely outside the frame
    Layer layer;
    layer.x = floorEven(area.x());
    layer.y = floorEven(area.y());
    // Rounded up to even after the start moved down: a picture at x 3, 4 wide, ends before 7, so
    // the layer starts at 2 and is 6 wide.
    layer.width = (area.right() + 1 - layer.x + 1) & ~1;
    layer.height = (area.bottom() + 1 - layer.y + 1) & ~1;
    layer.begin = overlay.begin;
    layer.end = overlay.end;
    // The picture on a transparent canvas aligned to the even grid.
    QImage canvas(layer.width, layer.height, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    {
      QPainter painter(&canvas);
      // Source mode copies the picture's pixels, alpha included, instead of blending them with the
      // canvas. ARGB32 is not premultiplied, as mix() needs, since it multiplies by alpha itself.
      painter.setCompositionMode(QPainter::CompositionMode_Source);
      painter.drawImage(area.topLeft() - QPoint(layer.x, layer.y), overlay.picture);
    }
    const int w = layer.width, h = layer.height;
    layer.y_.resize(size_t(w) * h);
    layer.a_.resize(size_t(w) * h);
    layer.u_.resize(size_t(w / 2) * (h / 2));
    layer.v_.resize(size_t(w / 2) * (h / 2));
    layer.ca_.resize(size_t(w / 2) * (h / 2));
    // Reuses the context when the size is unchanged and otherwise replaces and frees the old one,
    // so a single free after the loop is enough.
    scaler = sws_getCachedContext(scaler, w, h, AV_PIX_FMT_BGRA, w, h, AV_PIX_FMT_YUVA420P,
                                  SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!scaler)
      return codecError(QStringLiteral("An annotation picture could not be converted"), 0);
    // Converted into a frame with FFmpeg's padding (swscale writes past the
    // end of lines that are not a whole number of its blocks), then copied
    // into the tightly packed planes.
    Frame planes = newFrame();
    // Stands as the error when no frame could be allocated.
    int rc = AVERROR(ENOMEM);
    if (planes) {
      planes->format = AV_PIX_FMT_YUVA420P;
      planes->width = w;
      planes->height = h;
      rc = av_frame_get_buffer(planes.get(), 0);
    }
    if (rc < 0) {
      sws_freeContext(scaler);
      return codecError(QStringLiteral("An annotation picture could not be converted"), rc);
    }
    const uint8_t *src[4] = {canvas.constBits(), nullptr, nullptr, nullptr};
    const int srcStride[4] = {int(canvas.bytesPerLine()), 0, 0, 0};
    sws_scale(scaler, src, srcStride, 0, h, planes->data, planes->linesize);
    const auto copyPlane = [&planes](int plane, uint8_t *into, int width, int rows) {
      for (int row = 0; row < rows; ++row)
        std::memcpy(into + size_t(row) * width,
                    planes->data[plane] + size_t(row) * planes->linesize[plane], size_t(width));
    };
    copyPlane(0, layer.y_.data(), w, h);
    copyPlane(1, layer.u_.data(), w / 2, h / 2);
    copyPlane(2, layer.v_.data(), w / 2, h / 2);
    copyPlane(3, layer.a_.data(), w, h);
    // sws keeps the alpha as given; chroma alpha is the mean of four pixels.
    for (int row = 0; row < h / 2; ++row)
      for (int col = 0; col < w / 2; ++col) {
        // Both sides are even, so the 2x2 block always exists. An edge block of 255, 255, 0, 0
        // gives 512 / 4 = 128, a half-strength chroma blend.
        const uint8_t *a = layer.a_.data() + size_t(2 * row) * w + 2 * col;
        layer.ca_[size_t(row) * (w / 2) + col] = uint8_t((a[0] + a[1] + a[w] + a[w + 1] + 2) / 4);
      }
    layers_.push_back(std::move(layer));
  }
  sws_freeContext(scaler);
  return std::nullopt;
}

bool OverlayBlender::activeAt(double t) const {
  return std::any_of(layers_.begin(), layers_.end(),
                     [t](const Layer &l) { return isShownAt(l.begin, l.end, t); });
}

void OverlayBlender::blend(AVFrame *frame, double t) const {
  for (const Layer &l : layers_) {
    if (!isShownAt(l.begin, l.end, t))
      continue;
    blendPlane(frame->data[0], frame->linesize[0], frame->width, frame->height, l.y_.data(),
               l.a_.data(), l.x, l.y, l.width, l.height);
    // Rounded up because an odd-sized frame has a chroma sample for its last column or row: 1919
    // wide gives 960.
    const int cw = (frame->width + 1) / 2, ch = (frame->height + 1) / 2;
    blendPlane(frame->data[1], frame->linesize[1], cw, ch, l.u_.data(), l.ca_.data(), l.x / 2,
               l.y / 2, l.width / 2, l.height / 2);
    blendPlane(frame->data[2], frame->linesize[2], cw, ch, l.v_.data(), l.ca_.data(), l.x / 2,
               l.y / 2, l.width / 2, l.height / 2);
  }
}

} // namespace platform::media::ff
