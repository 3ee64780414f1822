#pragma once

#include "platform/media/ffmpeg/FfmpegCommon.h"

namespace platform::media::ff {

// The slideshow movie of ImageMovieSpec: H.264 in MP4 or QuickTime.
std::optional<MediaError> encodeImageMovie(const ImageMovieSpec &spec, JobControl &control);

// The animated GIF of GifSpec (giflib, libimagequant).
std::optional<MediaError> encodeGif(const GifSpec &spec, JobControl &control);

} // namespace platform::media::ff
