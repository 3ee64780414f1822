// The engine module's entry: sessions over libavdevice and the list of
// microphones from the sound server.
#include "recording/RecorderEngine.h"
#include "recording/engine/AudioSources.h"
#include "recording/engine/FfmpegCommon.h"
#include "recording/engine/FfmpegSession.h"

namespace recording::ffmpeg {
namespace {

// Lists the inputs of one libavdevice format that can deliver sound; an unknown format or a failed
// query gives an empty list. defaultIndex, if given, receives the default's position in the
// returned list, or -1 when there is no default or it was filtered out.
QList<AudioInputInfo> listSources(const char *formatName, int *defaultIndex = nullptr) {
  QList<AudioInputInfo> list;
  if (defaultIndex)
    *defaultIndex = -1;
  const AVInputFormat *format = av_find_input_format(formatName);
  if (!format)
    return list;
  AVDeviceInfoList *devices = nullptr;
  if (avdevice_list_input_sources(format, nullptr, nullptr, &devices) < 0 || !devices)
    return list;
  for (int i = 0; i < devices->nb_devices; ++i) {
    const AVDeviceInfo *d = devices->devices[i];
    // A device that names no media types counts as a sound input; one that names some must include
    // audio.
    bool hasAudio = d->nb_media_types == 0;
    for (int t = 0; t < d->nb_media_types; ++t)
      hasAudio = hasAudio || d->media_types[t] == AVMEDIA_TYPE_AUDIO;
    if (!hasAudio || !d->device_name)
      continue;
    if (qstrcmp(formatName, "alsa") == 0 && !isAlsaMicrophone(QString::fromUtf8(d->device_name)))
      continue;
    // default_device counts the unfiltered devices, so it is translated before the append: if
    // device 0 was skipped and device 1 is the default, the result is 0.
    if (defaultIndex && i == devices->default_device)
      *defaultIndex = int(list.size());
    AudioInputInfo info;
    info.id = QString::fromUtf8(d->device_name);
    info.name = d->device_description ? QString::fromUtf8(d->device_description) : info.id;
    info.input = MediaInput{QString::fromLatin1(formatName), info.id, {}};
    list << info;
  }
  avdevice_free_list_devices(&devices);
  return list;
}

class FfmpegEngine : public CaptureEngine {
public:
  FfmpegEngine() {
    av_log_set_level(AV_LOG_ERROR);
    avdevice_register_all();
  }
  std::unique_ptr<CaptureSession> createSession() override {
    return std::make_unique<FfmpegSession>();
  }
  QList<AudioInputInfo> audioInputs() override {
    QList<AudioInputInfo> list = listSources("pulse");
    if (list.isEmpty())
      list = listSources("alsa");
    return list;
  }
  AudioInputInfo defaultAudioInput() override {
    int index = -1;
    QList<AudioInputInfo> list = listSources("pulse", &index);
    if (list.isEmpty())
      list = listSources("alsa", &index);
    if (list.isEmpty())
      return {};
    // Without a marked default the first microphone is taken; the list cannot be empty here.
    return list.value(index >= 0 ? index : 0);
  }
};

} // namespace
} // namespace recording::ffmpeg

extern "C" __attribute__((visibility("default"))) recording::CaptureEngine *
korvel_recorder_engine() {
  // Built on the first call and kept until the process ends, so the caller must not delete the
  // pointer.
  static recording::ffmpeg::FfmpegEngine engine;
  return &engine;
}
