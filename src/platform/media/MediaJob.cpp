/*
 * Runs media operations on a small private thread pool and publishes each result through the job's
 * future. A started job is listed weakly and then queued, while its queued task holds the strong
 * reference. Counting and cancelling walk that list under one mutex; waiting goes to the pool
 * itself.
 */
#include "platform/media/MediaJob.h"

#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <vector>

namespace platform::media {

namespace {

// The engine's worker threads. Encoders use several threads each, so two
// operations at a time keep the machine busy without starving it. At exit
// the running ones are cancelled and awaited.
class JobRunner {
public:
  JobRunner() { pool_.setMaxThreadCount(2); }
  ~JobRunner() {
    cancelAll();
    pool_.waitForDone();
  }

  int running() {
    std::lock_guard lock(mutex_);
    return int(std::count_if(live_.begin(), live_.end(), [](const std::weak_ptr<MediaJob> &w) {
      const auto job = w.lock();
      return job && !job->isFinished();
    }));
  }

  void cancelAll() {
    std::lock_guard lock(mutex_);
    for (auto &weak : live_)
      if (auto job = weak.lock())
        job->cancel();
  }

  bool waitForDone(int ms) { return pool_.waitForDone(ms); }

  // Listing comes before queuing, so a cancelAll() that follows reaches a job still waiting for a
  // thread. Expired entries are dropped here.
  void run(const std::shared_ptr<MediaJob> &job, std::function<void()> task) {
    {
      std::lock_guard lock(mutex_);
      std::erase_if(live_, [](const std::weak_ptr<MediaJob> &w) { return w.expired(); });
      live_.push_back(job);
    }
    pool_.start(std::move(task));
  }

private:
  QThreadPool pool_;
  std::mutex mutex_;
  std::vector<std::weak_ptr<MediaJob>> live_;
};

JobRunner &runner() {
  static JobRunner instance;
  return instance;
}

} // namespace

std::shared_ptr<MediaJob> MediaJob::start(Work work, Done done, JobControl::ProgressFn progress) {
  auto job = std::make_shared<MediaJob>(std::move(progress));
  runner().run(job, [job, work = std::move(work), done = std::move(done)] {
    // A job cancelled while queued keeps this value: work is skipped, but done and the future
    // still get a result.
    MediaResult result = MediaError{MediaErrorCode::Cancelled, QStringLiteral("Cancelled.")};
    if (!job->control_.isCancelled()) {
      try {
        result = work(job->control_);
      } catch (const std::exception &e) {
        result = MediaError{MediaErrorCode::Codec, QString::fromUtf8(e.what())};
      }
    }
    // done runs before the promise is set, so inside it isFinished() is still false and calling
    // the job's result() would block forever.
    if (done)
      done(result);
    job->promise_.set_value(std::move(result));
  });
  return job;
}

int MediaJob::runningCount() {
  return runner().running();
}

bool MediaJob::cancelAll(int waitMs) {
  runner().cancelAll();
  return runner().waitForDone(waitMs);
}

bool MediaJob::isFinished() const {
  return future_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

} // namespace platform::media
