#pragma once

#include "output/video/VideoGraphicsModel.h"
#include "output/video/VideoPlayer.h"

#include <QString>

#include <optional>

namespace output::video {

// The plain rules of the video mode, apart from any window.

// Visible when begin <= t <= end, compared in single precision; a time that
// is not a number is never visible.
bool isShowGraphics_withTime(const VideoGraphicsModel &model, float t);

// The range a new annotation gets when drawn at `now`: from the whole
// second of now for ten seconds, cut at the movie's last whole second.
struct WholeSecondRange {
  qint64 begin = 0;
  qint64 end = 0;
};
WholeSecondRange defaultAnnotationRange(MediaTime now, MediaTime duration);

// The movie has been played to its end: the position reached the duration,
// or the player reports its end status. A movie without a known duration
// never ends this way.
bool isEndOfMedia(MediaTime now, MediaTime duration, bool playerReachedEnd);

// The slider's fraction for the current time (the duration converted to the
// current time's timescale, rounding half away from zero); none when the
// duration is zero or the fraction would be negative.
std::optional<double> sliderFraction(MediaTime now, MediaTime duration);

// The visibility pass's time: the duration times the slider's fraction, in
// single precision.
float timeAtFraction(MediaTime duration, float fraction);

// "Annotated frames (%d)" or the two-step hint, and the height it needs.
struct HelperText {
  QString text;
  int pointSize = 13;
  int height = 120;
  bool centred = false;
};
HelperText videoPreviewHelperText(int annotationCount);

// "01:05 - 01:15" for a record from 65 to 75 s.
QString annotationTimeLabel(const VideoGraphicsModel &model);

// "00:03/00:10" for the player's time label.
QString playerTimeLabel(double current, double duration);

} // namespace output::video
