#pragma once

// A movie player on a virtual clock: time moves only when the test calls
// advance(). Its periodic observer runs as the real player's does: at every
// whole second while playing, on play, pause and seek, and at the end.

#include "output/video/VideoPlayer.h"

#include <algorithm>
#include <cmath>

class FakeVideoPlayer : public output::video::VideoPlayer {
public:
  static constexpr qint32 kScale = 600;
  explicit FakeVideoPlayer(double durationSeconds)
      : duration_(qint64(std::llround(durationSeconds * kScale))) {}

  output::video::MediaTime currentTime() const override { return {position_, kScale}; }
  output::video::MediaTime duration() const override { return {duration_, kScale}; }
  double rate() const override { return rate_; }
  bool reachedEnd() const override { return reachedEnd_; }
  void play() override {
    if (rate_ != 0)
      return;
    if (reachedEnd_) {
      position_ = 0;
      reachedEnd_ = false;
    }
    rate_ = 1;
    ++plays;
    Q_EMIT timeObserved();
  }
  void pause() override {
    if (rate_ == 0)
      return;
    rate_ = 0;
    Q_EMIT timeObserved();
  }
  void seek(output::video::MediaTime t) override {
    const double s = t.timescale ? double(t.value) / t.timescale : 0;
    position_ = std::clamp<qint64>(qint64(std::llround(s * kScale)), 0, duration_);
    reachedEnd_ = false;
    ++seeks;
    Q_EMIT timeObserved();
  }

  // Moves the clock while playing: observer runs at each whole second
  // passed, and the end stops the player at the duration.
  void advance(double seconds) {
    qint64 target = position_ + qint64(std::llround(seconds * kScale));
    while (rate_ != 0 && position_ < target) {
      const qint64 nextSecond = (position_ / kScale + 1) * kScale;
      const qint64 step = std::min({nextSecond, target, duration_});
      position_ = step;
      if (position_ >= duration_) {
        rate_ = 0;
        reachedEnd_ = true;
        Q_EMIT timeObserved();
        return;
      }
      if (position_ == nextSecond)
        Q_EMIT timeObserved();
    }
  }
  // Places the clock without a jump notice (as if played there).
  void setPosition(double seconds) { position_ = qint64(std::llround(seconds * kScale)); }

  int plays = 0;
  int seeks = 0;

private:
  qint64 duration_;
  qint64 position_ = 0;
  double rate_ = 0;
  bool reachedEnd_ = false;
};
