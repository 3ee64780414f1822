#pragma once

// A decoded or captured frame turned into a QImage that owns its pixels.
// Header only: the codec module and the recorder engine both use it.
//
// swscale writes whole SIMD blocks, so a line whose length is not a multiple
// of the block gets bytes written past its last pixel (up to 56 past the end
// of a 4:2:0 picture converted to BGRA). A QImage's own buffer ends at the
// last pixel of its last line, so those writes land in the next heap block
// and corrupt it; the fault shows later, wherever that memory is freed. The
// picture is therefore converted into a buffer with FFmpeg's own line
// alignment and end padding, and the image owns that buffer: it is freed
// with the last copy of the image, on whichever thread lets it go.

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include <QImage>

namespace platform::media::ff {

// Line alignment and end padding of the buffers swscale writes into.
constexpr int kScaleAlign = 64;

// A Format_RGB32 image of the frame's size, filled by `scaler` (a context
// from the frame's format to AV_PIX_FMT_BGRA at the same size); a null image
// when there is no scaler or no memory.
inline QImage imageFromFrame(SwsContext *scaler, const AVFrame *frame) {
  if (!scaler || !frame || frame->width <= 0 || frame->height <= 0)
    return {};
  const qsizetype stride =
      (qsizetype(frame->width) * 4 + kScaleAlign - 1) / kScaleAlign * kScaleAlign;
  auto *pixels = static_cast<uchar *>(av_malloc(size_t(stride) * frame->height + kScaleAlign));
  if (!pixels)
    return {};
  QImage image(pixels, frame->width, frame->height, stride, QImage::Format_RGB32, av_free, pixels);
  uint8_t *dst[4] = {pixels, nullptr, nullptr, nullptr};
  const int dstStride[4] = {int(stride), 0, 0, 0};
  sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
  return image;
}

} // namespace platform::media::ff
