#pragma once

#include "recording/RecorderEngine.h"

#include <QImage>
#include <QObject>

#include <atomic>
#include <memory>

namespace recording {

// A capture session as a main-thread object: its engine callbacks arrive
// as signals on the main thread. The newest frame wins: frames the main
// thread has not taken yet are replaced, never queued up.
class LiveSession : public QObject {
  Q_OBJECT
public:
  // Null when the engine is not available (*error says why).
  static std::unique_ptr<LiveSession> create(QString *error, QObject *parent = nullptr);
  explicit LiveSession(std::unique_ptr<CaptureSession> session, QObject *parent = nullptr);
  ~LiveSession() override;

  CaptureSession &session() { return *session_; }
  const CaptureSession &session() const { return *session_; }
  // Whether frames are converted for display at all (off for the screen).
  void setWantsFrames(bool wants);
  QImage lastFrame() const;

signals:
  void frameArrived(const QImage &frame);
  void finished(const QString &path, const QString &error);
  void runtimeError(const QString &error);

private:
  void installCallbacks();
  std::unique_ptr<CaptureSession> session_;
  bool wantsFrames_ = false;
  std::shared_ptr<std::atomic<bool>> framePending_ = std::make_shared<std::atomic<bool>>(false);
  QImage lastFrame_;
};

} // namespace recording
