#pragma once

#include "output/video/MovieSound.h"
#include "output/video/VideoPlayer.h"
#include "platform/media/MediaTypes.h"

#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include <memory>

namespace output::video {

class FrameDecodeWorker;

// The movie player of the video mode, on the media engine: a clock on the
// main thread and a decoder on a thread of its own that hands over the
// frame for the clock's time (at most 30 frames a second; a late frame is
// skipped, never queued). The movie's sound (MovieSound) plays, pauses and
// jumps with the picture; while it is heard, the clock follows it, so
// picture and sound stay within kSoundSyncToleranceMs plus one frame of
// each other. Without sound (no track, no sound server) the clock runs on
// its own.
//
// Times are in milliseconds (timescale 1000). The periodic observer runs at
// every whole second of movie time while playing, on play, pause and seek,
// and when the movie reaches its end; at the end the clock stops at the
// duration and reachedEnd() is true until the next seek.
class MediaEnginePlayer : public VideoPlayer {
  Q_OBJECT
public:
  explicit MediaEnginePlayer(QObject *parent = nullptr,
                             MovieSound::OutputOpener soundOutput = MovieSound::serverOutput());
  ~MediaEnginePlayer() override;

  // Opens a movie; false with the reason when it cannot be read. The first
  // frame follows through frameChanged.
  bool open(const QString &path, QString *error = nullptr);
  const platform::media::MovieInfo &info() const { return info_; }
  // The movie's sound; null for a movie without any.
  const MovieSound *sound() const { return sound_.get(); }

  MediaTime currentTime() const override;
  MediaTime duration() const override;
  double rate() const override { return playing_ ? 1.0 : 0.0; }
  bool reachedEnd() const override { return reachedEnd_; }
  void play() override;
  void pause() override;
  void seek(MediaTime time) override;

private:
  qint64 positionMs() const;
  void onFrameTimer();
  void requestFrame(qint64 ms);
  void followSound() const;

  platform::media::MovieInfo info_;
  qint64 durationMs_ = 0;
  // The clock follows the sound whenever it is read, hence mutable.
  mutable qint64 baseMs_ = 0; // position when the clock last started or stopped
  mutable QElapsedTimer clock_;
  // After play or a jump the picture holds until its sound is heard (at
  // most kSoundStartWaitMs), so the two start together.
  mutable bool waitingForSound_ = false;
  bool playing_ = false;
  bool reachedEnd_ = false;
  qint64 lastObservedSecond_ = -1;
  QTimer frameTimer_;
  std::shared_ptr<FrameDecodeWorker> worker_;
  MovieSound::OutputOpener soundOutput_;
  std::unique_ptr<MovieSound> sound_;
};

} // namespace output::video
