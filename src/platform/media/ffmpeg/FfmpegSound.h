#pragma once

#include "platform/media/ffmpeg/FfmpegCommon.h"

namespace platform::media::ff {

// The first audio track of a movie, decoded and resampled to `format`.
Result<std::unique_ptr<SoundReader>> openSoundReader(const QString &path, SoundFormat format);

// A playback stream on the PulseAudio (or PipeWire) sound server.
Result<std::unique_ptr<SoundOutput>> openPulseOutput(SoundFormat format, const QString &name);

} // namespace platform::media::ff
