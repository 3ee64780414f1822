#pragma once

#include "recording/RecorderEngine.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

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

// The movie holds every frame the recorder says it wrote, and the
// recorder's last frame lies within `ranSeconds`, the time the recording ran
// (a frame of rounding either side), so no paused time is in it. A loaded
// machine may let a recorder capture fewer frames; nothing here depends on
// how many.
inline void expectMovieIsWhatWasWritten(const MovieProbe &p, const recording::RecordingStats &s,
                                        double ranSeconds, double fps = 30) {
  EXPECT_EQ(p.framesDecoded, s.framesWritten) << "frames in the movie and written";
  EXPECT_LE(s.videoSeconds, ranSeconds + 2 / fps) << "the last frame written";
}
