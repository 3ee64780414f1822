/*
 * Runs perform() on a worker thread and turns its hooks into signals on the thread of the object.
 * start() builds hooks that put closures in the object's event queue, and each closure emits only
 * while deliver holds. Worker and closures share State through a shared_ptr: the mutex guards the
 * coalesced values, while deliver is left to the owner's thread. A transfer runs once.
 */
#include "platform/http/HttpTransfer.h"

#include <QMetaObject>

#include <atomic>
#include <mutex>
#include <thread>

namespace platform::http {

struct HttpTransfer::State {
  CancelToken cancel;
  std::atomic_bool running{false};
  std::thread worker;
  // Main thread only: false once the transfer is gone or cancelled.
  bool deliver = true;

  // Coalesced reports: what the worker has and whether a report waits.
  std::mutex mutex;
  QByteArray pendingData;
  bool dataQueued = false;
  qint64 sent = 0, sendTotal = 0;
  bool uploadQueued = false;
  qint64 received = 0, receiveTotal = 0;
  bool downloadQueued = false;
};

HttpTransfer::HttpTransfer(HttpExchange exchange, BodyDelivery delivery, QObject *parent)
    : QObject(parent), exchange_(std::move(exchange)), delivery_(delivery),
      state_(std::make_shared<State>()) {
  // Lets queued signal connections carry these types as arguments.
  qRegisterMetaType<platform::http::HttpResult>();
  qRegisterMetaType<platform::http::HttpResponseHead>();
}

HttpTransfer::~HttpTransfer() {
  // Cancelling first wakes the exchange, so the join does not wait for it to run its full time.
  cancel();
  if (state_->worker.joinable())
    state_->worker.join();
}

bool HttpTransfer::isRunning() const {
  return state_->running;
}

void HttpTransfer::cancel() {
  // Closures already in the queue find this false and emit nothing, finished included.
  state_->deliver = false;
  state_->cancel.cancel();
}

void HttpTransfer::start() {
  // The worker stays joinable after its function ends, so a second start() does nothing, and
  // neither does one after cancel().
  if (state_->worker.joinable() || !state_->deliver)
    return;
  state_->running = true;
  std::shared_ptr<State> state = state_;
  HttpTransfer *self = this; // used on this thread only, while state->deliver holds
  // Runs fn on this object's thread unless the transfer is gone by then.
  const auto post = [self, state](auto fn) {
    QMetaObject::invokeMethod(
        self,
        [self, state, fn] {
          if (state->deliver)
            fn(self);
        },
        Qt::QueuedConnection);
  };

  HttpHooks hooks;
  hooks.onResponse = [post](const HttpResponseHead &head) {
    post([head](HttpTransfer *t) { Q_EMIT t->responseReceived(head); });
  };
  if (delivery_ == BodyDelivery::Chunks)
    hooks.onData = [post, state](const char *data, qsizetype size) {
      std::lock_guard lock(state->mutex);
      state->pendingData.append(data, size);
      // Only the first chunk since the last delivery queues a closure. Chunks of 10, 20 and 30
      // bytes that arrive before it runs go out as one bodyData of 60 bytes.
      if (std::exchange(state->dataQueued, true))
        return;
      post([state](HttpTransfer *t) {
        QByteArray chunk;
        {
          // Taking the data and clearing the flag under one lock means a chunk that comes later
          // queues a new closure. The lock is gone before the signal, so a slow slot does not hold
          // up the worker.
          std::lock_guard lock(state->mutex);
          chunk = std::exchange(state->pendingData, {});
          state->dataQueued = false;
        }
        if (!chunk.isEmpty())
          Q_EMIT t->bodyData(chunk);
      });
    };
  hooks.onUpload = [post, state](qint64 sent, qint64 total) {
    std::lock_guard lock(state->mutex);
    state->sent = sent;
    state->sendTotal = total;
    if (std::exchange(state->uploadQueued, true))
      return;
    post([state](HttpTransfer *t) {
      qint64 sent, total;
      {
        std::lock_guard lock(state->mutex);
        // Reads the newest counts, not those that queued this closure.
        sent = state->sent;
        total = state->sendTotal;
        state->uploadQueued = false;
      }
      Q_EMIT t->uploadProgress(sent, total);
    });
  };
  hooks.onDownload = [post, state](qint64 received, qint64 total) {
    std::lock_guard lock(state->mutex);
    state->received = received;
    state->receiveTotal = total;
    if (std::exchange(state->downloadQueued, true))
      return;
    post([state](HttpTransfer *t) {
      qint64 received, total;
      {
        std::lock_guard lock(state->mutex);
        received = state->received;
        total = state->receiveTotal;
        state->downloadQueued = false;
      }
      Q_EMIT t->downloadProgress(received, total);
    });
  };

  // The destructor joins this thread before the object goes, so post can still use self here.
  state_->worker = std::thread([exchange = exchange_, hooks, state, post] {
    const HttpResult result = perform(exchange, hooks, &state->cancel);
    // Queued after every report of the exchange, so it arrives last.
    post([state, result](HttpTransfer *t) {
      state->running = false;
      Q_EMIT t->finished(result);
    });
    // The closure above skips its work once deliver is false, so a worker that finds the cancel
    // set clears running itself.
    if (state->cancel.isCancelled())
      state->running = false;
  });
}

} // namespace platform::http
