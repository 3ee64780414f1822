/*
 * Each function opens the movie through MediaEngine for one answer and keeps nothing open
 * afterwards; a failure becomes 0 or a null image, with the reason stored in *error if given,
 * which success leaves untouched.
 */
#include "platform/media/MovieFrame.h"

#include "platform/media/MediaEngine.h"

namespace platform::media {

double movieDuration(const QString &path) {
  const Result<MovieInfo> info = MediaEngine::probe(path);
  return info ? info->duration : 0;
}

QImage movieFrameAt(const QString &path, double seconds, QString *error) {
  Result<std::unique_ptr<FrameReader>> reader = MediaEngine::openFrames(path);
  if (!reader) {
    if (error)
      *error = reader.error().message;
    return {};
  }
  const Result<QImage> frame = reader.value()->frameAt(seconds);
  if (!frame) {
    if (error)
      *error = frame.error().message;
    return {};
  }
  return frame.value();
}

} // namespace platform::media
