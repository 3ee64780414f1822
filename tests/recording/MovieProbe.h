#pragma once

#include <QImage>
#include <QString>

// What a test needs to know of a written movie, read back with FFmpeg.
struct MovieProbe {
  bool ok = false;
  bool hasVideo = false, hasAudio = false;
  int width = 0, height = 0;
  double duration = 0;      // the container's, seconds
  double videoDuration = 0; // frames decoded x frame interval
  int framesDecoded = 0;
  double audioSeconds = 0; // samples decoded / rate
  double audioRms = 0;     // of the decoded sound, full scale 1
  QString videoCodec, audioCodec;
};

MovieProbe probeMovie(const QString &path);
// The decoded frame nearest to `seconds` (RGB32); null on failure.
QImage movieFrameAt(const QString &path, double seconds);
