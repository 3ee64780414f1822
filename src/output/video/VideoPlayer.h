#pragma once

#include <QImage>
#include <QObject>

namespace output::video {

// A movie time as the player reports it: value / timescale seconds.
struct MediaTime {
  qint64 value = 0;
  qint32 timescale = 1;

  double seconds() const { return timescale != 0 ? double(value) / double(timescale) : 0.0; }
  // Whole seconds by integer division (toward zero); 0 when no timescale is
  // known, so a movie of unknown length never divides by zero.
  qint64 wholeSeconds() const { return timescale != 0 ? value / timescale : 0; }
  static MediaTime fromSeconds(double seconds, qint32 timescale = 1000);
  friend bool operator==(const MediaTime &, const MediaTime &) = default;
};

// What the video mode needs of a movie player: a position and a duration,
// a rate (0 while paused), play, pause and seek, and the periodic observer
// (timeObserved) that runs every whole second while playing and whenever
// the time jumps or playback starts or stops, including when the movie
// reaches its end. Frames, when the player shows them itself, come through
// frameChanged.
class VideoPlayer : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;
  ~VideoPlayer() override = default;

  virtual MediaTime currentTime() const = 0;
  virtual MediaTime duration() const = 0;
  virtual double rate() const = 0;
  // True once playback has reached the end of the movie (the end status),
  // until the next seek.
  virtual bool reachedEnd() const = 0;
  virtual void play() = 0;
  virtual void pause() = 0;
  virtual void seek(MediaTime time) = 0;

Q_SIGNALS:
  void timeObserved();
  void frameChanged(const QImage &frame);
};

} // namespace output::video
