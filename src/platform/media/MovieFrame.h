#pragma once

#include <QImage>
#include <QString>

namespace platform::media {

// One frame of a movie file as an upright RGB image: the frame on screen at
// `seconds` (0: the first frame). A null image and a reason in *error when
// the file has no decodable video. Opens a decoder per call; use
// MediaEngine::openFrames for several frames of one movie.
QImage movieFrameAt(const QString &path, double seconds = 0, QString *error = nullptr);

// The movie's duration in seconds (0 when unknown or unreadable).
double movieDuration(const QString &path);

} // namespace platform::media
