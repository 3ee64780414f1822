// A movie's sound as PCM, from any time on.
#include "platform/media/ffmpeg/FfmpegSound.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>

namespace platform::media::ff {
namespace {

struct SoundResamplerCloser {
  void operator()(SwrContext *s) const { swr_free(&s); }
};
using SoundResampler = std::unique_ptr<SwrContext, SoundResamplerCloser>;

// Decodes one audio stream, converts it to the wanted format and hands it out in pieces of any
// size. pending_ holds what was converted but not yet read; seek empties it and append fills it.
class FfmpegSoundReader final : public SoundReader {
public:
  FfmpegSoundReader(Input format, Codec decoder, int index, int64_t originUs, SoundFormat out)
      : format_(std::move(format)), decoder_(std::move(decoder)), index_(index),
        stream_(format_->streams[index]), originUs_(originUs), out_(out) {}

  SoundFormat format() const override { return out_; }

  // Sets the position in two units: wantFrame_ counts output samples from time 0 (2.5 s at 48000
  // Hz is 120000), while the file is sought in stream ticks that include the origin. The seek may
  // land earlier; append then drops the surplus.
  void seek(double seconds) override {
    wantFrame_ = qint64(std::max(0.0, seconds) * out_.sampleRate);
    const int64_t targetUs = originUs_ + int64_t(std::max(0.0, seconds) * 1e6);
    const int64_t ts = av_rescale_q(targetUs, AV_TIME_BASE_Q, stream_->time_base);
    av_seek_frame(format_.get(), index_, ts, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(decoder_.get());
    // The resampler may hold samples from the old position, so it goes too and is made anew from
    // the next frame.
    resampler_.reset();
    pending_.clear();
    aligned_ = false;
    ended_ = false;
  }

  // Decodes until the request is covered or the track ends. Near the end the piece is shorter,
  // after it empty; a negative count asks for nothing.
  Result<QByteArray> read(int frames) override {
    const qsizetype want = qsizetype(std::max(0, frames)) * out_.bytesPerFrame();
    while (pending_.size() < want && !ended_) {
      if (auto error = decodeMore())
        return *error;
    }
    QByteArray chunk = pending_.left(want);
    pending_.remove(0, chunk.size());
    return chunk;
  }

private:
  // Decodes one more frame into pending_; ended_ once the track is done.
  std::optional<MediaError> decodeMore() {
    Frame frame = newFrame();
    Packet packet = newPacket();
    const int rc =
        receiveNextFrame(format_.get(), index_, decoder_.get(), frame.get(), packet.get());
    if (rc == 0)
      return append(frame.get());
    if (rc == AVERROR_EOF) {
      ended_ = true;
      return std::nullopt;
    }
    return codecError(QStringLiteral("The movie's sound could not be decoded"), rc);
  }

  std::optional<MediaError> append(const AVFrame *frame) {
    // The resampler is set up from the first decoded frame, which tells the real sample format,
    // rate and channels.
    if (!resampler_) {
      AVChannelLayout in{}, out{};
      // Some files give a channel count but no arrangement. The usual layout for that count is
      // taken then, with at least one channel.
      if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame->ch_layout.nb_channels == 0)
        av_channel_layout_default(&in, std::max(1, decoder_->ch_layout.nb_channels));
      else
        av_channel_layout_copy(&in, &frame->ch_layout);
      av_channel_layout_default(&out, out_.channels);
      SwrContext *raw = nullptr;
      int rc = swr_alloc_set_opts2(&raw, &out, AV_SAMPLE_FMT_S16, out_.sampleRate, &in,
                                   AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
      // The resampler has its own copies of both layouts by now.
      av_channel_layout_uninit(&in);
      av_channel_layout_uninit(&out);
      resampler_.reset(raw);
      if (rc < 0 || (rc = swr_init(raw)) < 0)
        return codecError(QStringLiteral("The movie's sound could not be resampled"), rc);
    }
    // An upper bound that includes samples the resampler holds back; the buffer is cut to the
    // number really made after converting.
    const int room = swr_get_out_samples(resampler_.get(), frame->nb_samples);
    if (room <= 0)
      return std::nullopt;
    QByteArray converted(qsizetype(room) * out_.bytesPerFrame(), Qt::Uninitialized);
    // The S16 output is interleaved, so one plane takes all channels.
    uint8_t *target[1] = {reinterpret_cast<uint8_t *>(converted.data())};
    const int made =
        swr_convert(resampler_.get(), target, room,
                    const_cast<const uint8_t **>(frame->extended_data), frame->nb_samples);
    if (made < 0)
      return codecError(QStringLiteral("The movie's sound could not be resampled"), made);
    converted.truncate(qsizetype(made) * out_.bytesPerFrame());
    if (!aligned_) {
      // The first frame after a seek puts the sound in its place: samples
      // before the wanted time are dropped, a gap before the first sample
      // is filled with silence. Later frames follow on without a gap.
      aligned_ = true;
      const int64_t pts = frame->best_effort_timestamp != AV_NOPTS_VALUE
                              ? frame->best_effort_timestamp
                              : frame->pts;
      if (pts != AV_NOPTS_VALUE) {
        const int64_t us = av_rescale_q(pts, stream_->time_base, AV_TIME_BASE_Q) - originUs_;
        const qint64 at = av_rescale(us, out_.sampleRate, AV_TIME_BASE);
        // At 48000 Hz with 48000 wanted, a frame starting at 47520 loses its first 480 samples,
        // while one starting at 48480 gets 480 samples of silence before it. Sound from before the
        // first picture has a negative position and is dropped in the same way.
        const qint64 skip = wantFrame_ - at;
        if (skip > 0)
          converted.remove(0, std::min<qsizetype>(converted.size(), skip * out_.bytesPerFrame()));
        else if (skip < 0)
          pending_.append(QByteArray(qsizetype(-skip) * out_.bytesPerFrame(), '\0'));
        if (converted.isEmpty())
          aligned_ = false; // the whole frame lies before the wanted time
      }
    }
    pending_.append(converted);
    return std::nullopt;
  }

  Input format_;
  Codec decoder_;
  int index_;
  AVStream *stream_;
  // Subtracted from each timestamp used for placing and added again when seeking, so sound and
  // picture share one time 0.
  int64_t originUs_; // the picture's start, microseconds
  SoundFormat out_;
  SoundResampler resampler_;
  QByteArray pending_;
  qint64 wantFrame_ = 0;
  // False until a frame has been placed against wantFrame_; after that, frames are appended
  // without looking at their times.
  bool aligned_ = false;
  bool ended_ = false;
};

} // namespace

// The origin must be worked out while the input is still here, since the reader takes it over at
// the end.
Result<std::unique_ptr<SoundReader>> openSoundReader(const QString &path, SoundFormat format) {
  Result<Input> input = openInput(path);
  if (!input)
    return input.error();
  AVFormatContext *f = input.value().get();
  const int audio = av_find_best_stream(f, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (audio < 0)
    return MediaError{MediaErrorCode::NoAudio, QStringLiteral("The movie has no sound.")};
  // Time 0 is the first picture's time, as for frames.
  int video = -1;
  // Called only for the video index, so that the origin comes from the same stream the frame
  // reader uses. A movie without video counts from its sound's start.
  describe(f, &video);
  const AVStream *origin = video >= 0 ? f->streams[video] : f->streams[audio];
  const int64_t originUs = origin->start_time != AV_NOPTS_VALUE
                               ? av_rescale_q(origin->start_time, origin->time_base, AV_TIME_BASE_Q)
                               : 0;
  for (unsigned i = 0; i < f->nb_streams; ++i)
    if (int(i) != audio)
      f->streams[i]->discard = AVDISCARD_ALL;
  Result<Codec> decoder = openDecoder(f->streams[audio], 1);
  if (!decoder)
    return decoder.error();
  auto reader = std::make_unique<FfmpegSoundReader>(
      std::move(input.value()), std::move(decoder.value()), audio, originUs, format);
  // Puts the new reader at time 0, so that read works without a seek by the caller and the first
  // samples are aligned with the picture.
  reader->seek(0);
  return std::unique_ptr<SoundReader>(std::move(reader));
}

} // namespace platform::media::ff
