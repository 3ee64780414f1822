/*
 * Plays a movie by decoding on a serial queue and painting on the main thread. play opens the file
 * there, then a timer drives tick, which asks for the frame at the clock's current time. The
 * queue's jobs alone touch the reader, while the other state stays on the main thread. A
 * generation number lets results from an earlier play be dropped.
 */
#include "output/maker/MoviePreviewPlayer.h"

#include "platform/Dispatch.h"
#include "platform/media/MediaEngine.h"

#include <QPointer>

using namespace platform::media;

MoviePreviewPlayer::MoviePreviewPlayer(QWidget *parent)
    : QLabel(parent), queue_(std::make_shared<platform::SerialQueue>()),
      reader_(std::make_shared<std::unique_ptr<FrameReader>>()) {
  setAlignment(Qt::AlignCenter);
  // Lets a layout shrink the label below the size of the frame it shows.
  setMinimumSize(1, 1);
  setStyleSheet(QStringLiteral("background: black;"));
  timer_.setInterval(100);
  connect(&timer_, &QTimer::timeout, this, &MoviePreviewPlayer::tick);
}

MoviePreviewPlayer::~MoviePreviewPlayer() {
  timer_.stop();
  // The reader is closed on the queue's thread, after any decode in flight.
  auto reader = reader_;
  queue_->async([reader] { reader->reset(); });
  // Waits until the reader is closed, so a slow decode delays destruction.
  queue_->waitForDone();
}

void MoviePreviewPlayer::play(const QString &path) {
  pause();
  const int generation = ++generation_;
  shown_ = 0;
  // Holds back ticks until the file is open.
  inFlight_ = true;
  auto reader = reader_;
  QPointer<MoviePreviewPlayer> self(this);
  queue_->async([self, reader, path, generation] {
    auto opened = MediaEngine::openFrames(path);
    QString error;
    double duration = 0;
    if (opened.ok()) {
      *reader = std::move(opened.value());
      duration = (*reader)->info().duration;
    } else {
      reader->reset();
      error = opened.error().message;
    }
    platform::dispatchMain([self, generation, duration, error] {
      if (!self || self->generation_ != generation)
        return;
      self->inFlight_ = false;
      if (!error.isEmpty()) {
        Q_EMIT self->failed(error);
        return;
      }
      self->duration_ = duration;
      self->clock_.start();
      self->timer_.start();
      self->tick();
    });
  });
}

void MoviePreviewPlayer::pause() {
  timer_.stop();
}

void MoviePreviewPlayer::tick() {
  if (inFlight_ || duration_ <= 0)
    return;
  // The position follows real time, so slow decoding skips frames rather than slowing playback. In
  // a 3 second movie, 3.05 seconds starts again at 0.
  double at = double(clock_.elapsed()) / 1000.0;
  if (at >= duration_) {
    clock_.restart(); // loop
    at = 0;
  }
  inFlight_ = true;
  const int generation = generation_;
  const QSize box = size();
  auto reader = reader_;
  QPointer<MoviePreviewPlayer> self(this);
  queue_->async([self, reader, at, generation, box] {
    QImage frame;
    if (*reader) {
      auto result = (*reader)->frameAt(at);
      // Scaled on the worker, to the label size taken when the tick began.
      if (result.ok())
        frame = result.value().scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    platform::dispatchMain([self, frame, generation] {
      if (!self || self->generation_ != generation)
        return;
      self->inFlight_ = false;
      if (!frame.isNull()) {
        self->setPixmap(QPixmap::fromImage(frame));
        ++self->shown_;
      }
    });
  });
}
