#pragma once

#include <QThreadPool>

#include <functional>
#include <memory>

namespace platform {

bool isMainThread();

// Runs fn on the main thread: at once when already there, otherwise queued
// to the main event loop.
void dispatchMain(std::function<void()> fn);

// Always queued to the main event loop, even from the main thread (a
// "0-second timer" / "perform after delay 0").
void dispatchMainAsync(std::function<void()> fn);

// Runs fn on the main thread after delayMs milliseconds; context guards it.
void dispatchMainAfter(int delayMs, const QObject *context, std::function<void()> fn);

// A serial queue: work runs one item at a time, in order, on a background
// thread; each item may hand a result back to the main thread.
class SerialQueue {
public:
  SerialQueue();
  ~SerialQueue();
  SerialQueue(const SerialQueue &) = delete;
  SerialQueue &operator=(const SerialQueue &) = delete;

  void async(std::function<void()> work);

  template <typename T> void async(std::function<T()> work, std::function<void(T)> onMain) {
    async([work = std::move(work), onMain = std::move(onMain)] {
      auto result = std::make_shared<T>(work());
      dispatchMain([onMain, result] { onMain(std::move(*result)); });
    });
  }

  // Blocks until every queued item has run.
  void waitForDone();

private:
  QThreadPool pool_;
};

// A global concurrent queue for independent background work.
void dispatchGlobal(std::function<void()> work);

// Starts every thread of the global queue now and keeps them from then on.
// Qt's raster painting shares out the rows of a tall fill among those
// threads (a scroll bar as high as a 4K screen is drawn by up to eight of
// them); a thread that has to be started first costs more than the rows it
// fills, and unused ones end after 30 s, so a window painted later would
// start them again. Returns how many were started (some may be busy).
int keepGlobalThreadsReady();

} // namespace platform
