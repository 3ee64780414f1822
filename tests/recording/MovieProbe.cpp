/*
 * Opens a movie with FFmpeg and decodes it from start to end, either to measure it (probeMovie) or
 * to keep one picture (movieFrameAt). Both send a packet, then receive the frames it yields, and
 * finish with a null packet that brings out frames the decoder still holds. Input closes the
 * container on each return path, and the decoders are freed before it.
 */
#include "MovieProbe.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cmath>

namespace {

struct Input {
  AVFormatContext *fmt = nullptr;
  // Closing a null context does nothing, so this also holds after a failed open.
  ~Input() { avformat_close_input(&fmt); }
};

AVCodecContext *openDecoder(AVStream *st) {
  const AVCodec *codec = avcodec_find_decoder(st->codecpar->codec_id);
  if (!codec)
    return nullptr;
  AVCodecContext *c = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(c, st->codecpar);
  c->pkt_timebase = st->time_base;
  // A failed open frees the context and nulls the pointer, so callers see null here just as for a
  // codec without a decoder. Otherwise the caller owns the context and frees it.
  if (avcodec_open2(c, codec, nullptr) < 0)
    avcodec_free_context(&c);
  return c;
}

QImage toImage(const AVFrame *f) {
  QImage image(f->width, f->height, QImage::Format_RGB32);
  // BGRA byte order is how RGB32 pixels lie in memory on a little-endian machine. The size is
  // unchanged; only the pixel format is converted.
  SwsContext *sws =
      sws_getContext(f->width, f->height, AVPixelFormat(f->format), f->width, f->height,
                     AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
  uint8_t *dst[4] = {image.bits(), nullptr, nullptr, nullptr};
  const int stride[4] = {int(image.bytesPerLine()), 0, 0, 0};
  sws_scale(sws, f->data, f->linesize, 0, f->height, dst, stride);
  sws_freeContext(sws);
  return image;
}

} // namespace

MovieProbe probeMovie(const QString &path) {
  MovieProbe p;
  Input in;
  if (avformat_open_input(&in.fmt, path.toUtf8().constData(), nullptr, nullptr) < 0)
    return p;
  if (avformat_find_stream_info(in.fmt, nullptr) < 0)
    return p;
  p.ok = true;
  // The container counts in units of AV_TIME_BASE, so 2500000 becomes 2.5 s. An unknown duration
  // is negative and reads as 0.
  p.duration = in.fmt->duration > 0 ? in.fmt->duration / double(AV_TIME_BASE) : 0;
  int vi = -1, ai = -1;
  for (unsigned i = 0; i < in.fmt->nb_streams; ++i) {
    const AVCodecParameters *par = in.fmt->streams[i]->codecpar;
    if (par->codec_type == AVMEDIA_TYPE_VIDEO && vi < 0) {
      vi = int(i);
      p.hasVideo = true;
      p.width = par->width;
      p.height = par->height;
      p.videoCodec = QString::fromLatin1(avcodec_get_name(par->codec_id));
    } else if (par->codec_type == AVMEDIA_TYPE_AUDIO && ai < 0) {
      ai = int(i);
      p.hasAudio = true;
      p.audioCodec = QString::fromLatin1(avcodec_get_name(par->codec_id));
    }
  }
  AVCodecContext *vdec = vi >= 0 ? openDecoder(in.fmt->streams[vi]) : nullptr;
  AVCodecContext *adec = ai >= 0 ? openDecoder(in.fmt->streams[ai]) : nullptr;
  AVPacket *pkt = av_packet_alloc();
  AVFrame *frame = av_frame_alloc();
  qint64 samples = 0;
  double sumSquares = 0;
  qint64 squareCount = 0;
  int rate = adec ? adec->sample_rate : 0;
  // Takes frames until the decoder wants more input or has ended; both come back as a negative
  // result. Audio length counts samples per channel, so stereo does not double it.
  const auto drain = [&](AVCodecContext *dec, bool video) {
    while (avcodec_receive_frame(dec, frame) >= 0) {
      if (video) {
        ++p.framesDecoded;
      } else {
        samples += frame->nb_samples;
        // Planar float keeps one plane per channel. Squares of all channels share one sum, so the
        // RMS is their joint mean: a steady 0.5 gives 0.5. Sound in another format adds to the
        // length but not to the level.
        if (frame->format == AV_SAMPLE_FMT_FLTP)
          for (int c = 0; c < frame->ch_layout.nb_channels; ++c)
            for (int i = 0; i < frame->nb_samples; ++i) {
              const float v = reinterpret_cast<float *>(frame->extended_data[c])[i];
              sumSquares += v * v;
              ++squareCount;
            }
      }
      av_frame_unref(frame);
    }
  };
  while (av_read_frame(in.fmt, pkt) >= 0) {
    // Draining after each accepted packet leaves the decoder room for the next one.
    if (pkt->stream_index == vi && vdec && avcodec_send_packet(vdec, pkt) >= 0)
      drain(vdec, true);
    else if (pkt->stream_index == ai && adec && avcodec_send_packet(adec, pkt) >= 0)
      drain(adec, false);
    av_packet_unref(pkt);
  }
  if (vdec) {
    avcodec_send_packet(vdec, nullptr);
    drain(vdec, true);
    // Counted from decoded frames, not timestamps: 45 frames at 30/1 give 1.5 s. It stays 0 where
    // the stream states no average rate.
    const AVRational fr = in.fmt->streams[vi]->avg_frame_rate;
    if (fr.num > 0)
      p.videoDuration = p.framesDecoded / av_q2d(fr);
  }
  if (adec) {
    avcodec_send_packet(adec, nullptr);
    drain(adec, false);
  }
  if (rate > 0)
    p.audioSeconds = double(samples) / rate;
  if (squareCount > 0)
    p.audioRms = std::sqrt(sumSquares / squareCount);
  av_frame_free(&frame);
  av_packet_free(&pkt);
  avcodec_free_context(&vdec);
  avcodec_free_context(&adec);
  return p;
}

QImage movieFrameAt(const QString &path, double seconds) {
  Input in;
  if (avformat_open_input(&in.fmt, path.toUtf8().constData(), nullptr, nullptr) < 0 ||
      avformat_find_stream_info(in.fmt, nullptr) < 0)
    return {};
  const int vi = av_find_best_stream(in.fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (vi < 0)
    return {};
  AVStream *st = in.fmt->streams[vi];
  AVCodecContext *dec = openDecoder(st);
  if (!dec)
    return {};
  AVPacket *pkt = av_packet_alloc();
  AVFrame *frame = av_frame_alloc();
  QImage best;
  const auto take = [&] {
    while (avcodec_receive_frame(dec, frame) >= 0) {
      const double t = frame->best_effort_timestamp * av_q2d(st->time_base);
      // The first frame is taken whatever its time, so an early request still gets a picture.
      // Later ones replace it up to the time asked for: at 30 fps, 0.05 s ends with the frame at
      // 0.033, not 0.067. The small margin absorbs rounding of the time base.
      if (best.isNull() || t <= seconds + 1e-6)
        best = toImage(frame);
      av_frame_unref(frame);
    }
  };
  while (av_read_frame(in.fmt, pkt) >= 0) {
    if (pkt->stream_index == vi && avcodec_send_packet(dec, pkt) >= 0)
      take();
    av_packet_unref(pkt);
  }
  // Without the flush, a time near the end could miss the last frames.
  avcodec_send_packet(dec, nullptr);
  take();
  av_frame_free(&frame);
  av_packet_free(&pkt);
  avcodec_free_context(&dec);
  return best;
}
