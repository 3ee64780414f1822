#pragma once

// Progress, cancel and results of the media engine's long operations.

#include "platform/media/MediaTypes.h"

#include <atomic>
#include <functional>
#include <future>
#include <memory>

namespace platform::media {

// Shared between the thread that runs an operation and any other thread:
// cancel() and progress() are safe from anywhere.
class JobControl {
public:
  using ProgressFn = std::function<void(double fraction)>;

  JobControl() = default;
  explicit JobControl(ProgressFn onProgress) : onProgress_(std::move(onProgress)) {}
  JobControl(const JobControl &) = delete;
  JobControl &operator=(const JobControl &) = delete;

  // The operation stops at its next frame and reports MediaErrorCode::Cancelled.
  void cancel() noexcept { cancelled_.store(true, std::memory_order_relaxed); }
  bool isCancelled() const noexcept { return cancelled_.load(std::memory_order_relaxed); }

  // 0..1, never decreasing.
  double progress() const noexcept { return progress_.load(std::memory_order_relaxed); }

  // Called by the engine. The progress function runs on the engine's thread
  // for every step of at least 1 % (and at 1).
  void setProgress(double fraction) {
    fraction = fraction < 0 ? 0 : fraction > 1 ? 1 : fraction;
    double current = progress_.load(std::memory_order_relaxed);
    while (fraction > current &&
           !progress_.compare_exchange_weak(current, fraction, std::memory_order_relaxed)) {
    }
    const double now = progress_.load(std::memory_order_relaxed);
    if (onProgress_ && (now - reported_ >= 0.01 || (now >= 1.0 && reported_ < 1.0))) {
      reported_ = now;
      onProgress_(now);
    }
  }

private:
  std::atomic<bool> cancelled_{false};
  std::atomic<double> progress_{0};
  double reported_ = -1; // last value handed to onProgress_ (engine thread only)
  ProgressFn onProgress_;
};

using MediaResult = Result<MediaOutput>;

// One operation running on the engine's worker threads. Hold the pointer to
// cancel it or wait for it; dropping it does not stop the work.
class MediaJob {
public:
  using Work = std::function<MediaResult(JobControl &)>;
  // Called once on the worker thread when the work ends (also on error or
  // cancel). Post to the main thread from there (platform::dispatchMain).
  using Done = std::function<void(const MediaResult &)>;

  // Queues the work; at most two operations run at once, the rest wait.
  // Jobs still running when the program ends are cancelled and awaited.
  static std::shared_ptr<MediaJob> start(Work work, Done done = {},
                                         JobControl::ProgressFn progress = {});

  // Operations queued or running now, in the whole process.
  static int runningCount();
  // Cancels every one of them (each removes its unfinished file as it
  // stops) and waits up to `waitMs` for them to end; answers whether they all
  // ended in that time.
  static bool cancelAll(int waitMs);

  void cancel() noexcept { control_.cancel(); }
  double progress() const noexcept { return control_.progress(); }
  bool isFinished() const;
  // Blocks until the work has ended.
  MediaResult result() const { return future_.get(); }
  std::shared_future<MediaResult> future() const { return future_; }

  explicit MediaJob(JobControl::ProgressFn progress) : control_(std::move(progress)) {}

private:
  JobControl control_;
  std::promise<MediaResult> promise_;
  std::shared_future<MediaResult> future_ = promise_.get_future().share();
};

} // namespace platform::media
