#include "output/video/MovieSound.h"

#include <QLoggingCategory>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

Q_LOGGING_CATEGORY(lcMovieSound, "korvel.video.sound", QtInfoMsg)

namespace output::video {

using platform::media::MediaEngine;
using platform::media::SoundFormat;
using platform::media::SoundOutput;
using platform::media::SoundReader;
using Clock = std::chrono::steady_clock;

std::optional<qint64> pictureClockCorrection(qint64 pictureMs, std::optional<qint64> heardMs,
                                             qint64 toleranceMs) {
  if (!heardMs || std::llabs(*heardMs - pictureMs) <= toleranceMs)
    return std::nullopt;
  return *heardMs;
}

MovieSound::OutputOpener MovieSound::serverOutput() {
  return [](const SoundFormat &format) {
    return MediaEngine::openSoundOutput(format, QStringLiteral("Video player"));
  };
}

// The thread that decodes and writes. Commands replace each other: only
// the latest play or stop counts.
class SoundWorker {
public:
  SoundWorker(QString path, MovieSound::OutputOpener openOutput, SoundFormat format)
      : path_(std::move(path)), openOutput_(std::move(openOutput)), format_(format) {
    thread_ = std::thread([this] { run(); });
  }
  ~SoundWorker() {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

  void command(std::optional<qint64> playFrom) {
    {
      std::lock_guard lock(mutex_);
      pending_ = playFrom ? Command::Play : Command::Stop;
      pendingMs_ = playFrom.value_or(0);
      heard_.reset(); // nothing is heard from now on until the worker says so
    }
    wake_.notify_all();
  }

  std::optional<qint64> heardMs() const {
    std::lock_guard lock(mutex_);
    if (!heard_)
      return std::nullopt;
    const qint64 since =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - heard_->at).count();
    const qint64 ms = heard_->ms + since;
    // Past the last sound written the track has ended: nothing is heard.
    if (heard_->ended && ms >= heard_->writtenMs)
      return std::nullopt;
    return std::min(ms, heard_->writtenMs);
  }

  bool failed() const {
    std::lock_guard lock(mutex_);
    return failed_;
  }

private:
  enum class Command { None, Play, Stop };
  struct Heard {
    qint64 ms = 0;        // movie time heard at `at`
    Clock::time_point at; // when it was measured
    qint64 writtenMs = 0; // movie time of the end of what was written
    bool ended = false;   // the track has no more sound
  };

  void run() {
    std::unique_ptr<SoundReader> reader;
    std::unique_ptr<SoundOutput> output;
    bool playing = false;
    qint64 startMs = 0, written = 0;                        // frames written since startMs
    const int chunk = std::max(1, format_.sampleRate / 50); // 20 ms
    for (;;) {
      Command cmd = Command::None;
      qint64 ms = 0;
      {
        std::unique_lock lock(mutex_);
        if (!playing)
          wake_.wait(lock, [this] { return quit_ || pending_ != Command::None; });
        if (quit_)
          return;
        std::swap(cmd, pending_);
        ms = pendingMs_;
      }
      if (cmd != Command::None && output)
        output->flush(); // a jump or a stop is heard at once
      if (cmd == Command::Stop) {
        output.reset(); // a paused player holds no stream on the server
        playing = false;
      }
      if (cmd == Command::Play && !failed()) {
        if (!reader) {
          auto opened = MediaEngine::openSound(path_, format_);
          if (!opened) {
            fail(opened.error().message);
            continue;
          }
          reader = std::move(opened.value());
        }
        if (!output) {
          auto opened = openOutput_(format_);
          if (!opened) {
            fail(opened.error().message);
            continue;
          }
          output = std::move(opened.value());
        }
        reader->seek(double(ms) / 1000.0);
        startMs = ms;
        written = 0;
        playing = true;
      }
      if (!playing)
        continue;
      auto pcm = reader->read(chunk);
      if (!pcm || pcm->isEmpty()) {
        if (!pcm)
          qCInfo(lcMovieSound) << "The movie's sound stops:" << pcm.error().message;
        publish(startMs, written, output->latencyUs(), true);
        playing = false; // the stream stays until stop, so its last sound is heard
        continue;
      }
      if (auto error = output->write(pcm.value())) {
        fail(error->message);
        output.reset();
        playing = false;
        continue;
      }
      written += pcm->size() / format_.bytesPerFrame();
      publish(startMs, written, output->latencyUs(), false);
    }
  }

  void publish(qint64 startMs, qint64 written, qint64 latencyUs, bool ended) {
    std::lock_guard lock(mutex_);
    if (pending_ != Command::None)
      return; // a newer command already made this measure stale
    const qint64 writtenMs = startMs + format_.framesToMs(written);
    heard_ = Heard{writtenMs - latencyUs / 1000, Clock::now(), writtenMs, ended};
  }

  void fail(const QString &reason) {
    qCInfo(lcMovieSound) << "The movie plays without sound:" << reason;
    std::lock_guard lock(mutex_);
    failed_ = true;
    heard_.reset();
  }

  QString path_;
  MovieSound::OutputOpener openOutput_;
  SoundFormat format_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  Command pending_ = Command::None;
  qint64 pendingMs_ = 0;
  std::optional<Heard> heard_;
  bool failed_ = false;
  bool quit_ = false;
  std::thread thread_;
};

MovieSound::MovieSound(QString path, OutputOpener openOutput, SoundFormat format)
    : worker_(std::make_unique<SoundWorker>(std::move(path), std::move(openOutput), format)) {}

MovieSound::~MovieSound() = default;

void MovieSound::play(qint64 ms) {
  worker_->command(ms);
}

void MovieSound::stop() {
  worker_->command(std::nullopt);
}

std::optional<qint64> MovieSound::heardMs() const {
  return worker_->heardMs();
}

bool MovieSound::failed() const {
  return worker_->failed();
}

} // namespace output::video
