// Probe and exact frames.
#include "platform/media/ffmpeg/FfmpegFrames.h"

#include "platform/media/ffmpeg/FrameImage.h"

#include <QTransform>

namespace platform::media::ff {
namespace {

// Decodes forward through one video stream; keeps the last frame not after
// the wanted time and the first one after it, so that a later time goes on
// from there without a seek.
class FfmpegFrameReader final : public FrameReader {
public:
  // stream_ is read through the member format_, because the parameter has been moved from by then.
  // This relies on format_ being declared before stream_.
  FfmpegFrameReader(Input format, Codec decoder, int index, MovieInfo info)
      : format_(std::move(format)), decoder_(std::move(decoder)), index_(index),
        stream_(format_->streams[index]), info_(info) {}

  const MovieInfo &info() const override { return info_; }

  // Moves next_ into current_ until next_ lies after the target or the stream ends. With frames at
  // 0, 40 and 80 and a target of 50, it stops with current_ at 40 and next_ at 80 and shows 40. A
  // time past the end shows the last frame.
  Result<QImage> frameAt(double seconds) override {
    const AVRational tb = stream_->time_base;
    const int64_t start = stream_->start_time != AV_NOPTS_VALUE ? stream_->start_time : 0;
    // Seconds become stream ticks counted from the stream's own start: 2 s at 1/90000 is start +
    // 180000. Negative times count as 0.
    const int64_t target = start + llrint(std::max(0.0, seconds) * tb.den / double(tb.num));
    if (needsSeek(target, start)) {
      // The key frame before the target; decoding goes on from there.
      if (av_seek_frame(format_.get(), index_, target, AVSEEK_FLAG_BACKWARD) < 0)
        av_seek_frame(format_.get(), index_, start, AVSEEK_FLAG_BACKWARD);
      // After a seek the decoder must forget its old reference pictures, and also its drained
      // state if the end was reached. The kept frames belong to the old position and go as well.
      avcodec_flush_buffers(decoder_.get());
      current_.reset();
      next_.reset();
      ended_ = false;
    }
    for (;;) {
      if (next_ && ptsOf(next_.get()) <= target) {
        current_ = std::move(next_);
        continue;
      }
      if (next_ || ended_)
        break;
      Result<Frame> decoded = decodeNext();
      if (!decoded)
        return decoded.error();
      if (!decoded.value())
        ended_ = true;
      else
        next_ = std::move(decoded.value());
    }
    // Without a frame at or before the target, the first one after it is shown, as when a movie's
    // first picture comes later than its stated start.
    const AVFrame *shown = current_ ? current_.get() : next_.get();
    if (!shown)
      return MediaError{MediaErrorCode::Codec,
                        QStringLiteral("No frame could be decoded from the movie.")};
    return toUprightImage(shown);
  }

private:
  static int64_t ptsOf(const AVFrame *f) {
    return f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
  }

  // Decides between decoding on and jumping. Going back needs a seek; going forward needs one only
  // if it saves decoding.
  bool needsSeek(int64_t target, int64_t start) {
    // With no frame at hand, a fresh reader asked for the start just begins reading. One that has
    // read before, for instance up to an error, has to go back.
    if (!current_ && !next_)
      return !fresh_ || target > start;
    const int64_t at = current_ ? ptsOf(current_.get()) : ptsOf(next_.get());
    if (target < at)
      return current_ != nullptr; // before the first frame: that frame answers
    // A key frame between the current frame and the target is worth jumping to: from 100 to 300
    // with a key frame at 250 seeks, with the last one at 50 it decodes on.
    const AVIndexEntry *key =
        avformat_index_get_entry_from_timestamp(stream_, target, AVSEEK_FLAG_BACKWARD);
    if (key)
      return key->timestamp > at;
    // Without an index entry the distance decides: more than five seconds ahead seeks.
    return (target - at) * av_q2d(stream_->time_base) > 5.0;
  }

  // The next decoded frame, or nullptr at the end of the stream.
  Result<Frame> decodeNext() {
    // Cleared before reading, so that a failed attempt also counts as having moved the file
    // position.
    fresh_ = false;
    Frame frame = newFrame();
    Packet packet = newPacket();
    const int rc =
        receiveNextFrame(format_.get(), index_, decoder_.get(), frame.get(), packet.get());
    if (rc == 0)
      return frame;
    if (rc == AVERROR_EOF)
      return Frame();
    return codecError(QStringLiteral("The movie's video could not be decoded"), rc);
  }

  // The order matters: naturalSize describes the picture before rotation, so the width is
  // stretched first and the turn comes last. A frame whose height differs from the stream's stated
  // one is not stretched.
  Result<QImage> toUprightImage(const AVFrame *frame) {
    // The context is reused while frame size and pixel format stay the same; a change in
    // mid-stream frees it and makes a new one.
    scaler_ = sws_getCachedContext(scaler_, frame->width, frame->height,
                                   AVPixelFormat(frame->format), frame->width, frame->height,
                                   AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!scaler_)
      return codecError(QStringLiteral("The frame could not be converted"), 0);
    QImage image = imageFromFrame(scaler_, frame);
    if (image.isNull())
      return codecError(QStringLiteral("The frame could not be converted"), AVERROR(ENOMEM));
    // Pixel aspect: shown at the natural width.
    if (info_.naturalSize.width() != frame->width && info_.naturalSize.height() == frame->height)
      image = image.scaled(info_.naturalSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (info_.rotation != 0)
      image = image.transformed(QTransform().rotate(info_.rotation));
    return image;
  }

public:
  ~FfmpegFrameReader() override { sws_freeContext(scaler_); }

private:
  Input format_;
  Codec decoder_;
  int index_;
  AVStream *stream_;
  MovieInfo info_;
  // current_ is the last frame not after the target, next_ the first one after it. Either may be
  // null.
  Frame current_, next_;
  bool ended_ = false;
  bool fresh_ = true; // nothing read yet: the first frame needs no seek
  // A plain pointer, since sws_getCachedContext may free and replace it; the destructor frees the
  // last one.
  SwsContext *scaler_ = nullptr;
};

} // namespace

Result<MovieInfo> probeMovie(const QString &path) {
  Result<Input> format = openInput(path);
  if (!format)
    return format.error();
  return describe(format.value().get(), nullptr);
}

// The input passes to the reader only once the decoder is open; until then a failure closes it on
// return.
Result<std::unique_ptr<FrameReader>> openFrameReader(const QString &path) {
  Result<Input> format = openInput(path);
  if (!format)
    return format.error();
  int index = -1;
  const MovieInfo info = describe(format.value().get(), &index);
  if (index < 0)
    return MediaError{MediaErrorCode::NoVideo,
                      QStringLiteral("The movie has no video to take a frame from.")};
  AVStream *stream = format.value()->streams[index];
  // The demuxer drops the packets of the other streams itself, which saves reading sound that
  // nobody decodes.
  for (unsigned i = 0; i < format.value()->nb_streams; ++i)
    if (int(i) != index)
      format.value()->streams[i]->discard = AVDISCARD_ALL;
  Result<Codec> decoder = openDecoder(stream, 2);
  if (!decoder)
    return decoder.error();
  return std::unique_ptr<FrameReader>(std::make_unique<FfmpegFrameReader>(
      std::move(format.value()), std::move(decoder.value()), index, info));
}

} // namespace platform::media::ff
