#pragma once

// Shared pieces of the FFmpeg module: owners for FFmpeg's objects, opening
// a movie, pictures in and out of frames. Included only inside the module.

#include "platform/media/MediaBackend.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <QImage>

#include <functional>
#include <memory>

namespace platform::media::ff {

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
// An output context with its file.
struct OutputCloser {
  void operator()(AVFormatContext *c) const;
};

using Input = std::unique_ptr<AVFormatContext, FormatCloser>;
using Output = std::unique_ptr<AVFormatContext, OutputCloser>;
using Codec = std::unique_ptr<AVCodecContext, CodecCloser>;
using Frame = std::unique_ptr<AVFrame, FrameCloser>;
using Packet = std::unique_ptr<AVPacket, PacketCloser>;
using Scaler = std::unique_ptr<SwsContext, ScaleCloser>;

inline Frame newFrame() {
  return Frame(av_frame_alloc());
}
inline Packet newPacket() {
  return Packet(av_packet_alloc());
}

// FFmpeg's text for an error code.
QString errorText(int code);
MediaError codecError(const QString &what, int code);
MediaError cancelled();

// Opens a movie and reads its stream information.
Result<Input> openInput(const QString &path);

// What probe() reports, from an opened movie. `videoIndex` gets the first
// video stream's index (-1 without one).
MovieInfo describe(AVFormatContext *format, int *videoIndex);

// A decoder for one stream, threaded.
Result<Codec> openDecoder(AVStream *stream, int threads);

// Clockwise degrees that turn the stream upright.
int streamRotation(const AVStream *stream);

// The picture fitted inside `size` (aspect kept, centred) over `background`;
// returned as is when it already has that size and no alpha. Format_RGB32.
QImage fitPicture(const QImage &picture, QSize size, const QColor &background);

// A yuv420p frame of `size` filled from an RGB32 picture of the same size
// (the picture may be smaller: the rest keeps the background).
Result<Frame> pictureToYuv(const QImage &picture, QSize size, SwsContext **cache);

// x264's "medium" preset with its memory bounded. Measured at 1080p: each
// encoding thread holds about 25 MB and each frame of look-ahead about
// 7 MB, and x264's speed grows with its threads; x264's own defaults (a
// thread per core and a half, 40 frames of look-ahead) are what ffmpeg
// runs. The encoder gets three quarters of the cores, at most
// `maxThreads`, never fewer than two.
struct X264Bounds {
  unsigned maxThreads = 2;
  int lookahead = 10;       // frames; 0 leaves out the macroblock tree
  int syncLookahead = 2;    // frames buffered for the threaded look-ahead; 0: none
  int lookaheadThreads = 0; // 0: x264's choice
};
void boundX264(AVCodecContext *encoder, AVDictionary **options, const X264Bounds &bounds);

// Creates the output context for a file and opens the file for writing.
Result<Output> openOutput(const QString &path, const char *formatName);

// Sends one frame (nullptr: flush) and writes every packet the encoder
// hands back, in the stream's time base.
// Writes the file's header (with muxer options, may be null) or its
// trailer (index, and for MP4 with "+faststart" the move to the front).
std::optional<MediaError> writeHeader(AVFormatContext *output, AVDictionary **options);
std::optional<MediaError> writeTrailer(AVFormatContext *output);

// Sends one packet to a decoder (nullptr: the end) and hands every decoded
// frame to `onFrame`; `onEnd` runs once the decoder is drained. A damaged
// packet is skipped, as players do.
// Decodes the next frame of one stream of `format` into `frame`, reading
// packets as the decoder asks (a broken packet is skipped; at the end of
// the file the decoder is drained). Returns 0 with a frame, AVERROR_EOF at
// the end, or another FFmpeg error code.
int receiveNextFrame(AVFormatContext *format, int streamIndex, AVCodecContext *decoder,
                     AVFrame *frame, AVPacket *packet);

using FrameHandler = std::function<std::optional<MediaError>(AVFrame *)>;
std::optional<MediaError> decodePacket(AVCodecContext *decoder, const AVPacket *packet,
                                       const FrameHandler &onFrame,
                                       const std::function<std::optional<MediaError>()> &onEnd);

// `adjust` may change each packet before it is written (encoder time base).
std::optional<MediaError> encodeAndWrite(AVCodecContext *encoder, AVFrame *frame,
                                         AVFormatContext *output, AVStream *stream,
                                         const std::function<void(AVPacket *)> &adjust = {});

} // namespace platform::media::ff
