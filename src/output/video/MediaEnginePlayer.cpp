/*
 * Keeps the movie position as baseMs_ plus, while running, the time elapsed on clock_. A timer
 * reads that position, asks the worker thread for its frame and watches for whole seconds and the
 * end. Reading the position is not passive: positionMs() first lets followSound() shift the base
 * towards the sound. Play, pause, seek and the end each store a new base, so the clock can restart
 * from zero.
 */
#include "output/video/MediaEnginePlayer.h"

#include "platform/media/MediaEngine.h"

#include <QPointer>
#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace output::video {

using platform::media::MediaEngine;

// Decodes on its own thread the frame for the latest requested time; a
// request that arrives while it is busy replaces the one waiting.
class FrameDecodeWorker {
public:
  using Deliver = std::function<void(const QImage &)>;

  FrameDecodeWorker(QString path, Deliver deliver)
      : path_(std::move(path)), deliver_(std::move(deliver)) {
    // Started in the body, once the lock, the condition and the pending time have been
    // initialised.
    thread_ = std::thread([this] { run(); });
  }
  ~FrameDecodeWorker() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  void request(qint64 ms) {
    {
      std::lock_guard lock(mutex_);
      // Overwrites a time not yet taken, so a slow decode skips frames and does not fall further
      // behind.
      pending_ = ms;
    }
    wake_.notify_all();
  }

private:
  void run() {
    auto reader = MediaEngine::openFrames(path_);
    for (;;) {
      qint64 ms = -1;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stop_ || pending_ >= 0; });
        if (stop_)
          return;
        ms = pending_;
        // -1 marks an empty slot. It is cleared under the lock, so a request arriving during the
        // decode is kept for the next round.
        pending_ = -1;
      }
      if (!reader.ok() || ms == lastMs_)
        continue;
      auto frame = reader.value()->frameAt(double(ms) / 1000.0);
      // Stored even when the decode fails, so the same time is not tried twice in a row.
      lastMs_ = ms;
      if (frame.ok())
        deliver_(frame.value());
    }
  }

  QString path_;
  Deliver deliver_;
  std::mutex mutex_;
  std::condition_variable wake_;
  qint64 pending_ = -1;
  qint64 lastMs_ = -1;
  bool stop_ = false;
  std::thread thread_;
};

MediaEnginePlayer::MediaEnginePlayer(QObject *parent, MovieSound::OutputOpener soundOutput)
    : VideoPlayer(parent), soundOutput_(std::move(soundOutput)) {
  frameTimer_.setTimerType(Qt::PreciseTimer);
  connect(&frameTimer_, &QTimer::timeout, this, &MediaEnginePlayer::onFrameTimer);
}

MediaEnginePlayer::~MediaEnginePlayer() {
  frameTimer_.stop();
  sound_.reset();
  worker_.reset(); // joins the decoder before the player goes
}

bool MediaEnginePlayer::open(const QString &path, QString *error) {
  auto probed = MediaEngine::probe(path);
  if (!probed.ok()) {
    if (error)
      *error = probed.error().message;
    return false;
  }
  if (!probed->hasVideo) {
    if (error)
      *error = QStringLiteral("The movie has no picture.");
    return false;
  }
  info_ = probed.value();
  sound_.reset();
  if (info_.hasAudio)
    sound_ = std::make_unique<MovieSound>(path, soundOutput_);
  // Adding 0.5 rounds to the nearest millisecond: 12.3456 s becomes 12346.
  durationMs_ = qint64(info_.duration * 1000.0 + 0.5);
  // A 60 fps movie is limited to 30 and ticks every 33 ms, while one at 24 fps ticks every 41 ms.
  // The lower limit of 1 also prevents a division by zero when the rate is 0.
  const double fps = std::clamp(info_.frameRate.toDouble(), 1.0, 30.0);
  frameTimer_.setInterval(int(1000.0 / fps));
  QPointer<MediaEnginePlayer> self(this);
  worker_ = std::make_shared<FrameDecodeWorker>(path, [self](const QImage &frame) {
    QMetaObject::invokeMethod(
        self.data(),
        [self, frame] {
          if (self)
            Q_EMIT self->frameChanged(frame);
        },
        Qt::QueuedConnection);
  });
  baseMs_ = 0;
  requestFrame(0);
  return true;
}

qint64 MediaEnginePlayer::positionMs() const {
  // Comes first because it may change baseMs_, clock_ and waitingForSound_, which the lines below
  // read.
  followSound();
  qint64 ms = baseMs_;
  // While the picture waits for its sound, clock_ measures only the wait, so it is not added to
  // the position.
  if (playing_ && !waitingForSound_)
    ms += clock_.elapsed();
  return std::min(ms, durationMs_);
}

MediaTime MediaEnginePlayer::currentTime() const {
  return {positionMs(), 1000};
}

MediaTime MediaEnginePlayer::duration() const {
  return {durationMs_, 1000};
}

void MediaEnginePlayer::play() {
  if (playing_)
    return;
  if (reachedEnd_ || baseMs_ >= durationMs_) {
    baseMs_ = 0; // play again from the start
    reachedEnd_ = false;
  }
  playing_ = true;
  clock_.start();
  // The starting second is announced below, so the timer has to report only the next one.
  lastObservedSecond_ = baseMs_ / 1000;
  frameTimer_.start();
  if (sound_) {
    sound_->play(baseMs_);
    // A sound that has already failed is not waited for; the picture starts at once.
    waitingForSound_ = !sound_->failed();
  }
  Q_EMIT timeObserved();
}

void MediaEnginePlayer::pause() {
  if (!playing_)
    return;
  // Read while playing_ is still true, otherwise the time since the clock's last start would be
  // lost.
  baseMs_ = positionMs();
  playing_ = false;
  waitingForSound_ = false;
  frameTimer_.stop();
  if (sound_)
    sound_->stop();
  Q_EMIT timeObserved();
}

void MediaEnginePlayer::seek(MediaTime time) {
  // A value of 90 at timescale 60 gives 1500 ms. A timescale of 0 counts as the start, and times
  // outside the movie go to its nearest end.
  const qint64 ms = std::clamp<qint64>(
      time.timescale != 0 ? qint64(double(time.value) * 1000.0 / time.timescale) : 0, 0,
      durationMs_);
  baseMs_ = ms;
  reachedEnd_ = false;
  if (playing_) {
    // Restarted because the new base already holds the whole position; the old elapsed time would
    // be added on top.
    clock_.start();
    if (sound_) {
      sound_->play(ms);
      waitingForSound_ = !sound_->failed();
    }
  }
  lastObservedSecond_ = ms / 1000;
  requestFrame(ms);
  Q_EMIT timeObserved();
}

void MediaEnginePlayer::onFrameTimer() {
  const qint64 ms = positionMs();
  // Requested before the end check, so the picture at the duration is asked for too.
  requestFrame(ms);
  if (durationMs_ > 0 && ms >= durationMs_) {
    baseMs_ = durationMs_;
    playing_ = false;
    waitingForSound_ = false;
    reachedEnd_ = true;
    frameTimer_.stop();
    if (sound_)
      sound_->stop();
    Q_EMIT timeObserved();
    return;
  }
  // Ticks do not fall exactly on whole seconds, so the second numbers are compared: going from
  // 2990 to 3023 ms reports second 3 once.
  if (ms / 1000 != lastObservedSecond_) {
    lastObservedSecond_ = ms / 1000;
    Q_EMIT timeObserved();
  }
}

void MediaEnginePlayer::followSound() const {
  if (!playing_ || !sound_)
    return;
  const std::optional<qint64> heard = sound_->heardMs();
  if (waitingForSound_) {
    // The sound of the held picture's time is heard (or will not be).
    if ((heard && *heard >= baseMs_) || sound_->failed() || clock_.elapsed() >= kSoundStartWaitMs) {
      waitingForSound_ = false;
      // Starts from the time actually heard. When the wait ran out with nothing heard, the base
      // stays where the picture was held.
      if (heard)
        baseMs_ = std::clamp<qint64>(*heard, 0, durationMs_);
      clock_.start();
    }
    return;
  }
  // An empty result leaves the clock running untouched; otherwise the base jumps to the corrected
  // time and the elapsed time starts again from zero.
  if (auto to = pictureClockCorrection(baseMs_ + clock_.elapsed(), heard)) {
    baseMs_ = std::clamp<qint64>(*to, 0, durationMs_);
    clock_.start();
  }
}

void MediaEnginePlayer::requestFrame(qint64 ms) {
  if (worker_)
    worker_->request(ms);
}

} // namespace output::video
