#pragma once

// FFmpeg headers and small helpers shared by the engine's files. Only the
// engine module includes this.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/time.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <QString>

namespace recording::ffmpeg {

inline QString averror(int code) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, buf, sizeof buf);
  return QString::fromUtf8(buf);
}

// Microseconds on a monotonic clock, the one time line of every capture
// thread.
inline qint64 nowUs() {
  return av_gettime_relative();
}

struct FrameDeleter {
  void operator()(AVFrame *f) const { av_frame_free(&f); }
};
struct PacketDeleter {
  void operator()(AVPacket *p) const { av_packet_free(&p); }
};

// Mean power of each channel of an audio frame, in decibels of full scale,
// averaged over the channels; -160 for silence. Sets *channels.
float averagePowerDb(const AVFrame *frame, int *channels);

} // namespace recording::ffmpeg
