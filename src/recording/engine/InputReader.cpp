/*
 * Opens one capture device, reads and decodes it on a thread of its own and measures the power of
 * sound frames. open() prepares the device and decoder, start() launches the run() loop, and
 * stop() raises a flag that both the loop and FFmpeg's interrupt callback look at, then joins. The
 * sink and failure callbacks run on that thread, so they must not stop or destroy the reader,
 * which would make the thread join itself.
 */
#include "recording/engine/InputReader.h"

#include <cmath>

namespace recording::ffmpeg {

namespace {

// FFmpeg polls this during blocking calls and gives up when it returns 1, so stop() need not wait
// for a silent device to send data.
int interruptCallback(void *opaque) {
  return static_cast<std::atomic<bool> *>(opaque)->load() ? 1 : 0;
}

} // namespace

// Averages the channels' decibel values, not their powers. A steady amplitude of 0.1 has a mean
// square of 0.01, which is -20 dB; with a silent second channel at -160 the result is -90. The
// channel count is set even for an empty frame.
float averagePowerDb(const AVFrame *frame, int *channels) {
  const int ch = frame->ch_layout.nb_channels;
  *channels = ch;
  if (ch <= 0 || frame->nb_samples <= 0)
    return -160.f;
  const auto fmt = AVSampleFormat(frame->format);
  const bool planar = av_sample_fmt_is_planar(fmt);
  const AVSampleFormat packed = av_get_packed_sample_fmt(fmt);
  double total = 0;
  for (int c = 0; c < ch; ++c) {
    double sum = 0;
    for (int i = 0; i < frame->nb_samples; ++i) {
      const uint8_t *base = planar ? frame->extended_data[c] : frame->extended_data[0];
      // Interleaved sound keeps all channels in one plane: in stereo, sample 3 of channel 1 is at
      // 3 * 2 + 1 = 7.
      const int index = planar ? i : i * ch + c;
      double v = 0;
      switch (packed) {
      case AV_SAMPLE_FMT_U8:
        // Unsigned 8-bit sound is centred on 128, so that value is taken off before scaling to the
        // range -1 to 1.
        v = (reinterpret_cast<const uint8_t *>(base)[index] - 128) / 128.0;
        break;
      case AV_SAMPLE_FMT_S16:
        v = reinterpret_cast<const int16_t *>(base)[index] / 32768.0;
        break;
      case AV_SAMPLE_FMT_S32:
        v = reinterpret_cast<const int32_t *>(base)[index] / 2147483648.0;
        break;
      case AV_SAMPLE_FMT_FLT:
        v = reinterpret_cast<const float *>(base)[index];
        break;
      case AV_SAMPLE_FMT_DBL:
        v = reinterpret_cast<const double *>(base)[index];
        break;
      default:
        break;
      }
      sum += v * v;
    }
    const double meanSquare = sum / frame->nb_samples;
    // 1e-16 is exactly -160 dB, so the floor joins the curve without a step and log10 is never
    // given zero.
    total += meanSquare > 1e-16 ? 10.0 * std::log10(meanSquare) : -160.0;
  }
  return float(total / ch);
}

std::unique_ptr<InputReader> InputReader::open(Kind kind, const MediaInput &input, QString *error) {
  static const bool registered = [] {
    avdevice_register_all();
    return true;
  }();
  (void)registered;
  const auto fail = [&](const QString &text) {
    if (error)
      *error = text;
    return std::unique_ptr<InputReader>();
  };
  const AVInputFormat *format = av_find_input_format(input.format.toUtf8().constData());
  if (!format)
    return fail(QStringLiteral("The input \"%1\" is not available in this build of FFmpeg.")
                    .arg(input.format));

  // From here on the reader owns whatever has been allocated, and each failing return frees it
  // through the destructor.
  std::unique_ptr<InputReader> r(new InputReader);
  r->kind_ = kind;
  r->input_ = input;
  r->fmt_ = avformat_alloc_context();
  r->fmt_->interrupt_callback.callback = interruptCallback;
  r->fmt_->interrupt_callback.opaque = &r->stop_;
  AVDictionary *opts = nullptr;
  for (auto it = input.options.begin(); it != input.options.end(); ++it)
    av_dict_set(&opts, it.key().toUtf8().constData(), it.value().toUtf8().constData(), 0);
  int rc = avformat_open_input(&r->fmt_, input.url.toUtf8().constData(), format, &opts);
  // FFmpeg leaves the options it did not recognise in the dictionary; they are dropped here
  // without an error.
  av_dict_free(&opts);
  if (rc < 0) {
    r->fmt_ = nullptr; // freed by avformat_open_input on failure
    return fail(QStringLiteral("\"%1\" could not be opened: %2").arg(input.url, averror(rc)));
  }
  const AVMediaType type = kind == Kind::Video ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO;
  for (unsigned i = 0; i < r->fmt_->nb_streams; ++i)
    if (r->fmt_->streams[i]->codecpar->codec_type == type) {
      r->stream_ = int(i);
      break;
    }
  if (r->stream_ < 0)
    return fail(QStringLiteral("\"%1\" has no %2.")
                    .arg(input.url, kind == Kind::Video ? QStringLiteral("picture")
                                                        : QStringLiteral("sound")));
  AVStream *st = r->fmt_->streams[r->stream_];
  const AVCodec *codec = avcodec_find_decoder(st->codecpar->codec_id);
  if (!codec)
    return fail(QStringLiteral("No decoder for \"%1\".").arg(input.url));
  r->dec_ = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(r->dec_, st->codecpar);
  r->dec_->pkt_timebase = st->time_base;
  if ((rc = avcodec_open2(r->dec_, codec, nullptr)) < 0)
    return fail(QStringLiteral("\"%1\" could not be decoded: %2").arg(input.url, averror(rc)));
  if (kind == Kind::Video) {
    AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
    // The last resort before 30 fps is the time base, if it looks like a frame rate: 1/30 gives 30
    // fps, while 1/1000000 is a mere clock unit and fails the limit of 240.
    if (rate.num <= 0 && st->time_base.num > 0 && st->time_base.den / st->time_base.num <= 240)
      rate = av_inv_q(st->time_base);
    r->fps_ = rate.num > 0 ? av_q2d(rate) : 30.0;
    if (r->dec_->width <= 0 || r->dec_->height <= 0)
      return fail(QStringLiteral("\"%1\" reports no picture size.").arg(input.url));
  }
  return r;
}

InputReader::~InputReader() {
  // The thread uses both contexts below, so it must have ended before they are freed.
  stop();
  avcodec_free_context(&dec_);
  avformat_close_input(&fmt_);
}

void InputReader::start(Sink sink, Failure failure) {
  // A thread that ended by itself after a read error stays joinable, so stop() has to be called
  // before the reader can start again.
  if (thread_.joinable())
    return;
  sink_ = std::move(sink);
  failure_ = std::move(failure);
  stop_ = false;
  thread_ = std::thread([this] { run(); });
}

void InputReader::stop() {
  stop_ = true;
  if (thread_.joinable())
    thread_.join();
}

void InputReader::run() {
  std::unique_ptr<AVPacket, PacketDeleter> pkt(av_packet_alloc());
  std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
  while (!stop_) {
    const int rc = av_read_frame(fmt_, pkt.get());
    // The device has nothing ready yet; the short sleep keeps the loop from using a full core.
    if (rc == AVERROR(EAGAIN)) {
      av_usleep(2000);
      continue;
    }
    if (rc < 0) {
      // A read interrupted by stop() also returns an error, which is not reported as a failure.
      if (!stop_ && failure_)
        failure_(QStringLiteral("Reading \"%1\" stopped: %2").arg(input_.url, averror(rc)));
      return;
    }
    // Taken before decoding, so that decoding time does not shift the frame. Frames from the same
    // packet share this time.
    const qint64 captured = nowUs();
    if (pkt->stream_index == stream_ && avcodec_send_packet(dec_, pkt.get()) >= 0) {
      while (avcodec_receive_frame(dec_, frame.get()) >= 0) {
        // The frame is only lent: it is unreferenced right after the call, so a sink that keeps it
        // must clone it, as MovieWriter does.
        sink_(frame.get(), captured);
        av_frame_unref(frame.get());
      }
    }
    av_packet_unref(pkt.get());
  }
}

} // namespace recording::ffmpeg
