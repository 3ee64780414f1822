// Playback through PulseAudio's simple API (PipeWire serves it too).
#include "platform/media/ffmpeg/FfmpegSound.h"

#include <pulse/error.h>
#include <pulse/simple.h>

namespace platform::media::ff {
namespace {

// What the server keeps queued ahead of the speaker: short, so that pause
// and seek are heard at once, and long enough to ride out a busy moment.
constexpr pa_usec_t kQueuedUs = 80 * 1000;

// Owns one playback stream. Writing blocks while the server's queue is full, and this paces the
// caller to the speed of playback. Freeing the stream does not drain it, so sound still queued at
// destruction may be cut off.
class PulseOutput final : public SoundOutput {
public:
  explicit PulseOutput(pa_simple *stream) : stream_(stream) {}
  ~PulseOutput() override { pa_simple_free(stream_); }

  std::optional<MediaError> write(const QByteArray &pcm) override {
    int error = 0;
    if (pa_simple_write(stream_, pcm.constData(), size_t(pcm.size()), &error) < 0)
      return MediaError{MediaErrorCode::NoSoundOutput,
                        QStringLiteral("The sound server stopped taking sound: %1")
                            .arg(QString::fromUtf8(pa_strerror(error)))};
    return std::nullopt;
  }
  qint64 latencyUs() override {
    int error = 0;
    const pa_usec_t us = pa_simple_get_latency(stream_, &error);
    // The library signals failure with the largest unsigned value. Cast straight to qint64 it
    // would read as -1, so a failure is reported as no delay.
    return us == pa_usec_t(-1) ? 0 : qint64(us);
  }
  void flush() override {
    int error = 0;
    pa_simple_flush(stream_, &error);
  }

private:
  pa_simple *stream_;
};

} // namespace

Result<std::unique_ptr<SoundOutput>> openPulseOutput(SoundFormat format, const QString &name) {
  // The sample layout has to be filled in before the buffer sizes, which are worked out from it.
  pa_sample_spec spec{};
  spec.format = PA_SAMPLE_S16LE;
  spec.rate = uint32_t(format.sampleRate);
  spec.channels = uint8_t(format.channels);
  pa_buffer_attr buffer{};
  buffer.maxlength = uint32_t(-1);
  // At 48000 Hz with two channels of 16 bits, a second is 192000 bytes, so 80 ms come to 15360.
  // The fields set to -1 leave the choice to the server.
  buffer.tlength = uint32_t(pa_usec_to_bytes(kQueuedUs, &spec));
  buffer.prebuf = uint32_t(-1);
  buffer.minreq = uint32_t(-1);
  buffer.fragsize = uint32_t(-1);
  int error = 0;
  const QByteArray stream = name.toUtf8();
  pa_simple *s = pa_simple_new(nullptr, "Korvel", PA_STREAM_PLAYBACK, nullptr, stream.constData(),
                               &spec, nullptr, &buffer, &error);
  if (!s)
    return MediaError{MediaErrorCode::NoSoundOutput,
                      QStringLiteral("No sound server could be reached: %1")
                          .arg(QString::fromUtf8(pa_strerror(error)))};
  return std::unique_ptr<SoundOutput>(std::make_unique<PulseOutput>(s));
}

} // namespace platform::media::ff
