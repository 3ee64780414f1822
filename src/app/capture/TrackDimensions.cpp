#include "app/capture/TrackDimensions.h"

#include "platform/media/MediaEngine.h"

QSize videoTrackDimensions(const QString &path) {
  const platform::media::Result<platform::media::MovieInfo> info =
      platform::media::MediaEngine::probe(path);
  if (!info || !info->hasVideo)
    return {0, 0};
  return info->naturalSize;
}
