/*
 * Works out annotation ranges, slider positions and label texts from the values passed in, without
 * touching a window. Media times are a value over a timescale, so 900 at 600 is 1.5 seconds.
 * sliderFraction() turns a position into a slider fraction, and timeAtFraction() goes the other
 * way, from a fraction to seconds.
 */
#include "output/video/VideoAnnotationRules.h"

#include "appcore/AppDelegate.h"
#include "platform/media/MediaTypes.h"

#include <algorithm>
#include <cmath>

namespace output::video {

MediaTime MediaTime::fromSeconds(double seconds, qint32 timescale) {
  // Infinite or NaN seconds and a timescale of 0 or less become time zero, with a timescale that
  // can still be divided by.
  if (!std::isfinite(seconds) || timescale <= 0)
    return {0, timescale > 0 ? timescale : 1};
  return {qint64(std::llround(seconds * timescale)), timescale};
}

bool isShowGraphics_withTime(const VideoGraphicsModel &model, float t) {
  // Single precision, as the slider gives the time.
  return platform::media::isShownAt(float(model.beginTime), float(model.endTime), t);
}

WholeSecondRange defaultAnnotationRange(MediaTime now, MediaTime duration) {
  WholeSecondRange r;
  r.begin = now.wholeSeconds();
  // From second 12 of a movie of 18 whole seconds the range is 12 to 18, not 12 to 22.
  r.end = std::min(r.begin + 10, duration.wholeSeconds());
  return r;
}

bool isEndOfMedia(MediaTime now, MediaTime duration, bool playerReachedEnd) {
  if (playerReachedEnd)
    return true;
  // Without this test a duration of 0 would count as reached at the very start.
  if (duration.timescale == 0 || duration.value <= 0)
    return false;
  return now.seconds() >= duration.seconds();
}

std::optional<double> sliderFraction(MediaTime now, MediaTime duration) {
  if (now.timescale == 0 || duration.timescale == 0)
    return std::nullopt;
  // The duration in the current time's timescale, half away from zero.
  const double scaled = double(duration.value) * now.timescale / duration.timescale;
  const qint64 d = qint64(std::llround(scaled));
  // A very short duration can round to 0: 1 at timescale 600 is about 0.0017 at timescale 1.
  if (d == 0)
    return std::nullopt;
  // Position 300 at 600 in a movie of 10 at 1 gives d = 6000 and a fraction of 0.05. The result is
  // not capped at 1.
  const double fraction = double(now.value) / double(d);
  if (!(fraction >= 0))
    return std::nullopt;
  return fraction;
}

float timeAtFraction(MediaTime duration, float fraction) {
  if (duration.timescale == 0)
    return 0;
  return float(double(duration.value) * double(fraction) / double(duration.timescale));
}

HelperText videoPreviewHelperText(int count) {
  HelperText h;
  if (count > 0) {
    h.text = QStringLiteral("Annotated frames (%1)").arg(count);
    h.pointSize = 15;
    h.height = 40;
    h.centred = true;
  } else {
    // The lines wrap at the panel's width, never inside a phrase.
    h.text = QStringLiteral(
        "\n1. Select object from above toolbar.\n\n2. Start drawing objects on your video");
  }
  return h;
}

QString annotationTimeLabel(const VideoGraphicsModel &model) {
  return QStringLiteral("%1 - %2").arg(AppDelegate::getTimeFormattedString(double(model.beginTime)),
                                       AppDelegate::getTimeFormattedString(double(model.endTime)));
}

QString playerTimeLabel(double current, double duration) {
  return QStringLiteral("%1/%2").arg(AppDelegate::getTimeFormattedString(current),
                                     AppDelegate::getTimeFormattedString(duration));
}

} // namespace output::video
