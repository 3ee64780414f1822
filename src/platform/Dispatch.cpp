/*
 * Moves work between the main thread and background threads. The main-thread helpers post to the
 * application object's event loop, so queued work runs only while that loop does. SerialQueue gets
 * its ordering from a pool of its own, while dispatchGlobal shares Qt's global pool.
 */
#include "platform/Dispatch.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSemaphore>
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
    // Without an application there is no loop to post to, so fn runs at once on the calling
    // thread.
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
  // A null guard alone cannot tell a context that was destroyed from one never given; only the
  // first cancels fn.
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
  // One thread means no two items overlap.
  pool_.setMaxThreadCount(1);
}

SerialQueue::~SerialQueue() {
  // Destruction blocks until queued items have run.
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

int keepGlobalThreadsReady() {
  QThreadPool *pool = QThreadPool::globalInstance();
  pool->setExpiryTimeout(-1);
  // Tasks that each hold a thread until all have started: as many threads
  // as there are tasks. One that finds no free thread is not queued.
  auto started = std::make_shared<QSemaphore>();
  // Shared ownership keeps the semaphores alive for tasks that outlast the timed waits below.
  auto release = std::make_shared<QSemaphore>();
  auto ended = std::make_shared<QSemaphore>();
  int running = 0;
  for (int i = 0; i < pool->maxThreadCount(); ++i)
    running += pool->tryStart([started, release, ended] {
      started->release();
      release->tryAcquire(1, 2000);
      ended->release();
    });
  started->tryAcquire(running, 2000);
  release->release(running);
  ended->tryAcquire(running, 2000); // the threads are free again
  return running;
}

} // namespace platform
