#pragma once

#include <QSize>
#include <QString>

// The natural size of the first video track of a movie file (display size,
// with the sample aspect ratio applied), each side truncated toward zero;
// (0, 0) when the file has no video track or cannot be read.
QSize videoTrackDimensions(const QString &path);
