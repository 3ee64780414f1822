#pragma once

#include "platform/media/ffmpeg/FfmpegCommon.h"

namespace platform::media::ff {

// Writes spec.output as MP4 (index at the front); see TranscodeSpec.
std::optional<MediaError> transcode(const TranscodeSpec &spec, JobControl &control);

} // namespace platform::media::ff
