// The module's entry: the MediaBackend that MediaEngine loads on first use.
#include "platform/media/ffmpeg/FfmpegFrames.h"
#include "platform/media/ffmpeg/FfmpegSound.h"
#include "platform/media/ffmpeg/ImageEncoders.h"
#include "platform/media/ffmpeg/Transcoder.h"

#include <QObject>

extern "C" {
#include <libavutil/log.h>
}

namespace platform::media::ff {

class FfmpegMediaPlugin : public QObject, public MediaBackend {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID KORVEL_MEDIA_BACKEND_IID)
  Q_INTERFACES(platform::media::MediaBackend)

public:
  FfmpegMediaPlugin() {
    // The level holds for FFmpeg in the whole process, not just for this object.
    av_log_set_level(AV_LOG_ERROR); // the codecs' chatter stays out of the console
  }

  Result<MovieInfo> probe(const QString &path) override { return probeMovie(path); }
  Result<std::unique_ptr<FrameReader>> openFrames(const QString &path) override {
    return openFrameReader(path);
  }
  Result<std::unique_ptr<SoundReader>> openSound(const QString &path, SoundFormat format) override {
    return openSoundReader(path, format);
  }
  Result<std::unique_ptr<SoundOutput>> openSoundOutput(SoundFormat format,
                                                       const QString &name) override {
    return openPulseOutput(format, name);
  }
  std::optional<MediaError> transcode(const TranscodeSpec &spec, JobControl &control) override {
    // The ff:: is needed: inside the class the bare name finds this method and not the module's
    // function. The same goes for encodeGif.
    return ff::transcode(spec, control);
  }
  std::optional<MediaError> encodeImages(const ImageMovieSpec &spec, JobControl &control) override {
    return encodeImageMovie(spec, control);
  }
  std::optional<MediaError> encodeGif(const GifSpec &spec, JobControl &control) override {
    return ff::encodeGif(spec, control);
  }
};

} // namespace platform::media::ff

#include "FfmpegMediaPlugin.moc"
