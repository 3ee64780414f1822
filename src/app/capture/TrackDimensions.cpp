/*
 * Answers two questions about a movie file by asking the media library afresh on each call;
 * nothing is kept in between.
 */
#include "app/capture/TrackDimensions.h"

#include "platform/media/MediaEngine.h"
#include "platform/media/MovieFrame.h"

QSize videoTrackDimensions(const QString &path) {
  const platform::media::Result<platform::media::MovieInfo> info =
      platform::media::MediaEngine::probe(path);
  if (!info || !info->hasVideo)
    return {0, 0};
  return info->naturalSize;
}

QString moviePlaybackProblem(const QString &path) {
  QString why;
  if (!platform::media::movieFrameAt(path, 0, &why).isNull())
    return {};
  // An empty result means "playable", so a failure without a reason must still return some text.
  return why.isEmpty() ? QStringLiteral("No picture of it could be decoded.") : why;
}
