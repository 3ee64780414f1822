#include "platform/Dispatch.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

namespace platform {

bool isMainThread() {
  auto *app = QCoreApplication::instance();
  return !app || QThread::currentThread() == app->thread();
}

void dispatchMain(std::function<void()> fn) {
  if (isMainThread()) {
    fn();
    return;
  }
  dispatchMainAsync(std::move(fn));
}

void dispatchMainAsync(std::function<void()> fn) {
  auto *app = QCoreApplication::instance();
  if (!app) {
    fn();
    return;
  }
  QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

void dispatchMainAfter(int delayMs, const QObject *context, std::function<void()> fn) {
  auto *app = QCoreApplication::instance();
  if (!app)
    return;
  QPointer<const QObject> guard(context);
  const bool hadContext = context != nullptr;
  dispatchMain([delayMs, guard, hadContext, fn = std::move(fn)]() mutable {
    QTimer::singleShot(delayMs, QCoreApplication::instance(),
                       [guard, hadContext, fn = std::move(fn)] {
                         if (hadContext && guard.isNull())
                           return;
                         fn();
                       });
  });
}

SerialQueue::SerialQueue() {
  pool_.setMaxThreadCount(1);
}

SerialQueue::~SerialQueue() {
  pool_.waitForDone();
}

void SerialQueue::async(std::function<void()> work) {
  pool_.start(std::move(work));
}

void SerialQueue::waitForDone() {
  pool_.waitForDone();
}

void dispatchGlobal(std::function<void()> work) {
  QThreadPool::globalInstance()->start(std::move(work));
}

} // namespace platform
