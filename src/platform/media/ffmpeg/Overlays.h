#pragma once

// Overlay pictures blended into yuv420p frames: each picture is converted
// once to Y, U, V and alpha planes on an even grid, then blended into the
// frames whose time lies in its range, touching only the pixels it covers.

#include "platform/media/ffmpeg/FfmpegCommon.h"

#include <vector>

namespace platform::media::ff {

class OverlayBlender {
public:
  // Pictures in output pixels of a frame of `frameSize`.
  std::optional<MediaError> prepare(const QList<Overlay> &overlays, QSize frameSize);
  bool empty() const { return layers_.empty(); }
  // Whether any overlay covers time t (seconds).
  bool activeAt(double t) const;
  // Blends every overlay active at t into the writable yuv420p frame.
  void blend(AVFrame *frame, double t) const;

private:
  struct Layer {
    int x = 0, y = 0, width = 0, height = 0; // even x, y, width, height
    double begin = 0, end = 0;
    std::vector<uint8_t> y_, u_, v_, a_, ca_; // luma and alpha full size; chroma halved
  };
  std::vector<Layer> layers_;
};

} // namespace platform::media::ff
