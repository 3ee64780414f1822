#include "platform/media/MovieFrame.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <memory>

namespace platform::media {
namespace {

struct FormatCloser {
  void operator()(AVFormatContext *c) const { avformat_close_input(&c); }
};
struct CodecCloser {
  void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};
struct FrameCloser {
  void operator()(AVFrame *f) const { av_frame_free(&f); }
};
struct PacketCloser {
  void operator()(AVPacket *p) const { av_packet_free(&p); }
};
struct ScaleCloser {
  void operator()(SwsContext *s) const { sws_freeContext(s); }
};

using Format = std::unique_ptr<AVFormatContext, FormatCloser>;

Format openMovie(const QString &path, QString *error) {
  AVFormatContext *raw = nullptr;
  if (avformat_open_input(&raw, QFile::encodeName(path).constData(), nullptr, nullptr) < 0) {
    if (error)
      *error = QStringLiteral("The movie could not be opened.");
    return nullptr;
  }
  Format format(raw);
  if (avformat_find_stream_info(format.get(), nullptr) < 0) {
    if (error)
      *error = QStringLiteral("The movie could not be read.");
    return nullptr;
  }
  return format;
}

QImage toImage(const AVFrame *frame) {
  std::unique_ptr<SwsContext, ScaleCloser> scale(
      sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                     frame->height, AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr, nullptr, nullptr));
  if (!scale)
    return {};
  QImage image(frame->width, frame->height, QImage::Format_RGB888);
  uint8_t *dst[4] = {image.bits(), nullptr, nullptr, nullptr};
  int dstStride[4] = {int(image.bytesPerLine()), 0, 0, 0};
  sws_scale(scale.get(), frame->data, frame->linesize, 0, frame->height, dst, dstStride);
  return image;
}

} // namespace

double movieDuration(const QString &path) {
  Format format = openMovie(path, nullptr);
  if (!format || format->duration <= 0)
    return 0;
  return double(format->duration) / AV_TIME_BASE;
}

QImage movieFrameAt(const QString &path, double seconds, QString *error) {
  Format format = openMovie(path, error);
  if (!format)
    return {};
  const AVCodec *codec = nullptr;
  const int index = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (index < 0 || !codec) {
    if (error)
      *error = QStringLiteral("The movie has no video to take a frame from.");
    return {};
  }
  AVStream *stream = format->streams[index];
  std::unique_ptr<AVCodecContext, CodecCloser> decoder(avcodec_alloc_context3(codec));
  if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0 ||
      avcodec_open2(decoder.get(), codec, nullptr) < 0) {
    if (error)
      *error = QStringLiteral("The movie's video could not be decoded.");
    return {};
  }
  int64_t target = AV_NOPTS_VALUE;
  if (seconds > 0) {
    target = int64_t(seconds / av_q2d(stream->time_base));
    if (stream->start_time != AV_NOPTS_VALUE)
      target += stream->start_time;
    // Seek to the key frame before the target, then decode forward to it.
    if (av_seek_frame(format.get(), index, target, AVSEEK_FLAG_BACKWARD) < 0)
      av_seek_frame(format.get(), index, 0, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(decoder.get());
  }

  std::unique_ptr<AVPacket, PacketCloser> packet(av_packet_alloc());
  std::unique_ptr<AVFrame, FrameCloser> frame(av_frame_alloc());
  QImage last;
  const auto takeFrames = [&]() -> bool { // true once the wanted frame is in `last`
    while (avcodec_receive_frame(decoder.get(), frame.get()) == 0) {
      const int64_t pts = frame->best_effort_timestamp;
      const bool reached = target == AV_NOPTS_VALUE || pts == AV_NOPTS_VALUE || pts >= target;
      last = toImage(frame.get()); // the latest frame before the target, or the target

      av_frame_unref(frame.get());
      if (reached)
        return true;
    }
    return false;
  };
  bool done = false;
  while (!done && av_read_frame(format.get(), packet.get()) >= 0) {
    if (packet->stream_index == index && avcodec_send_packet(decoder.get(), packet.get()) >= 0)
      done = takeFrames();
    av_packet_unref(packet.get());
  }
  if (!done) { // drain: a target past the end gives the last frame
    avcodec_send_packet(decoder.get(), nullptr);
    takeFrames();
  }
  if (last.isNull() && error)
    *error = QStringLiteral("No frame could be decoded from the movie.");
  return last;
}

} // namespace platform::media
