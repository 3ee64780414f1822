/*
 * Probing and frame reading for the plugin; each call opens the movie itself.
 */
#pragma once

#include "platform/media/ffmpeg/FfmpegCommon.h"

namespace platform::media::ff {

Result<MovieInfo> probeMovie(const QString &path);
Result<std::unique_ptr<FrameReader>> openFrameReader(const QString &path);

} // namespace platform::media::ff
