#pragma once

#include <QImage>
#include <QObject>
#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace output::video {

// Exact frames of one movie grabbed on a thread of their own, so drawing an
// annotation never waits for a long-GOP decode: request() queues a whole
// second (once), frameReady() brings the upright frame back on the main
// thread (a null image when it cannot be read).
class AsyncFrameGrabber : public QObject {
  Q_OBJECT
public:
  explicit AsyncFrameGrabber(QString path, QObject *parent = nullptr);
  ~AsyncFrameGrabber() override; // waits for the grab in progress

  void request(qint64 second);

Q_SIGNALS:
  void frameReady(qint64 second, const QImage &frame);

private:
  void run();

  QString path_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<qint64> queue_;
  bool stop_ = false;
  std::thread thread_;
};

} // namespace output::video
