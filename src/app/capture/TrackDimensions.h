#pragma once

#include <QSize>
#include <QString>

// The natural size of the first video track of a movie file (display size,
// with the sample aspect ratio applied), each side truncated toward zero;
// (0, 0) when the file has no video track or cannot be read.
QSize videoTrackDimensions(const QString &path);

// Why the movie file cannot be played (no index, no video track, a first
// frame that does not decode); empty when its first frame decodes.
QString moviePlaybackProblem(const QString &path);
