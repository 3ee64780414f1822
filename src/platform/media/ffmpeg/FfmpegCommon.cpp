/*
 * Carries movies into and out of FFmpeg and turns its error codes into MediaError. For reading,
 * openInput gives a context, describe picks the video stream, openDecoder prepares a decoder and
 * receiveNextFrame pulls packets until a frame comes out. For writing, openOutput comes first,
 * then writeHeader, then encodeAndWrite for the frames and a final flush, then writeTrailer.
 * Pictures reach the encoder's format through fitPicture and pictureToYuv. No state is kept here
 * between calls: contexts, the scaler cache and the frames belong to the caller.
 */
#include "platform/media/ffmpeg/FfmpegCommon.h"

extern "C" {
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
}

#include <QFile>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>
#include <thread>

namespace platform::media::ff {

// avformat_free_context does not close the file, so the file is closed first, while the context
// still holds pb. Formats with AVFMT_NOFILE do their own I/O and are left alone. No trailer is
// written here: writeTrailer has to run before the owner goes away.
void OutputCloser::operator()(AVFormatContext *c) const {
  if (c->pb && !(c->oformat->flags & AVFMT_NOFILE))
    avio_closep(&c->pb);
  avformat_free_context(c);
}

QString errorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return QString::fromUtf8(text);
}

// A code of 0 means there is no FFmpeg error to quote, so the text stands without brackets.
MediaError codecError(const QString &what, int code) {
  return {MediaErrorCode::Codec, code ? what + QStringLiteral(" (") + errorText(code) + ")" : what};
}

MediaError cancelled() {
  return {MediaErrorCode::Cancelled, QStringLiteral("Cancelled.")};
}

// A failed avformat_open_input frees the context itself, so the pointer gets an owner only after
// success; from then on an early return closes the movie.
Result<Input> openInput(const QString &path) {
  AVFormatContext *raw = nullptr;
  if (path.isEmpty() ||
      avformat_open_input(&raw, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
    return MediaError{MediaErrorCode::CannotOpen,
                      QStringLiteral("The movie %1 could not be opened.").arg(path)};
  Input format(raw);
  // Some containers say little in their header; this reads ahead into the packets to fill in the
  // stream parameters that describe and openDecoder rely on.
  if (avformat_find_stream_info(format.get(), nullptr) < 0)
    return MediaError{MediaErrorCode::CannotOpen,
                      QStringLiteral("The movie %1 could not be read.").arg(path)};
  return format;
}

int streamRotation(const AVStream *stream) {
  const auto *matrix = reinterpret_cast<const int32_t *>(
      av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
  if (!matrix)
    return 0;
  const double angle = av_display_rotation_get(matrix); // counter-clockwise
  if (std::isnan(angle))
    return 0;
  // FFmpeg's angle is counter-clockwise, so it is negated, then brought into 0 to 359. An angle of
  // 90 becomes -90, then 270; one of 10 becomes 350, which the rounding below takes to 360 and the
  // last modulo to 0.
  int clockwise = int(std::lround(-angle)) % 360;
  if (clockwise < 0)
    clockwise += 360;
  return (clockwise + 45) / 90 * 90 % 360; // nearest quarter turn
}

// Without a video stream the result still carries the sound flag and the container's duration;
// size, rotation and rate are filled in only past the early return.
MovieInfo describe(AVFormatContext *format, int *videoIndex) {
  MovieInfo info;
  int video = -1;
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    const AVStream *stream = format->streams[i];
    if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC)
      continue; // cover art is no video track
    const AVMediaType type = stream->codecpar->codec_type;
    if (type == AVMEDIA_TYPE_AUDIO)
      info.hasAudio = true;
    if (type == AVMEDIA_TYPE_VIDEO && video < 0)
      video = int(i);
  }
  if (videoIndex)
    *videoIndex = video;
  // An unknown duration is AV_NOPTS_VALUE, which is negative, so this test covers it as well as 0.
  // The container's value comes first; the video stream's own is the fallback at the end.
  if (format->duration > 0)
    info.duration = double(format->duration) / AV_TIME_BASE;
  if (video < 0)
    return info;
  AVStream *stream = format->streams[video];
  const AVCodecParameters *par = stream->codecpar;
  info.hasVideo = true;
  // Pixels of the sample aspect ratio widen or narrow the picture. A ratio
  // FFmpeg itself calls invalid (one that leaves no picture: 1:256 on a
  // narrow movie), or one that widens it past what a picture may be, is
  // ignored: square pixels.
  int64_t width = par->width;
  // The container's ratio wins over the codec's; a numerator of 0 means that it is not set.
  const AVRational sar =
      stream->sample_aspect_ratio.num ? stream->sample_aspect_ratio : par->sample_aspect_ratio;
  if (sar.num > 0 && sar.den > 0 && par->width > 0 && par->height > 0 &&
      av_image_check_sar(unsigned(par->width), unsigned(par->height), sar) == 0) {
    // The height stays and the width takes the whole correction: 720 pixels at 16:15 give 768. The
    // 64-bit result is checked against INT_MAX before it is narrowed to int.
    const int64_t natural = av_rescale_rnd(par->width, sar.num, sar.den, AV_ROUND_ZERO);
    if (natural > 0 && natural <= INT_MAX &&
        av_image_check_size(unsigned(natural), unsigned(par->height), 0, nullptr) == 0)
      width = natural;
  }
  info.naturalSize = QSize(int(width), par->height);
  info.rotation = streamRotation(stream);
  // The average rate is preferred; r_frame_rate steps in when the average is unknown. With
  // neither, the rate becomes 0/1, which keeps the denominator usable.
  AVRational rate = stream->avg_frame_rate;
  if (rate.num <= 0 || rate.den <= 0)
    rate = stream->r_frame_rate;
  if (rate.num > 0 && rate.den > 0)
    info.frameRate = {rate.num, rate.den};
  else
    info.frameRate = {0, 1};
  if (info.duration <= 0 && stream->duration > 0)
    info.duration = double(stream->duration) * av_q2d(stream->time_base);
  return info;
}

// The decoder is owned from its allocation on, so every failure below frees it. The stream's
// parameters must be copied in before avcodec_open2, since they carry the codec's setup data.
Result<Codec> openDecoder(AVStream *stream, int threads) {
  const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec)
    return MediaError{MediaErrorCode::Codec,
                      QStringLiteral("The movie uses a codec that cannot be decoded.")};
  Codec decoder(avcodec_alloc_context3(codec));
  if (!decoder)
    return codecError(QStringLiteral("No memory for a decoder"), 0);
  int rc = avcodec_parameters_to_context(decoder.get(), stream->codecpar);
  if (rc >= 0) {
    // The thread count takes effect only when set before opening. The packet time base lets the
    // decoder interpret the timestamps of the packets it is sent.
    decoder->thread_count = threads;
    decoder->pkt_timebase = stream->time_base;
    rc = avcodec_open2(decoder.get(), codec, nullptr);
  }
  if (rc < 0)
    return codecError(QStringLiteral("The movie could not be decoded"), rc);
  return decoder;
}

// A picture with alpha takes the long way even at the right size, so that the background shows
// through. A null picture gives plain background. A 400x200 picture in a 300x300 canvas is scaled
// to 300x150 and drawn at (0, 75).
QImage fitPicture(const QImage &picture, QSize size, const QColor &background) {
  if (picture.size() == size && !picture.hasAlphaChannel())
    return picture.convertToFormat(QImage::Format_RGB32); // no copy when it is RGB32 already
  QImage canvas(size, QImage::Format_RGB32);
  canvas.fill(background);
  if (!picture.isNull()) {
    // Qt's smooth scaling averages the pixels a shrunk picture drops.
    const QImage fitted = picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // The temporary painter ends with this statement, so nothing is painting on the canvas when it
    // is returned.
    QPainter(&canvas).drawImage(
        QPoint((size.width() - fitted.width()) / 2, (size.height() - fitted.height()) / 2), fitted);
  }
  return canvas;
}

// Source and target of the scaler share the picture's size, so only the colour format changes. The
// caller owns *cache and passes it again for the next picture: the same size reuses the context,
// another size frees and replaces it.
Result<Frame> pictureToYuv(const QImage &picture, QSize size, SwsContext **cache) {
  Frame frame = newFrame();
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = size.width();
  frame->height = size.height();
  if (!frame || av_frame_get_buffer(frame.get(), 0) < 0)
    return codecError(QStringLiteral("No memory for a frame"), 0);
  *cache = sws_getCachedContext(*cache, picture.width(), picture.height(), AV_PIX_FMT_BGRA,
                                picture.width(), picture.height(), AV_PIX_FMT_YUV420P, SWS_BICUBIC,
                                nullptr, nullptr, nullptr);
  if (!*cache)
    return codecError(QStringLiteral("The picture could not be converted"), 0);
  // BGRA is one packed plane, so only the first pointer and stride are set. The stride comes from
  // bytesPerLine because rows may be padded.
  const uint8_t *src[4] = {picture.constBits(), nullptr, nullptr, nullptr};
  const int srcStride[4] = {int(picture.bytesPerLine()), 0, 0, 0};
  sws_scale(*cache, src, srcStride, 0, picture.height(), frame->data, frame->linesize);
  return frame;
}

// Call this before avcodec_open2 and pass it the same options: neither the thread count nor the
// dictionary affects an encoder that is already open.
void boundX264(AVCodecContext *encoder, AVDictionary **options, const X264Bounds &bounds) {
  av_dict_set(options, "preset", "medium", 0);
  // With 16 cores and maxThreads 8, 12 is cut to 8. An unknown core count is reported as 0 and
  // gives 2. The inner max keeps the upper bound from falling below the lower one, which
  // std::clamp does not allow.
  encoder->thread_count = int(
      std::clamp(std::thread::hardware_concurrency() * 3 / 4, 2u, std::max(2u, bounds.maxThreads)));
  QByteArray params = QByteArrayLiteral("rc-lookahead=") + QByteArray::number(bounds.lookahead) +
                      QByteArrayLiteral(":sync-lookahead=") +
                      QByteArray::number(bounds.syncLookahead);
  if (bounds.lookaheadThreads > 0)
    params +=
        QByteArrayLiteral(":lookahead-threads=") + QByteArray::number(bounds.lookaheadThreads);
  // av_dict_set copies the text, so params may go out of scope. The defaults give
  // "rc-lookahead=10:sync-lookahead=2".
  av_dict_set(options, "x264-params", params.constData(), 0);
}

// A null formatName lets FFmpeg choose the format from the file name's extension. Streams still
// have to be added before writeHeader.
Result<Output> openOutput(const QString &path, const char *formatName) {
  AVFormatContext *raw = nullptr;
  const QByteArray file = QFile::encodeName(path);
  if (avformat_alloc_output_context2(&raw, nullptr, formatName, file.constData()) < 0 || !raw)
    return codecError(QStringLiteral("No writer for this kind of file"), 0);
  Output output(raw);
  const int rc = avio_open(&output->pb, file.constData(), AVIO_FLAG_WRITE);
  if (rc < 0)
    return MediaError{MediaErrorCode::Unwritable,
                      QStringLiteral("%1 could not be written (%2).").arg(path, errorText(rc))};
  return output;
}

// The muxer may change the streams' time bases here, so packet times must be converted after this
// call, as encodeAndWrite does. Entries the muxer did not recognise stay in *options, which the
// caller frees.
std::optional<MediaError> writeHeader(AVFormatContext *output, AVDictionary **options) {
  const int rc = avformat_write_header(output, options);
  if (rc < 0)
    return MediaError{MediaErrorCode::Unwritable,
                      QStringLiteral("The movie could not be written (%1).").arg(errorText(rc))};
  return std::nullopt;
}

// Call it after the encoders are flushed and only when the header was written: it also writes out
// the packets still held back for interleaving.
std::optional<MediaError> writeTrailer(AVFormatContext *output) {
  const int rc = av_write_trailer(output);
  if (rc < 0)
    return MediaError{MediaErrorCode::Unwritable,
                      QStringLiteral("The movie could not be finished (%1).").arg(errorText(rc))};
  return std::nullopt;
}

// Each call that gets past sending receives until the decoder asks for more, so the next packet
// finds room. The exception is an error from onFrame, which stops at once with frames perhaps
// still waiting.
std::optional<MediaError> decodePacket(AVCodecContext *decoder, const AVPacket *packet,
                                       const FrameHandler &onFrame,
                                       const std::function<std::optional<MediaError>()> &onEnd) {
  int rc = avcodec_send_packet(decoder, packet);
  if (rc < 0 && rc != AVERROR_EOF && packet)
    return std::nullopt;
  Frame frame = newFrame();
  for (;;) {
    rc = avcodec_receive_frame(decoder, frame.get());
    if (rc == AVERROR(EAGAIN))
      return std::nullopt;
    if (rc == AVERROR_EOF)
      return onEnd();
    if (rc < 0)
      return codecError(QStringLiteral("The movie could not be decoded"), rc);
    // The frame is reused for the next picture and emptied after the handler returns, so a handler
    // that keeps the picture must take its own reference.
    auto error = onFrame(frame.get());
    av_frame_unref(frame.get());
    if (error)
      return error;
  }
}

// AVERROR_EOF on sending means that the encoder was flushed before; the loop then finds nothing
// more and returns without an error. One frame may yield no packet or several, as the encoder
// delays and reorders.
std::optional<MediaError> encodeAndWrite(AVCodecContext *encoder, AVFrame *frame,
                                         AVFormatContext *output, AVStream *stream,
                                         const std::function<void(AVPacket *)> &adjust) {
  int rc = avcodec_send_frame(encoder, frame);
  if (rc < 0 && rc != AVERROR_EOF)
    return codecError(QStringLiteral("The encoder refused a frame"), rc);
  Packet packet = newPacket();
  for (;;) {
    rc = avcodec_receive_packet(encoder, packet.get());
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
      return std::nullopt;
    if (rc < 0)
      return codecError(QStringLiteral("Encoding failed"), rc);
    if (adjust)
      adjust(packet.get());
    // The packet's times go from encoder to stream units: 3 in 1/25 becomes 1536 in 1/12800.
    // adjust has run by now, so it sees encoder units.
    av_packet_rescale_ts(packet.get(), encoder->time_base, stream->time_base);
    packet->stream_index = stream->index;
    // The write takes over the packet's data and leaves the packet blank, even on failure, so the
    // loop can use it again without an unref.
    rc = av_interleaved_write_frame(output, packet.get());
    if (rc < 0)
      return MediaError{MediaErrorCode::Unwritable,
                        QStringLiteral("The file could not be written (%1).").arg(errorText(rc))};
  }
}

// Frames already waiting in the decoder come out before another packet is read. Once this has
// returned AVERROR_EOF the decoder is drained, and it must be flushed with avcodec_flush_buffers
// before it takes packets again, for instance after a seek.
int receiveNextFrame(AVFormatContext *format, int streamIndex, AVCodecContext *decoder,
                     AVFrame *frame, AVPacket *packet) {
  for (;;) {
    int rc = avcodec_receive_frame(decoder, frame);
    if (rc != AVERROR(EAGAIN))
      return rc;
    rc = av_read_frame(format, packet);
    if (rc < 0) {
      // A read error is handled like the end of the file: the null packet makes the decoder give
      // up the frames it still holds, and then receive returns AVERROR_EOF.
      avcodec_send_packet(decoder, nullptr); // drain
      continue;
    }
    if (packet->stream_index == streamIndex)
      avcodec_send_packet(decoder, packet); // a broken packet is skipped
    av_packet_unref(packet);
  }
}

} // namespace platform::media::ff
