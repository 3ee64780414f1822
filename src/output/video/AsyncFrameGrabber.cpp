/*
 * Runs a worker thread that takes seconds from a queue in order and emits their frames through the
 * main thread's event loop. mutex_ guards queue_ and stop_.
 */
#include "output/video/AsyncFrameGrabber.h"

#include "output/video/MovieFrameSource.h"

#include <QMetaObject>

#include <algorithm>

namespace output::video {

AsyncFrameGrabber::AsyncFrameGrabber(QString path, QObject *parent)
    : QObject(parent), path_(std::move(path)) {
  // Started last, when the members run() uses exist.
  thread_ = std::thread([this] { run(); });
}

AsyncFrameGrabber::~AsyncFrameGrabber() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void AsyncFrameGrabber::request(qint64 second) {
  {
    std::lock_guard lock(mutex_);
    // Only waiting seconds are compared; one already being decoded can be queued again.
    if (std::find(queue_.begin(), queue_.end(), second) != queue_.end())
      return;
    queue_.push_back(second);
  }
  wake_.notify_all();
}

void AsyncFrameGrabber::run() {
  MovieFrameSource source(path_); // opened on this thread, used only here
  for (;;) {
    qint64 second = 0;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      // Stopping wins over waiting requests, which are dropped.
      if (stop_)
        return;
      second = queue_.front();
      queue_.pop_front();
    }
    // Decoded without the lock, so request() does not wait for it.
    const QImage frame = source.frameAt(double(second));
    // Queued to the main thread; dropped if this object is gone by then.
    QMetaObject::invokeMethod(
        this, [this, second, frame] { Q_EMIT frameReady(second, frame); }, Qt::QueuedConnection);
  }
}

} // namespace output::video
