/*
 * Carries a capture session's callbacks from the engine's threads to the thread this object lives
 * on, where they come out as signals. Callbacks post queued calls to this object, and Qt drops
 * those still waiting when it is destroyed. Frames also pass a shared flag that lets one wait at a
 * time.
 */
#include "recording/LiveSession.h"

#include <QMetaObject>

namespace recording {

std::unique_ptr<LiveSession> LiveSession::create(QString *error, QObject *parent) {
  CaptureEngine *e = engine(error);
  if (!e)
    return nullptr;
  return std::make_unique<LiveSession>(e->createSession(), parent);
}

LiveSession::LiveSession(std::unique_ptr<CaptureSession> session, QObject *parent)
    : QObject(parent), session_(std::move(session)) {
  installCallbacks();
}

LiveSession::~LiveSession() {
  // First the session: its threads end here, so no callback outlives us.
  session_.reset();
}

void LiveSession::setWantsFrames(bool wants) {
  if (wants == wantsFrames_)
    return;
  wantsFrames_ = wants;
  // The engine converts frames only while videoFrame is set, so a change replaces the whole set.
  installCallbacks();
}

QImage LiveSession::lastFrame() const {
  return lastFrame_;
}

void LiveSession::installCallbacks() {
  CaptureSession::Callbacks cb;
  if (wantsFrames_) {
    auto pending = framePending_;
    cb.videoFrame = [this, pending](const QImage &frame) {
      // exchange returns the old value: the first frame finds false and is posted, later ones find
      // true and are skipped until the posted call stores false.
      if (pending->exchange(true))
        return; // the main thread has not taken the last one yet
      QMetaObject::invokeMethod(
          this,
          [this, pending, frame] {
            pending->store(false);
            lastFrame_ = frame;
            emit frameArrived(frame);
          },
          Qt::QueuedConnection);
    };
  }
  cb.finished = [this](const QString &path, const QString &error) {
    QMetaObject::invokeMethod(
        this, [this, path, error] { emit finished(path, error); }, Qt::QueuedConnection);
  };
  cb.runtimeError = [this](const QString &error) {
    QMetaObject::invokeMethod(
        this, [this, error] { emit runtimeError(error); }, Qt::QueuedConnection);
  };
  session_->setCallbacks(std::move(cb));
}

} // namespace recording
